/*
 * Maps the patch's texture coordinates into each octant's part of the image and stores them as
 * pairs in the target tessellation.
 */
#include "scene/VmSphereTexCoordEmitter.h"

#include "scene/VmSphereTessellation.h"

VmSphereTexCoordEmitter::VmSphereTexCoordEmitter(VmSphereTessellation& target) : m_target(target)
{
    SetTessellation(&target.GetOctant());
}

void VmSphereTexCoordEmitter::Visit(const VmSphereOctantSigns& s, int32_t k, int32_t index)
{
    // Where the octant's quarter of u starts, and which way it runs.
    const float base = s.z < 0.0f ? 0.5f : (s.x < 0.0f ? 1.0f : 0.0f);
    const float toff = s.y < 0.0f ? 1.0f : 0.0f;
    const float* t = m_patch->TexCoord(k);
    // For x < 0 and z > 0, u runs back from 1: a patch u of 0.25 gives 0.75, and 0 gives 1 rather
    // than 0, so triangles at the seam do not span the whole image.
    const float pair[2] = {base + s.x * s.z * t[0], toff + s.y * t[1]};
    TexCoord(index, pair);
}

void VmSphereTexCoordEmitter::TexCoord(int32_t index, const float pair[2])
{
    float* out = &m_target.m_texCoords[size_t(index) * 2];
    out[0] = pair[0];
    out[1] = pair[1];
}
