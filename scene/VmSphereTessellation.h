// VmSphereTessellation: the unit sphere of one level, kept by the render
// context and shared by every sphere drawn at that level: the octant patch
// and, for the eight mirrored octants, the signed vertices and the texture
// coordinates, indexed octant x (patch vertex count) + k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/VmSphereOctant.h"

struct VmSphereOctantSigns {
    float x, y, z;
    int32_t winding;  // -1 for mirrored octants: their strips are emitted the other way round
};

class VmSphereTessellation {
public:
    static constexpr int kOctants = 8;
    static const VmSphereOctantSigns kSigns[kOctants];

    explicit VmSphereTessellation(int32_t level);

    const VmSphereOctant& GetOctant() const { return m_octant; }
    int32_t GetLevel() const { return m_octant.GetLevel(); }
    int32_t GetPatchCount() const { return m_octant.GetVertexCount(); }
    int32_t GetVertexCount() const { return kOctants * GetPatchCount(); }
    const float* Vertex(int32_t index) const { return &m_vertices[size_t(index) * 3]; }
    const float* TexCoord(int32_t index) const { return &m_texCoords[size_t(index) * 2]; }
    // Octant number of an index into the eight-octant arrays.
    int32_t OctantOf(int32_t index) const { return index / GetPatchCount(); }

private:
    friend class VmSphereVertexEmitter;
    friend class VmSphereTexCoordEmitter;
    VmSphereOctant m_octant;
    std::vector<float> m_vertices;
    std::vector<float> m_texCoords;
};
