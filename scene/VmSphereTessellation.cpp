/*
 * Builds the shared sphere arrays of one level by running two emitters over the same patch.
 */
#include "scene/VmSphereTessellation.h"

#include "scene/VmSphereTexCoordEmitter.h"
#include "scene/VmSphereVertexEmitter.h"

// Each winding is the product of the three signs, so (-1, -1, +1) gives +1.
const VmSphereOctantSigns VmSphereTessellation::kSigns[kOctants] = {
    {+1, +1, +1, +1}, {-1, +1, +1, -1}, {-1, -1, +1, +1}, {+1, -1, +1, -1},
    {+1, -1, -1, +1}, {+1, +1, -1, -1}, {-1, +1, -1, +1}, {-1, -1, -1, -1},
};

// m_octant is declared before the vectors, so its vertex count is ready to size them; the emitters
// write by index and need them full size.
VmSphereTessellation::VmSphereTessellation(int32_t level)
    : m_octant(level), m_vertices(size_t(GetVertexCount()) * 3), m_texCoords(size_t(GetVertexCount()) * 2)
{
    VmSphereVertexEmitter vertices(*this);
    vertices.Emit();
    VmSphereTexCoordEmitter texCoords(*this);
    texCoords.Emit();
}
