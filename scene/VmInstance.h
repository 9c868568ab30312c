// VmInstance: the render instance of one use of a node. A node USEd three
// times gets three instances, all listed in the node's one per-node data.
// Group-like nodes make group instances, the parents of the instances made
// below them, so the instances form a tree whose root the render context
// keeps; shapes and lights are the leaves. Transformation nodes make
// transform instances outside the tree that supply the matrices.
//
// Every group-like instance and every shape owns an engine frame made while
// the traversal meets the node, under its parent's frame (the scene frame
// without a parent), carrying the instance as application data so a picked
// frame leads back to it. A shape's frame carries the complete
// transformation in effect where the shape stands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/VmPtrList.h"
#include "rl.h"
#include "scene/VmMatrix4.h"
#include "scene/VmShapeAttributes.h"

class QvNode;
class VmAction;
class VmAnchor;
class VmBBox;
class VmGroupInstance;
class VmNodeData;
class VmRenderContext;
class VmShapeAttributes;
class VmTextureData;
class VmTransformInstance;
class VmTraversalState;

class VmInstance {
public:
    VmInstance() = default;
    virtual ~VmInstance();
    VmInstance(const VmInstance&) = delete;
    VmInstance& operator=(const VmInstance&) = delete;

    // Makes the instance's engine objects during a build pass; 0 when the
    // pass is being abandoned.
    virtual int Build(VmRenderContext* context, VmAction* action);
    // The instance's box, recomputed first while the bounds are dirty; its
    // matrix is GetTransform. 0 when the instance has no box.
    virtual int GetBoundingBox(VmBBox* box);
    // Binds the instance into the scene: node data, parent, Attach, Realize.
    virtual void Init(QvNode* node, VmTraversalState* state);
    virtual void Invalidate() { m_boundsDirty = 1; }
    virtual void UpdateTransform(int flag);
    virtual VmMatrix4 GetTransform() const;
    // Engine objects made at traversal time; base: nothing.
    virtual void Realize(VmRenderContext* context);
    // Own frame, else the parent's, else the scene frame.
    virtual RLFrame GetFrame() const;
    // A frame under the parent's frame carrying GetTransform.
    virtual void CreateFrame();
    virtual int HasParent() const { return m_parent != nullptr; }
    virtual void MergeChildFrames();
    // A background job run by the worker; base: nothing, 0.
    virtual int RunJob(VmRenderContext* context);
    // (Re)applies the texture of the instance's Texture2; base: nothing, 0.
    virtual int ApplyTexture(VmTextureData* texture);
    // Takes the render context and the transform source from the state.
    virtual void Attach(VmTraversalState* state);
    virtual int ComputeBounds();
    // The action's Visit of this instance.
    virtual int Accept(VmAction* action);

    // The point transformed by the inverse of GetTransform.
    VmVec3 ToLocal(const VmVec3& point) const;
    // The box (null: GetBoundingBox) projected to the screen, in device
    // pixels; offscreen (when asked for) is 1 unless a corner lies in front
    // of the camera and the rectangle meets the viewport.
    RECT GetScreenRect(VmRenderContext* context, VmBBox* box, int* offscreen);

    QvNode* GetNode() const { return m_node; }
    VmGroupInstance* GetParent() const { return m_parent; }
    // This instance as a group-like one, or null: what a dynamic cast to
    // VmGroupInstance gives, without searching the class hierarchy (the
    // passes over the tree ask it of every instance).
    VmGroupInstance* AsGroup();
    const VmGroupInstance* AsGroup() const;

    VmNodeData* m_nodeData = nullptr;  // not owned
    QvNode* m_node = nullptr;          // not owned, not referenced
    int32_t m_boundsDirty = 1;
    // The box of the instance's own geometry in local coordinates, once
    // ComputeBounds has measured one (m_hasBox).
    struct LocalBox {
        float minimum[3];
        float maximum[3];
        float centre[3];
    };
    LocalBox m_box{};
    bool m_hasBox = false;
    RLFrame m_frame = 0;
    int32_t m_built = 0;
    VmRenderContext* m_context = nullptr;
    VmTransformInstance* m_transformSource = nullptr;
    VmGroupInstance* m_parent = nullptr;

protected:
    // Remembers the node and its per-node data, and enters this instance in
    // the data's list of the node's instances (the first thing Init does).
    void BindNode(QvNode* node);

