/*
 * Keeps the tree of render instances that stands for the uses of scene nodes and ties it to the
 * frames of the 3D engine. Init binds an instance to its node, hangs it under its parent, has
 * Attach take context and transformation from the traversal state, and lets Realize make a frame
 * where one is wanted; each step relies on the one before. Actions then walk the tree through
 * Accept, where a 0 from a visit ends the walk. Groups own their children, and an LOD swaps child
 * frames as the camera moves. Engine calls and child-list walks take the context's render lock,
 * since a build thread and the user-interface thread share both.
 */
#include "scene/VmInstance.h"

#include <cmath>

#include "scene/VmAction.h"
#include "scene/VmAnchor.h"
#include "scene/VmBBox.h"
#include "scene/VmRenderContext.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"
#include "vrml/VmNodeData.h"

namespace {

// A screen coordinate as an integer; values the engine cannot mean (NaN,
// beyond any screen) are pinned so the conversion stays defined.
LONG ToPixel(float value)
{
    // NaN is the one value unequal to itself. It is caught first because both limit tests below
    // are false for it, and it would reach the cast.
    if (!(value == value))
        return 0;
    // One thousand million still fits a 32-bit LONG, whose largest value is about 2.147e9.
    constexpr float kLimit = 1.0e9f;
    if (value > kLimit)
        value = kLimit;
    if (value < -kLimit)
        value = -kLimit;
    return LONG(value);
}

}  // namespace

// ---- VmInstance ----

VmInstance::~VmInstance()
{
    // Leaves the parent's list so that the parent does not delete this instance a second time. A
    // group that is itself deleting its children has cleared m_parent already.
    if (m_parent)
        m_parent->RemoveChild(this);
}

int VmInstance::Build(VmRenderContext*, VmAction*) { return 1; }

int VmInstance::GetBoundingBox(VmBBox* box)
{
    // Bounds are computed on demand. The flag is cleared whatever ComputeBounds returns, so an
    // instance without a box is not computed again at each call; m_hasBox gives the answer.
    if (m_boundsDirty) {
        ComputeBounds();
        m_boundsDirty = 0;
    }
    // The matrix is set before the test for a box, so a caller gets the transformation even when
    // the result is 0.
    if (box)
        box->m_matrix = GetTransform();
    if (!m_hasBox)
        return 0;
    if (box)
        box->Set(m_box.minimum, m_box.maximum, m_box.centre);
    return 1;
}

void VmInstance::BindNode(QvNode* node)
{
    m_node = node;
    m_nodeData = node ? node->getNodeData() : nullptr;
    if (m_nodeData)
        m_nodeData->AddInstance(this);
}

// AddChild comes before Realize because a new frame is made under the parent's frame, and Attach
// comes before it because frame creation needs m_context and the transformation source.
void VmInstance::Init(QvNode* node, VmTraversalState* state)
{
    BindNode(node);
    VmBuildState* build = state ? state->AsBuildState() : nullptr;
    if (build && build->m_parent) {
        if (VmGroupInstance* group = build->m_parent->AsGroup())
            group->AddChild(this);
    } else if (build && !build->m_topInstance) {
        // The first instance built without a parent becomes the top one; later ones without a
        // parent do not replace it.
        build->m_topInstance = this;
    }
    Attach(state);
    Realize(m_context);
}

void VmInstance::UpdateTransform(int) {}

VmMatrix4 VmInstance::GetTransform() const
{
    return m_transformSource ? m_transformSource->GetTransform() : VmMatrix4();
}

void VmInstance::Realize(VmRenderContext*) {}

// Climbs to the nearest ancestor with a frame, then falls back to the scene's frame. The result
// can therefore be shared with other instances and is 0 only without a context; code that needs
// this instance's own frame must test m_frame.
RLFrame VmInstance::GetFrame() const
{
    if (m_frame)
        return m_frame;
    if (m_parent)
        return m_parent->GetFrame();
    return m_context ? m_context->m_sceneFrame : 0;
}

