// VmFaceSetMeshBuilder: the vertex, normal and face lists of one use of an
// IndexedFaceSet, in the engine's face-list format, made without touching
// the engine so that the shape's Build only hands them over.
//
// Faces are emitted whole when convex and as the triangulator's triangles
// otherwise; the orientation mode decides whether each is written once
// (reversed or in file order) or twice (front, then back). A point's engine
// vertex is shared by every corner that uses it, except where corners of one
// point need different texture coordinates or different per-vertex colours:
// those get vertices of their own.
#pragma once

#include <functional>
#include <cstdint>
#include <vector>

#include "rl.h"

class QvShapeHints;
class VmFaceNormalSource;
class VmTriangulator;

enum class VmFaceOrientation : int32_t {
    SolidCounterClockwise = 0,  // once, corners reversed
    SolidClockwise = 1,         // once, corners in file order
    DoubleSided = 2,            // front in file order, then back reversed
};

struct VmFaceSetInput {
    const int32_t* coordIndex = nullptr;
    int32_t indexCount = 0;
    const float* points = nullptr;  // 3 floats each; every index was checked against pointCount
    int32_t pointCount = 0;
    VmFaceOrientation orientation = VmFaceOrientation::DoubleSided;
    bool convexHint = false;                        // ShapeHints faceType CONVEX: nothing is triangulated
    const VmFaceNormalSource* normals = nullptr;    // null: a zero normal per corner
    // Texture keys: corners of one point with different keys get their own
    // vertices. None when the coordinates are not taken from a list.
    enum TexKeys { NoTexKeys, TexKeyPosition, TexKeyList } texKeys = NoTexKeys;
    const int32_t* texIndex = nullptr;
    int32_t texIndexCount = 0;
    // Per-vertex colours: the material index of each position splits
    // vertices the same way.
    bool colourKeys = false;
    const int32_t* materialIndex = nullptr;  // PER_VERTEX_INDEXED: materialIndex, else null (the position)
    int32_t materialIndexCount = 0;
    // A set of many faces is a long step: asked every kFacesPerLook faces,
    // true ends the build part way (the mesh says it stopped).
    std::function<bool()> stopped;
    static constexpr int32_t kFacesPerLook = 4096;
};

// One face as the engine will hold it: its face number and where the
// coordIndex positions of its corners, in the order written, stand in the
// mesh's list of positions.
struct VmFaceSetFrontFace {
    int32_t face;
    int32_t first;  // into VmFaceSetMesh::positions
    int32_t count;
};

struct VmFaceSetMesh {
    std::vector<RLVector> vertices;
    std::vector<RLVector> normals;
    std::vector<uint32_t> faceData;          // ends with 0
    std::vector<VmFaceSetFrontFace> fronts;  // one per front face, in list order
    // The front faces' corner positions one after the other: one list for
    // the whole set rather than one per face.
    std::vector<int32_t> positions;
    int32_t faceCount = 0;                   // engine faces in faceData
    bool doubleSided = false;                // a back face follows every front face
    bool stopped = false;                    // ended part way: not to be used

    // Corner k of a front face.
    int32_t PositionOf(const VmFaceSetFrontFace& front, int32_t k) const
    {
        return positions[size_t(front.first) + size_t(k)];
    }
};

class VmFaceSetMeshBuilder {
public:
    static VmFaceOrientation OrientationOf(const QvShapeHints* hints);
    // Whether the face of c corners starting at position start is treated as
    // convex: every turn of its outline bends the same way as the first
    // clear one (a dot product of exactly 0 passes).
    static bool IsConvex(const int32_t* coordIndex, int32_t start, int32_t c, const float* points);

    static VmFaceSetMesh Build(const VmFaceSetInput& in, VmTriangulator& triangulator);
};
