/*
 * Works out the material index of a face corner and applies it.
 */
#include "scene/VmFaceSetMaterialBinding.h"

void VmFaceSetMaterialBinding::Apply(RLMesh mesh, RLFace face, int vertex, int32_t faceNumber, int32_t position)
{
    VmApplyMaterial(*this, mesh, face, vertex, MaterialIndex(faceNumber, position));
}
