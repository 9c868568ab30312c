/*
 * Expands one octant patch into triangle strips and vertex visits for the whole sphere. Both walks
 * number a vertex as octant times patch vertex count plus patch index, so strip indices fit arrays
 * filled by the vertex walk. Without a patch, both report size 0 and emit nothing.
 */
#include "scene/VmSphereStripEmitter.h"

#include "scene/VmSphereOctant.h"
#include "scene/VmSphereTessellation.h"

int32_t VmSphereStripEmitter::Size() const
{
    if (m_patch == nullptr)
        return 0;
    int32_t n = m_patch->GetLevel();
    // Row r gives 2r + 3 indices, n * n + 2 * n per octant: level 2 has 3 + 5 = 8, so 64 in all.
    return VmSphereTessellation::kOctants * (n * n + 2 * n);
}

void VmSphereStripEmitter::Emit()
{
    if (m_patch == nullptr)
        return;
    const int32_t n = m_patch->GetLevel();
    const int32_t count = m_patch->GetVertexCount();
    int32_t strip = 0;
    for (int32_t octant = 0; octant < VmSphereTessellation::kOctants; ++octant) {
        const int32_t base = octant * count;
        const bool mirrored = VmSphereTessellation::kSigns[octant].winding < 0;
        for (int32_t r = 0; r < n; ++r) {
            BeginStrip(strip);
            for (int32_t j = 0; j <= r; ++j) {
                int32_t upper = base + VmSphereOctant::IndexOf(r, j);
                int32_t lower = base + VmSphereOctant::IndexOf(r + 1, j);
                // Mirroring reverses a patch's facing; swapping each pair turns the triangles
                // back.
                Index(mirrored ? lower : upper);
                Index(mirrored ? upper : lower);
            }
            // Row r + 1 has one vertex more than row r, which closes the strip in either winding.
            Index(base + VmSphereOctant::IndexOf(r + 1, r + 1));
            EndStrip(strip);
            ++strip;
        }
    }
}

int32_t VmSphereOctantEmitter::Size() const
{
    return m_patch ? VmSphereTessellation::kOctants * m_patch->GetVertexCount() : 0;
}

void VmSphereOctantEmitter::Emit()
{
    if (m_patch == nullptr)
        return;
    const int32_t count = m_patch->GetVertexCount();
    for (int32_t octant = 0; octant < VmSphereTessellation::kOctants; ++octant)
        for (int32_t k = 0; k < count; ++k)
            Visit(VmSphereTessellation::kSigns[octant], k, octant * count + k);
}
