#include "scene/VmShapeAttributes.h"

#include "scene/VmRenderContext.h"
#include "scene/VmTraversalState.h"
#include "vrml/VmNodeData.h"

const int VmShapeAttributes::kStackOf[FIELD_COUNT] = {
    QvTraversalState::MATERIAL,        QvTraversalState::MATERIAL_BINDING,
    QvTraversalState::NORMALS,         QvTraversalState::NORMAL_BINDING,
    QvTraversalState::COORDINATES,     QvTraversalState::TEXTURE,
    QvTraversalState::TEXTURE_TRANSFORM, QvTraversalState::TEXTURE_COORDINATES,
    QvTraversalState::SHAPE_HINTS,     QvTraversalState::SHADING_HINT,
    QvTraversalState::FONT_STYLE,
};

void VmShapeAttributes::Capture(VmTraversalState* state, VmInstance* owner)
{
    VmRenderContext* context = state ? state->GetContext() : nullptr;
    for (int field = 0; field < FIELD_COUNT; ++field) {
        QvNode* node = state ? state->GetTop(kStackOf[field]) : nullptr;
        if (!node && context)
            node = context->GetDefaultNode(kStackOf[field]);
        m_nodes[field] = node;
    }
    for (QvNode* node : m_nodes)
        if (node && node->getNodeData())
            node->getNodeData()->AddDependent(owner);
}

void VmShapeAttributes::Release(VmRenderContext* context, VmInstance* owner)
{
    if (!context)
        return;
    for (int field = 0; field < FIELD_COUNT; ++field) {
        QvNode* node = m_nodes[field];
        if (node && node == context->GetDefaultNode(kStackOf[field]) && node->getNodeData())
            node->getNodeData()->RemoveDependent(owner);
    }
}
