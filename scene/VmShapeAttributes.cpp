/*
 * Fills the snapshot of property nodes and keeps the owner registered with their data. Capture
 * resolves every field first and registers afterwards, storing each returned position, which
 * Release later uses to unregister from the default nodes.
 */
#include "scene/VmShapeAttributes.h"

#include "scene/VmRenderContext.h"
#include "scene/VmTraversalState.h"
#include "vrml/VmNodeData.h"

// Indexed by Field, so the order here must follow that enum.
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
    for (int field = 0; field < FIELD_COUNT; ++field) {
        QvNode* node = m_nodes[field];
        m_dependentAt[field] = node && node->getNodeData() ? node->getNodeData()->AddDependent(owner) : nullptr;
    }
}

void VmShapeAttributes::Release(VmRenderContext* context, VmInstance*)
{
    if (!context)
        return;
    for (int field = 0; field < FIELD_COUNT; ++field) {
        QvNode* node = m_nodes[field];
        // The pointer is compared before the node is dereferenced: a captured node that is not a
        // default may have gone with its scene.
        if (node && node == context->GetDefaultNode(kStackOf[field]) && node->getNodeData() && m_dependentAt[field]) {
            node->getNodeData()->RemoveDependentAt(m_dependentAt[field]);
            m_dependentAt[field] = nullptr;
        }
    }
}
