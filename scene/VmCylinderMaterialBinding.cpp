/*
 * Turns a cylinder part into its material index and applies that material to one engine face.
 */
#include "scene/VmCylinderMaterialBinding.h"

void VmCylinderMaterialBinding::Apply(RLMesh mesh, RLFace face, int32_t part)
{
    VmApplyMaterial(*this, mesh, face, -1, MaterialIndex(part));
}
