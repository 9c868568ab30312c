// VmFaceSetMaterialBinding: material indices of an IndexedFaceSet, by face
// number and coordIndex position under its MaterialBinding (DEFAULT counts as
// one material for the whole set).
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmFaceSetMaterialBinding : public VmMaterialBinding {
public:
    VmFaceSetMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode,
                             const QvMFLong* materialIndex)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::DEFAULT, materialIndex)
    {
    }

    // The shape's recorded Material and MaterialBinding and its node's
    // materialIndex values.
    VmFaceSetMaterialBinding(const VmShapeAttributes& shape, const QvMFLong& materialIndex)
        : VmFaceSetMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding(), &materialIndex)
    {
    }

    // Colours face (and vertex, when >= 0) with the index of face number
    // faceNumber at coordIndex position position.
    void Apply(RLMesh mesh, RLFace face, int vertex, int32_t faceNumber, int32_t position);
    int32_t MaterialIndex(int32_t faceNumber, int32_t position) const
    {
        return IndexedSetIndex(faceNumber, position);
    }
};
