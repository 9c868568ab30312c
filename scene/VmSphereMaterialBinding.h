// VmSphereMaterialBinding: a sphere takes material 0 on every face; DEFAULT
// is OVERALL.
#pragma once

#include "scene/VmMaterialBinding.h"

class VmSphereMaterialBinding : public VmMaterialBinding {
public:
    VmSphereMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::OVERALL)
    {
    }

    void Apply(RLMesh mesh, RLFace face);
};
