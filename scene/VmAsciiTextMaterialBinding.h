// VmAsciiTextMaterialBinding: AsciiText takes the face colour of material 0
// (MakeRecord(0).FaceColor()); DEFAULT is OVERALL.
#pragma once

#include "scene/VmMaterialBinding.h"

class VmAsciiTextMaterialBinding : public VmMaterialBinding {
public:
    VmAsciiTextMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::OVERALL)
    {
    }
};