void VmInstance::CreateFrame()
{
    if (!m_context)
        return;
    m_context->Lock();
    RLFrame parent = m_parent ? m_parent->GetFrame() : m_context->m_sceneFrame;
    m_frame = rl_create_frame(parent);
    // A new frame's transform is the identity: combining it with the
    // identity (in every bit, as most shapes' transform is) changes nothing.
    const VmMatrix4 transform = GetTransform();
    if (!VmIsIdentityMatrix(transform.Get())) {
        RLMatrix4d matrix;
        VmToEngineMatrix(transform, matrix);
        rl_frame_add_transform(m_frame, RL_COMBINE_BEFORE, matrix);
    }
    // Lets code that is handed the engine's frame find its way back to this instance.
    rl_object_set_app_data(m_frame, this);
    m_context->Unlock();
}

void VmInstance::MergeChildFrames()
{
    if (!m_frame || !m_context)
        return;
    m_context->Lock();
    // The mesh has to be made while the children still hang under the frame; after the loop below
    // their geometry would no longer be part of it.
    RLMesh mesh = rl_create_mesh_from_frame(m_frame);
    int count = 0;
    RLFrame* children = nullptr;
    rl_frame_get_children(m_frame, &count, &children);
    for (int i = 0; i < count; ++i)
        rl_frame_delete_child(m_frame, children[i]);
    rl_free(children);
    if (mesh)
        rl_frame_add_visual(m_frame, mesh);
    m_context->Unlock();
}

int VmInstance::RunJob(VmRenderContext*) { return 0; }

int VmInstance::ApplyTexture(VmTextureData*) { return 0; }

void VmInstance::Attach(VmTraversalState* state)
{
    m_context = state ? state->GetContext() : nullptr;
    m_transformSource = nullptr;
    if (state) {
        // The cast gives null for an empty stack as well as for an element of another type, and
        // both lead to the default below.
        if (VmTransformElement* top = dynamic_cast<VmTransformElement*>(state->tops[QvTraversalState::TRANSFORMATION]))
            m_transformSource = top->m_instance;
    }
    if (!m_transformSource && m_context) {
        // The identity transform instance of the default Scale node.
        QvNode* scale = m_context->GetDefaultNode(QvTraversalState::TRANSFORMATION);
        VmNodeData* data = scale ? scale->getNodeData() : nullptr;
        // The cast is unchecked: it relies on the first instance registered with the default node
        // being a transform instance.
        if (data && !data->instances.IsEmpty())
            m_transformSource = static_cast<VmTransformInstance*>(data->instances.GetHead());
    }
}

int VmInstance::ComputeBounds() { return 0; }

int VmInstance::Accept(VmAction* action) { return action->Visit(this); }

VmVec3 VmInstance::ToLocal(const VmVec3& point) const
{
    VmMatrix4 inverse;
    GetTransform().GetInverse(inverse);
    VmVec3 local;
    inverse.TransformPoint(local, point);
    return local;
}

