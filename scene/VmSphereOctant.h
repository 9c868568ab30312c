// VmSphereOctant: one patch of the unit sphere, the octant between the north
// pole (0, 1, 0), (0, 0, 1) and (1, 0, 0), cut into a triangular grid of a
// level n. Row i (0 at the pole, n on the equator) has i + 1 vertices; vertex
// (i, j) has index i(i+1)/2 + j.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VmSphereOctant {
public:
    explicit VmSphereOctant(int32_t level);  // a level of 0 or less is taken as 1
    virtual ~VmSphereOctant() = default;
    virtual void Build();

    int32_t GetLevel() const { return m_level; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    // Unit vertex k (3 floats) and its texture coordinates (u, t): u runs from
    // 0 at +z to 0.25 at +x, t from 0 at the pole to 0.5 on the equator.
    const float* Vertex(int32_t k) const { return &m_vertices[size_t(k) * 3]; }
    const float* TexCoord(int32_t k) const { return &m_texCoords[size_t(k) * 2]; }

    static int32_t VertexCountFor(int32_t level) { return (level + 1) * (level + 2) / 2; }
    static int32_t IndexOf(int32_t row, int32_t column) { return row * (row + 1) / 2 + column; }

private:
    int32_t m_level;
    int32_t m_vertexCount;
    std::vector<float> m_vertices;
    std::vector<float> m_texCoords;
};
