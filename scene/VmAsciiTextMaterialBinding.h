// VmAsciiTextMaterialBinding: AsciiText takes the face colour of material 0
// (MakeRecord(0).FaceColor()); DEFAULT is OVERALL.
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmAsciiTextMaterialBinding : public VmMaterialBinding {
public:
    VmAsciiTextMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::OVERALL)
    {
    }

    // The shape's recorded Material and MaterialBinding.
    explicit VmAsciiTextMaterialBinding(const VmShapeAttributes& shape)
        : VmAsciiTextMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding())
    {
    }
};
