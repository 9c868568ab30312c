/*
 * Colours a line segment with the material its polyline and position select.
 */
#include "scene/VmLineSetMaterialBinding.h"

void VmLineSetMaterialBinding::Apply(RLMesh mesh, RLFace face, int vertex, int32_t polyline, int32_t position)
{
    VmApplyMaterial(*this, mesh, face, vertex, MaterialIndex(polyline, position));
}
