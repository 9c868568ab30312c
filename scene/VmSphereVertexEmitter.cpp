/*
 * Mirrors the patch's vertices into each octant and stores them as triples in the target
 * tessellation.
 */
#include "scene/VmSphereVertexEmitter.h"

#include "scene/VmSphereTessellation.h"

VmSphereVertexEmitter::VmSphereVertexEmitter(VmSphereTessellation& target) : m_target(target)
{
    SetTessellation(&target.GetOctant());
}

// Points on a mirror plane are stored once per octant that touches them, which lets the texture
// coordinates at the same index differ across the seam.
void VmSphereVertexEmitter::Visit(const VmSphereOctantSigns& s, int32_t k, int32_t index)
{
    const float* v = m_patch->Vertex(k);
    const float point[3] = {s.x * v[0], s.y * v[1], s.z * v[2]};
    Vertex(index, point);
}

void VmSphereVertexEmitter::Vertex(int32_t index, const float point[3])
{
    float* out = &m_target.m_vertices[size_t(index) * 3];
    out[0] = point[0];
    out[1] = point[1];
    out[2] = point[2];
}
