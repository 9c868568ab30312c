// VmCubeMaterialBinding: every face of a cube takes material 0, whatever
// the binding (the cube calls VmApplyMaterial with index 0 itself).
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmCubeMaterialBinding : public VmMaterialBinding {
public:
    VmCubeMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::DEFAULT)
    {
    }

    // The shape's recorded Material and MaterialBinding.
    explicit VmCubeMaterialBinding(const VmShapeAttributes& shape)
        : VmCubeMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding())
    {
    }
};
