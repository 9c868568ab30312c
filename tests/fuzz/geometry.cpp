// Polygons and face lists from arbitrary bytes, through the triangulator and
// the crease-angle normals. Input: one byte of corner count, then three
// signed bytes per point (coordinates on a coarse grid, so that level
// vertices, repeats and collinear edges are common); the same bytes, read
// as indices modulo the point count plus one (the extra value is -1), make
// the face list.
#include "scene/VmCreaseNormals.h"
#include "scene/VmTriangulator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int corners = data[0] % 64;
    const size_t count = (size - 1) / 3;
    if (count == 0)
        return 0;
    std::vector<float> points;
    for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k)
            points.push_back(static_cast<float>(static_cast<int8_t>(data[1 + 3 * i + k])) / 4.0f);
    }

    // The polygon: corners picked from the points in turn.
    std::vector<int32_t> polygon;
    for (int i = 0; i < corners; ++i)
        polygon.push_back(static_cast<int32_t>(data[1 + (i % (size - 1))] % count));
    VmTriangulator triangulator;
    const int ok = triangulator.Triangulate(polygon.data(), points.data(), corners,
                                            static_cast<int>(count));
    if (ok) {
        if (triangulator.GetTriangleCount() != corners - 2)
            std::abort();
        for (int m = 0; m < triangulator.GetTriangleCount(); ++m) {
            int tri[3];
            if (!triangulator.GetTriangle(m, tri))
                std::abort();
            for (int k = 0; k < 3; ++k) {
                if (tri[k] < 0 || tri[k] >= corners)
                    std::abort();
            }
        }
    } else if (triangulator.GetTriangleCount() != 0) {
        std::abort();
    }

    // The face list.
    std::vector<int32_t> indices;
    for (size_t i = 1; i < size; ++i) {
        const int32_t v = data[i] % static_cast<int32_t>(count + 1);
        indices.push_back(v == static_cast<int32_t>(count) ? -1 : v);
    }
    int32_t cornerCount = 0;
    std::vector<float> normals;
    std::vector<int32_t> sharing;
    if (VmGenerateCreaseNormals(static_cast<int32_t>(count), points.data(),
                                static_cast<int32_t>(indices.size()), indices.data(), 0.5f,
                                cornerCount, normals, &sharing)) {
        if (normals.size() != 3 * static_cast<size_t>(cornerCount) ||
            sharing.size() != static_cast<size_t>(cornerCount))
            std::abort();
    }
    return 0;
}