    // Set by VmGroupInstance, for AsGroup.
    bool m_isGroup = false;
};

// The instance of a transformation node: its matrix and the combined matrix
// in effect after it. Owned by the node's VmTransformData; no frame, no parent.
class VmTransformInstance : public VmInstance {
public:
    void Init(QvNode* node, VmTraversalState* state) override;
    void UpdateTransform(int flag) override;
    VmMatrix4 GetTransform() const override { return m_combined; }
    void Attach(VmTraversalState* state) override;

    void SetMatrix(const VmMatrix4& m) { m_own = m; }

    VmMatrix4 m_combined;
    VmMatrix4 m_own;
    VmTransformInstance* m_previous = nullptr;
};

class VmGroupInstance : public VmInstance {
public:
    VmGroupInstance() { m_isGroup = true; }
    ~VmGroupInstance() override;
    int Build(VmRenderContext* context, VmAction* action) override;
    void Realize(VmRenderContext* context) override;
    // A frame with an identity transform.
    void CreateFrame() override;
    int Accept(VmAction* action) override;

    // Each child's Accept with phase 2, in order (but skip); 0 at the first
    // refusal.
    int AcceptChildren(VmAction* action, VmInstance* skip = nullptr);
    void AddChild(VmInstance* instance);
    int RemoveChild(VmInstance* instance);
    int GetChildCount() const { return m_children.GetCount(); }
    VmInstance* GetChild(int index) const;

    VmTypedPtrList<VmInstance> m_children;  // owned
};

inline VmGroupInstance* VmInstance::AsGroup() { return m_isGroup ? static_cast<VmGroupInstance*>(this) : nullptr; }

inline const VmGroupInstance* VmInstance::AsGroup() const
{
    return m_isGroup ? static_cast<const VmGroupInstance*>(this) : nullptr;
}

class VmSeparatorInstance : public VmGroupInstance {};
class VmTransformSeparatorInstance : public VmGroupInstance {};
class VmSwitchInstance : public VmGroupInstance {};

// A LOD shows one child at a time, chosen by the camera's distance from its
// center. All children are built; their frames stay referenced here and are
// swapped under the LOD's frame by the frame-move callback.
class VmLODInstance : public VmGroupInstance {
public:
    ~VmLODInstance() override;
    int Build(VmRenderContext* context, VmAction* action) override;
    int Accept(VmAction* action) override;
    int HasParent() const override { return m_parent != nullptr; }

    // Index of the child to show, -1 when the node has no children.
    int ChooseChild(VmRenderContext* context) const;
    void PrepareFrames(VmRenderContext* context);
    static void OnFrameMove(RLFrame frame, void* instance);

    int32_t m_currentChild = -1;
    RLFrame* m_childFrames = nullptr;  // one per child instance, referenced
    int32_t m_childFrameCount = 0;
    int32_t m_callbackSet = 0;
};

class VmAnchorInstance : public VmGroupInstance {
public:
    VmAnchorInstance();
    ~VmAnchorInstance() override;
    int Build(VmRenderContext* context, VmAction* action) override;
    int HasParent() const override { return m_parent != nullptr; }

    // Whether the anchor node's map is POINT.
    int IsPointMap() const;

    VmAnchor* m_anchor;  // owned
};

// The instance of a WWWInline node. It keeps the attributes in force where
// the node stands, so that an inline world arriving later is built as if it
// stood there.
class VmInlineInstance : public VmGroupInstance, public VmShapeAttributes {
public:
    ~VmInlineInstance() override;
    int GetBoundingBox(VmBBox* box) override;
    void Attach(VmTraversalState* state) override;
    int HasParent() const override { return m_parent != nullptr; }

    // Puts this instance's transformation and attribute snapshot into a
    // build state.
    void RestoreAttributes(VmTraversalState* state);
};

// A matrix in the engine's layout (the same row-vector convention).
inline void VmToEngineMatrix(const VmMatrix4& m, RLMatrix4d out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m.Get(r, c);
}
