// VmCylinderMaterialBinding: a cylinder's parts under PER_PART and
// PER_PART_INDEXED take material 0 (sides), 1 (top) and 2 (bottom); every
// other binding gives the whole cylinder material 0.
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmCylinderMaterialBinding : public VmMaterialBinding {
public:
    VmCylinderMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::DEFAULT)
    {
    }

    // The shape's recorded Material and MaterialBinding.
    explicit VmCylinderMaterialBinding(const VmShapeAttributes& shape)
        : VmCylinderMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding())
    {
    }

    // part: 0 sides, 1 top, 2 bottom.
    void Apply(RLMesh mesh, RLFace face, int32_t part);
    int32_t MaterialIndex(int32_t part) const { return PartIndex(part, 2); }
};
