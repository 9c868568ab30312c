// VmShapeAttributes: the snapshot of the property nodes in force where a
// shape (or an inline instance) stands, taken when it is attached: for each
// of eleven traversal-state stacks the node on top, or the render context's
// default node of that stack. The instance registers as a dependent of every
// captured node's data, so that a texture arriving later reaches it.
#pragma once

#include "foundation/VmPtrList.h"

#include "vrml/QvNodes.h"

class VmInstance;
class VmRenderContext;
class VmTraversalState;

class VmShapeAttributes {
public:
    // The snapshot's fields, in capture order, with their state stacks.
    enum Field {
        MATERIAL,              // stack 4
        MATERIAL_BINDING,      // stack 3
        NORMAL,                // stack 6
        NORMAL_BINDING,        // stack 5
        COORDINATES,           // stack 1
        TEXTURE,               // stack 8
        TEXTURE_TRANSFORM,     // stack 9
        TEXTURE_COORDINATES,   // stack 10
        SHAPE_HINTS,           // stack 7
        SHADING_HINT,          // stack 14
        FONT_STYLE,            // stack 12
        FIELD_COUNT,
    };
    static const int kStackOf[FIELD_COUNT];

    VmShapeAttributes() = default;
    virtual ~VmShapeAttributes() = default;
    // Records the eleven nodes and joins the dependents of each node's data.
    virtual void Capture(VmTraversalState* state, VmInstance* owner);
    // Leaves the dependents of the captured nodes that outlive every scene
    // (the render context's default nodes), so that they never reach an
    // instance that has gone. Called by the owner's destructor.
    void Release(VmRenderContext* context, VmInstance* owner);

    QvNode* Get(int field) const { return m_nodes[field]; }
    QvMaterial* GetMaterial() const { return static_cast<QvMaterial*>(m_nodes[MATERIAL]); }
    QvMaterialBinding* GetMaterialBinding() const
    {
        return static_cast<QvMaterialBinding*>(m_nodes[MATERIAL_BINDING]);
    }
    QvNormal* GetNormal() const { return static_cast<QvNormal*>(m_nodes[NORMAL]); }
    QvNormalBinding* GetNormalBinding() const { return static_cast<QvNormalBinding*>(m_nodes[NORMAL_BINDING]); }
    QvCoordinate3* GetCoordinates() const { return static_cast<QvCoordinate3*>(m_nodes[COORDINATES]); }
    QvTexture2* GetTexture() const { return static_cast<QvTexture2*>(m_nodes[TEXTURE]); }
    QvTexture2Transform* GetTextureTransform() const
    {
        return static_cast<QvTexture2Transform*>(m_nodes[TEXTURE_TRANSFORM]);
    }
    QvTextureCoordinate2* GetTextureCoordinates() const
    {
        return static_cast<QvTextureCoordinate2*>(m_nodes[TEXTURE_COORDINATES]);
    }
    QvShapeHints* GetShapeHints() const { return static_cast<QvShapeHints*>(m_nodes[SHAPE_HINTS]); }
    QvInfo* GetShadingHint() const { return static_cast<QvInfo*>(m_nodes[SHADING_HINT]); }
    QvFontStyle* GetFontStyle() const { return static_cast<QvFontStyle*>(m_nodes[FONT_STYLE]); }

    // Every field holds a node of its stack's class: the state's top
    // element there, else the default node (never null after Capture).
    QvNode* m_nodes[FIELD_COUNT] = {};
    // Where the owner stands in each captured node's dependents, so that
    // Release takes it out at once (a default node's list holds every shape
    // of the world, and shapes of inline worlds go in no order of theirs).
    POSITION m_dependentAt[FIELD_COUNT] = {};
};
