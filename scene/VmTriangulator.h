// VmTriangulator: splits one polygon face into triangles.
//
// The polygon is projected onto the coordinate plane that its Newell normal
// favours, made counter-clockwise, checked for crossing edges and then cut
// by Seidel's randomized trapezoidation: segments go into a trapezoidal map
// in a random order, the trapezoids are joined into monotone polygons and
// each monotone polygon is cut into triangles along a reflex chain.
//
// The tables are sized for the worst case of each polygon but filled only as
// far as it needs; they stay with the object for the next polygon, so one
// triangulator serving many faces touches its memory once.
//
// Table overflows and impossible states inside the algorithm throw
// VmExTriangulation; Triangulate catches it and reports failure, so a caller
// only sees success or failure (and then draws the face untriangulated).
#pragma once

#include <cstdint>
#include <memory>

// Thrown by value from inside the triangulator and caught at its entry.
struct VmExTriangulation {
    int32_t code;
};

struct VmTriangulatorTables;

class VmTriangulator {
public:
    VmTriangulator();
    virtual ~VmTriangulator();
    VmTriangulator(const VmTriangulator&) = delete;
    VmTriangulator& operator=(const VmTriangulator&) = delete;

    // Per-triangle hook; nothing calls it.
    virtual int OnTriangle(int index, const int triangle[3]);

    // indices: n vertex numbers into points (3 floats per point). Returns 1
    // when the triangles are ready, 0 when the polygon is refused (crossing
    // or overlapping edges, fewer than 3 corners, an index outside the point
    // list, or any internal failure). pointCount, when not negative, is the
    // number of points, and every index is checked against it.
    int Triangulate(const int32_t* indices, const float* points, int n, int pointCount = -1);

    // n - 2 after a successful Triangulate, 0 after a failed one.
    int GetTriangleCount() const;
    // Corners of triangle m as 0-based positions into the indices given to
    // Triangulate, in the polygon's own rotational sense. 0 when m is out of
    // range.
    int GetTriangle(int m, int out[3]) const;

    // Whether the last polygon was clockwise in its projection plane.
    bool IsMirrored() const;

private:
    std::unique_ptr<VmTriangulatorTables> m_tables;
};