// Projects the eight corners of the box and returns the rectangle around them. A null box means
// the instance's own; `offscreen` may be null too.
RECT VmInstance::GetScreenRect(VmRenderContext* context, VmBBox* box, int* offscreen)
{
    VmBBox own;
    if (!box) {
        GetBoundingBox(&own);
        box = &own;
    }
    RECT rect{0, 0, 0, 0};
    // Set before the early return, so without a context or viewport the instance counts as off
    // screen.
    if (offscreen)
        *offscreen = 1;
    if (!context || !context->m_viewport)
        return rect;
    context->Lock();
    // A shape's frame carries its transformation; a group's frame does not,
    // so its box goes through the box's matrix into the scene's coordinates.
    bool ownFrame = m_frame && !AsGroup();
    RLFrame frame = ownFrame ? m_frame : context->m_sceneFrame;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool inFront = false;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner, a set bit taking the minimum: i = 5 (binary 101) gives
        // minimum x, maximum y and minimum z.
        RLVector local{(i & 1) ? box->m_min[0] : box->m_max[0], (i & 2) ? box->m_min[1] : box->m_max[1],
                       (i & 4) ? box->m_min[2] : box->m_max[2]};
        if (!ownFrame) {
            VmVec3 placed;
            box->m_matrix.TransformPoint(placed, VmVec3(local.x, local.y, local.z));
            local = RLVector{placed.x, placed.y, placed.z};
        }
        RLVector world{};
        rl_frame_transform(frame, &world, &local);
        RLVector4d screen{};
        rl_viewport_transform(context->m_viewport, &screen, &world);
        // One corner with z of 0 or more is enough, so a box that reaches through the camera's
        // plane still counts as in front.
        if (screen.z >= 0.0f)
            inFront = true;
        // A corner in the camera's plane (w 0) is taken undivided.
        if (screen.w != 0.0f) {
            screen.x /= screen.w;
            screen.y /= screen.w;
        }
        // The first corner sets all four limits; starting from 0 instead would stretch the
        // rectangle to the viewport's origin.
        if (i == 0 || screen.x < minX)
            minX = screen.x;
        if (i == 0 || screen.y < minY)
            minY = screen.y;
        if (i == 0 || screen.x > maxX)
            maxX = screen.x;
        if (i == 0 || screen.y > maxY)
            maxY = screen.y;
    }
    rect = RECT{ToPixel(minX), ToPixel(minY), ToPixel(maxX), ToPixel(maxY)};
    if (offscreen) {
        LONG width = rl_viewport_get_width(context->m_viewport);
        LONG height = rl_viewport_get_height(context->m_viewport);
        // Touching an edge is not enough: with a width of 640, a left side of 639 meets the
        // viewport and one of 640 does not.
        bool meets = rect.left < width && rect.right > 0 && rect.top < height && rect.bottom > 0;
        *offscreen = (inFront && meets) ? 0 : 1;
    }
    context->Unlock();
    return rect;
}

// ---- VmTransformInstance ----

void VmTransformInstance::Init(QvNode* node, VmTraversalState* state)
{
    // Unlike the base Init this neither joins a group nor calls Realize: a transform instance is
    // reached through the traversal state and gets no frame here.
    BindNode(node);
    Attach(state);
}

void VmTransformInstance::Attach(VmTraversalState* state)
{
    m_context = state ? state->GetContext() : nullptr;
    m_previous = nullptr;
    if (state) {
        if (VmTransformElement* top = dynamic_cast<VmTransformElement*>(state->tops[QvTraversalState::TRANSFORMATION]))
            m_previous = top->m_instance;
    }
    m_transformSource = m_previous;
    // Starts from the context's matrix at this point of the traversal; UpdateTransform replaces it
    // later.
    m_combined = m_context ? m_context->GetMatrix() : VmMatrix4();
}

// Combines this instance's matrix with the finished product of the one before it. Only one step
// back is read, so after a change the instances must be updated from the outermost inwards, or the
// later ones keep old products.
void VmTransformInstance::UpdateTransform(int)
{
    if (m_previous)
        m_own.Multiply(m_combined, m_previous->m_combined);
    else
        m_combined = m_own;
}

// ---- VmGroupInstance ----

VmGroupInstance::~VmGroupInstance()
{
    // Each child is taken off the list and loses its m_parent before it is deleted; otherwise its
    // destructor would call RemoveChild on this half-destroyed group.
    while (!m_children.IsEmpty()) {
        VmInstance* child = m_children.RemoveHead();
        child->m_parent = nullptr;
        delete child;
    }
}

int VmGroupInstance::Build(VmRenderContext*, VmAction*) { return 1; }

void VmGroupInstance::Realize(VmRenderContext*) { CreateFrame(); }

