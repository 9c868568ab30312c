// VmLineSetMaterialBinding: material indices of an IndexedLineSet, by
// polyline number and coordIndex position; DEFAULT is PER_VERTEX_INDEXED.
#pragma once

#include "scene/VmMaterialBinding.h"
#include "scene/VmShapeAttributes.h"

class VmLineSetMaterialBinding : public VmMaterialBinding {
public:
    VmLineSetMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode,
                             const QvMFLong* materialIndex)
        : VmMaterialBinding(material, bindingNode, QvMaterialBinding::PER_VERTEX_INDEXED, materialIndex)
    {
    }

    // The shape's recorded Material and MaterialBinding and its node's
    // materialIndex values.
    VmLineSetMaterialBinding(const VmShapeAttributes& shape, const QvMFLong& materialIndex)
        : VmLineSetMaterialBinding(shape.GetMaterial(), shape.GetMaterialBinding(), &materialIndex)
    {
    }

    // Colours segment face (and vertex, when >= 0) with the index of polyline
    // polyline at coordIndex position position.
    void Apply(RLMesh mesh, RLFace face, int vertex, int32_t polyline, int32_t position);
    int32_t MaterialIndex(int32_t polyline, int32_t position) const { return IndexedSetIndex(polyline, position); }
};
