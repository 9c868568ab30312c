// VmConeMaterialBinding: a cone's parts under PER_PART and PER_PART_INDEXED
// take material 0 (sides) and 1 (bottom); every other binding gives the whole
// cone material 0.
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmConeMaterialBinding : public VmMaterialBinding {
public:
    VmConeMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::DEFAULT)
    {
    }

    // The shape's recorded Material and MaterialBinding.
    explicit VmConeMaterialBinding(const VmShapeAttributes& shape)
        : VmConeMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding())
    {
    }

    // part: 0 sides, 1 bottom (higher numbers count as 1).
    void Apply(RLMesh mesh, RLFace face, int32_t part);
    int32_t MaterialIndex(int32_t part) const { return PartIndex(part, 1); }
};