// No transformation is added, unlike in the base method. A shape's frame below carries its own
// from GetTransform, and one here would be applied on top of it.
void VmGroupInstance::CreateFrame()
{
    if (!m_context)
        return;
    m_context->Lock();
    RLFrame parent = m_parent ? m_parent->GetFrame() : m_context->m_sceneFrame;
    m_frame = rl_create_frame(parent);
    rl_object_set_app_data(m_frame, this);
    m_context->Unlock();
}

// Visits the group before and after its children. When the first visit or a child refuses, the
// closing visit is left out.
int VmGroupInstance::Accept(VmAction* action)
{
    action->m_phase = VmAction::PHASE_BEFORE;
    if (!action->Visit(this) || !AcceptChildren(action))
        return 0;
    action->m_phase = VmAction::PHASE_AFTER;
    return action->Visit(this);
}

int VmGroupInstance::AcceptChildren(VmAction* action, VmInstance* skip)
{
    // An inline world arriving on the user-interface thread appends to a
    // child list under the render lock while a build thread may walk it.
    // The first child is taken with the head, under one hold of the lock.
    VmRenderContext* context = m_context;
    if (context)
        context->Lock();
    // GetNext returns the child at pos and moves pos to its successor, so pos is already one ahead
    // while the child is visited. A visit must therefore not remove the next sibling.
    POSITION pos = m_children.GetHeadPosition();
    VmInstance* child = pos ? m_children.GetNext(pos) : nullptr;
    if (context)
        context->Unlock();
    while (child) {
        if (child != skip) {
            // Set anew for each child, because a child that is a group leaves its own closing
            // phase in the action.
            action->m_phase = VmAction::PHASE_CHILD;
            // An abandoned pass may have seen this tree freed: nothing of it
            // is touched after a refusal.
            if (!child->Accept(action))
                return 0;
        }
        // pos was null once the last child had been taken, so a child appended during that child's
        // visit is not reached in this walk.
        if (!pos)
            break;
        // The lock is held only for the step along the list, not during a child's visit, so the
        // other thread can get in between children.
        if (context)
            context->Lock();
        child = m_children.GetNext(pos);
        if (context)
            context->Unlock();
    }
    return 1;
}

void VmGroupInstance::AddChild(VmInstance* instance)
{
    // An instance has one parent at a time. Adding it again to the same group moves it to the end.
    if (instance->m_parent)
        instance->m_parent->RemoveChild(instance);
    m_children.AddTail(instance);
    instance->m_parent = this;
}

// Only unlinks: the caller now owns the instance and must delete it or add it elsewhere. Returns 0
// when it is not a child of this group.
int VmGroupInstance::RemoveChild(VmInstance* instance)
{
    POSITION pos = m_children.Find(instance);
    if (!pos)
        return 0;
    m_children.RemoveAt(pos);
    instance->m_parent = nullptr;
    return 1;
}

VmInstance* VmGroupInstance::GetChild(int index) const
{
    POSITION pos = m_children.FindIndex(index);
    return pos ? m_children.GetAt(pos) : nullptr;
}

// ---- VmLODInstance ----

VmLODInstance::~VmLODInstance()
{
    // The callback was registered with this object as its argument and must go first, or a later
    // frame move would use a deleted LOD.
    if (m_callbackSet && m_frame)
        rl_frame_remove_callback(m_frame, OnFrameMove, this);
    // Gives back the references PrepareFrames took. The children themselves are deleted afterwards
    // by the group's destructor.
    for (int i = 0; i < m_childFrameCount; ++i)
        if (m_childFrames[i])
            rl_object_destroy(m_childFrames[i]);
    delete[] m_childFrames;
}

