/*
 * Passes every face on with the same fixed arguments, whatever its position.
 */
#include "scene/VmSphereMaterialBinding.h"

void VmSphereMaterialBinding::Apply(RLMesh mesh, RLFace face)
{
    VmApplyMaterial(*this, mesh, face, -1, 0);
}
