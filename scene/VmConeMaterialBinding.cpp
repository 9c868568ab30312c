/*
 * Gives a mesh face the material its cone part selects.
 */
#include "scene/VmConeMaterialBinding.h"

void VmConeMaterialBinding::Apply(RLMesh mesh, RLFace face, int32_t part)
{
    VmApplyMaterial(*this, mesh, face, -1, MaterialIndex(part));
}