int VmLODInstance::ChooseChild(VmRenderContext* context) const
{
    const QvLOD* lod = static_cast<const QvLOD*>(m_node);
    int n = lod ? lod->childCount() : 0;
    if (n == 0)
        return -1;
    float camera[3] = {0, 0, 0};
    if (context)
        context->GetCameraPosition(camera);
    // The LOD's centre is in its local coordinates, so the camera is brought there too and the
    // distance is measured in local units.
    VmVec3 p = ToLocal(VmVec3(camera[0], camera[1], camera[2]));
    VmVec3 d(lod->center.value[0] - p.x, lod->center.value[1] - p.y, lod->center.value[2] - p.z);
    float distance = d.Length();
    int count = lod->range.getNum();
    int i = 0;
    // Finds the first range greater than the distance. With ranges 10 and 20 and three children,
    // distance 5 gives child 0, exactly 10 gives child 1 and 25 gives child 2; with only two
    // children the return below holds 25 at child 1.
    while (i < count && !(distance < lod->range.values[i]))
        ++i;
    return i < n - 1 ? i : n - 1;
}

int VmLODInstance::Accept(VmAction* action)
{
    // With m_alternate set, the LOD is walked like a plain group, through every child.
    if (action->m_alternate)
        return VmGroupInstance::Accept(action);
    int index = ChooseChild(m_context);
    action->m_phase = VmAction::PHASE_BEFORE;
    if (!action->Visit(this))
        return 0;
    int count = GetChildCount();
    VmInstance* child = nullptr;
    if (count > 0) {
        // The index was chosen from the node's child count, which can differ from the number of
        // instances; one that does not fit takes the last child.
        child = GetChild(index >= 0 && index < count ? index : count - 1);
        action->m_phase = VmAction::PHASE_CHILD;
        if (!child->Accept(action))
            return 0;
    }
    action->m_phase = VmAction::PHASE_AFTER;
    // Stored only after the child's walk, since an LOD nested in that child writes the same field.
    // Build reads it in the closing visit.
    action->m_visitedChild = child;
    return action->Visit(this);
}

int VmLODInstance::Build(VmRenderContext* context, VmAction* action)
{
    if (action->m_phase != VmAction::PHASE_AFTER)
        return 1;
    // Every child gets its meshes, not only the one shown now; the one
    // Accept has just visited is not walked again, or LODs nested d deep
    // would be walked 2^d times.
    VmInstance* visited = action->m_visitedChild;
    // Cleared before the other children are walked, because nested LODs use this field of the same
    // action.
    action->m_visitedChild = nullptr;
    if (!AcceptChildren(action, visited))
        return 0;
    // The walk left the phase at whatever the last child set, so it is put back for the code that
    // handles this closing visit.
    action->m_phase = VmAction::PHASE_AFTER;
    PrepareFrames(context);
    return 1;
}

void VmLODInstance::PrepareFrames(VmRenderContext* context)
{
    // The frames are taken once, however often the LOD is built.
    if (m_childFrames || !context)
        return;
    VmRenderLock lock(context);
    const int count = GetChildCount();
    // The trailing parentheses zero the array. A slot left at 0 marks a child without a frame,
    // which the destructor and OnFrameMove skip.
    m_childFrames = new RLFrame[count > 0 ? count : 1]();
    m_childFrameCount = count;
    int last = m_childFrameCount - 1;
    // Last to first: each frame detached is then the last but one under the
    // LOD's frame, where the engine finds it at once.
    int i = last;
    POSITION pos = m_children.GetTailPosition();
    while (pos) {
        VmInstance* child = m_children.GetPrev(pos);
        // A child without a frame of its own (its GetFrame would be this
        // LOD's frame) is skipped.
        RLFrame frame = child->m_frame;
        if (frame && frame != m_frame) {
            m_childFrames[i] = frame;
            // The reference is taken before the frame is detached, so that it outlives its removal
            // from the parent. From here on the array holds every child's frame, shown or not.
            rl_object_reference(frame);
            if (i != last)
                rl_frame_delete_child(m_frame, frame);
        }
        --i;
    }
    // The last child's frame was left attached, so it is the one shown until the first callback
    // picks another. Of three children, frames 0 and 1 are detached and 2 stays.
    m_currentChild = last;
    if (m_frame) {
        rl_frame_add_callback(m_frame, OnFrameMove, this);
        m_callbackSet = 1;
    }
}

