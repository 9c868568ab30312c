// VmPointSetMaterialBinding: material indices of a PointSet: the point's
// own index under PER_VERTEX, else 0; DEFAULT is OVERALL. The point set
// colours its points itself from the records.
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmPointSetMaterialBinding : public VmMaterialBinding {
public:
    VmPointSetMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::OVERALL)
    {
    }

    // The shape's recorded Material and MaterialBinding.
    explicit VmPointSetMaterialBinding(const VmShapeAttributes& shape)
        : VmPointSetMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding())
    {
    }

    int32_t MaterialIndex(int32_t point) const;
    VmMaterialRecord MakeRecord(int32_t point) const { return VmMaterialBinding::MakeRecord(MaterialIndex(point)); }
};
