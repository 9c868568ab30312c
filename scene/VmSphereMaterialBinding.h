// VmSphereMaterialBinding: a sphere takes material 0 on every face; DEFAULT
// is OVERALL.
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmSphereMaterialBinding : public VmMaterialBinding {
public:
    VmSphereMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::OVERALL)
    {
    }

    // The shape's recorded Material and MaterialBinding.
    explicit VmSphereMaterialBinding(const VmShapeAttributes& shape)
        : VmSphereMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding())
    {
    }

    void Apply(RLMesh mesh, RLFace face);
};