// Keeps at most one child frame under the LOD's frame. An unfit index, such as -1 for no children
// in the node, falls to the last child as in Accept.
void VmLODInstance::OnFrameMove(RLFrame, void* argument)
{
    VmLODInstance* lod = static_cast<VmLODInstance*>(argument);
    if (lod->m_childFrameCount == 0)
        return;
    int index = lod->ChooseChild(lod->m_context);
    if (index < 0 || index >= lod->m_childFrameCount)
        index = lod->m_childFrameCount - 1;
    // Without a change of child the frame tree is left alone, which spares a removal and an
    // insertion at each move.
    if (index == lod->m_currentChild)
        return;
    if (lod->m_currentChild >= 0 && lod->m_childFrames[lod->m_currentChild])
        rl_frame_delete_child(lod->m_frame, lod->m_childFrames[lod->m_currentChild]);
    if (lod->m_childFrames[index])
        rl_frame_add_child(lod->m_frame, lod->m_childFrames[index]);
    lod->m_currentChild = index;
}

// ---- VmAnchorInstance ----

VmAnchorInstance::VmAnchorInstance() : m_anchor(new VmAnchor(this)) {}

VmAnchorInstance::~VmAnchorInstance() { delete m_anchor; }

int VmAnchorInstance::Build(VmRenderContext*, VmAction*) { return 1; }

int VmAnchorInstance::IsPointMap() const
{
    const QvWWWAnchor* anchor = static_cast<const QvWWWAnchor*>(m_node);
    return anchor && anchor->map.value == QvWWWAnchor::POINT;
}

// ---- VmInlineInstance ----

VmInlineInstance::~VmInlineInstance() { Release(m_context, this); }

int VmInlineInstance::GetBoundingBox(VmBBox* box)
{
    // The box comes from the node's own fields, not from children, so it can be given before the
    // inlined world has arrived.
    const QvWWWInline* node = static_cast<const QvWWWInline*>(m_node);
    if (!box || !node)
        return 0;
    float minimum[3];
    float maximum[3];
    float centre[3];
    for (int i = 0; i < 3; ++i) {
        // The corners are offsets from the centre, which is passed separately: size 4 and centre
        // 10 give -2, 2 and 10. Unlike the base method, a null box returns 0.
        minimum[i] = -node->bboxSize.value[i] / 2.0f;
        maximum[i] = node->bboxSize.value[i] / 2.0f;
        centre[i] = node->bboxCenter.value[i];
    }
    box->Set(minimum, maximum, centre);
    box->m_matrix = GetTransform();
    return 1;
}

void VmInlineInstance::Attach(VmTraversalState* state)
{
    VmInstance::Attach(state);
    Capture(state, this);
}

// Puts the attributes kept for this inline back on a traversal state, so that a world built later
// starts from what was in force at the node.
void VmInlineInstance::RestoreAttributes(VmTraversalState* state)
{
    // Transform instances made under this state take their first combined matrix from the context,
    // so it has to match the inline's transformation.
    if (m_context)
        m_context->SetMatrix(GetTransform());
    // The transformation gets an element of its own because Attach reads m_instance from it, not
    // only the node.
    VmTransformElement* element = new VmTransformElement;
    element->node = m_transformSource ? m_transformSource->GetNode() : nullptr;
    element->m_instance = m_transformSource;
    state->addStackElement(QvTraversalState::TRANSFORMATION, element);
    static const int kRestored[] = {MATERIAL,           MATERIAL_BINDING,  NORMAL,      NORMAL_BINDING,
                                    COORDINATES,        TEXTURE_COORDINATES, TEXTURE_TRANSFORM, SHAPE_HINTS,
                                    SHADING_HINT,       FONT_STYLE};
    // Attributes without a kept node are not pushed, so their stacks stay as the state had them.
    for (int field : kRestored)
        if (m_nodes[field])
            state->Push(kStackOf[field], m_nodes[field]);
}
