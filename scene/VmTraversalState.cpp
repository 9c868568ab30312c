// The traversal of every node class in each pass. Group-like classes scope
// the state (push/pop) and the matrix stack, choose the children they
// visit, make the parent instance of the build pass and release their
// children in the release pass; property nodes push their elements; the
// build pass makes per-node data and render instances.
#include "scene/VmTraversalState.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <typeinfo>

#include "scene/VmCameraData.h"
#include "scene/VmInstance.h"
#include "scene/VmLight.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmNodeMatrix.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmShape.h"
#include "scene/VmTextureData.h"
#include "vrml/QvNodes.h"
#include "vrml/QvUnknownNode.h"

namespace {

// The classes whose type code is known, with the code: every class reports
// one code, but asking a node for it writes the class name out as well,
// which cost a passage through a large world more than the rest of its
// visit. Each class is asked once; threads share the table, a slot being
// claimed by setting its class, and its code (-1 until it is stored) then
// written once. A class that finds no slot is asked every time.
struct NodeClass {
    std::atomic<const std::type_info*> type{nullptr};
    std::atomic<int> code{-1};
};
constexpr size_t kNodeClasses = 128;
NodeClass g_nodeClasses[kNodeClasses];

int AskNodeType(const QvNode* node)
{
    QvText name;
    return node->getNodeType(name);
}

}  // namespace

int VmNodeType(const QvNode* node)
{
    const std::type_info* type = &typeid(*node);
    const size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) % kNodeClasses;
    for (size_t probe = 0; probe < kNodeClasses; ++probe) {
        NodeClass& slot = g_nodeClasses[(start + probe) % kNodeClasses];
        const std::type_info* held = slot.type.load(std::memory_order_acquire);
        if (!held && slot.type.compare_exchange_strong(held, type, std::memory_order_acq_rel)) {
            const int code = AskNodeType(node);
            slot.code.store(code, std::memory_order_release);
            return code;
        }
        if (held == type) {
            const int code = slot.code.load(std::memory_order_acquire);
            return code >= 0 ? code : AskNodeType(node);
        }
    }
    return AskNodeType(node);
}

VmTraversalState::~VmTraversalState()
{
    while (depth > 0)
        pop();
    pop();
}

VmRenderContext* VmTraversalState::GetContext() const { return m_view ? &m_view->m_renderContext : nullptr; }

bool VmTraversalState::TakeVisit()
{
    // A window about to close stops every pass but the one that lets go.
    if (m_mode != MODE_RELEASE && m_view && m_view->m_renderContext.CloseRequested()) {
        m_view->m_renderContext.NoteStoppedForClose(VmRenderContext::STOPPED_SCENE);
        return false;
    }
    if (m_mode == MODE_RELEASE || m_visits < VmWorldBudget::kMaxVisits) {
        ++m_visits;
        return true;
    }
    if (m_view)
        m_view->m_worldBudget.Reached(m_view, VmWorldBudget::LIMIT_INSTANCES);
    return false;
}

bool VmTraversalState::TakeInstance() { return !m_view || m_view->m_worldBudget.TakeInstance(m_view); }

bool VmTraversalState::EnterLevel()
{
    if (m_nesting >= VmWorldBudget::kMaxDepth) {
        // Only the build pass reports: the others walk what it builds.
        if (m_mode == MODE_BUILD && m_view)
            m_view->m_worldBudget.Reached(m_view, VmWorldBudget::LIMIT_DEPTH);
        return false;
    }
    ++m_nesting;
    return true;
}

VmBuildState::VmBuildState(VmRenderHost* view, VmInstance* parent)
    : VmTraversalState(view, MODE_BUILD), m_parent(parent)
{
    m_isBuildState = true;
    for (VmInstance* level = parent; level; level = level->GetParent())
        ++m_nesting;
}

void VmTraversalState::Push(int stack, QvNode* node, int32_t kind)
{
    QvStateElement* element = new QvStateElement;
    element->node = node;
    element->kind = kind;
    addStackElement(stack, element);
}

// ---- the query test ----

int32_t QvNode::queryPrologue(QvNode* node, QvTraversalState* state)
{
    VmFindState* find = dynamic_cast<VmFindState*>(state);
    if (!find || find->m_mode != VmTraversalState::MODE_QUERY)
        return 0;
    VmNodeQuery* query = find->m_query;
    QvText className;
    node->getNodeType(className);
    if (query && std::strcmp(className.getString(), query->m_className) == 0) {
        query->m_found = node;
        std::ostringstream text;
        node->write(text);
        std::string written = text.str();
        if (written.size() > size_t(VmNodeQuery::kMaxText))
            written.resize(size_t(VmNodeQuery::kMaxText));
        query->m_foundText = written.c_str();
    }
    return 1;
}

int VmNodeQuery::Run(QvNode* root)
{
    m_found = nullptr;
    m_foundText.Empty();
    if (!root)
        return 0;
    VmFindState state(m_view, this);
    root->traverse(&state);
    return 1;
}

void VmReleaseTree(VmRenderHost* view, QvNode* root)
{
    if (!root)
        return;
    {
        // A group met in the pass hands its children to the state; each is
        // visited (handing on its own) and gives up that reference in turn.
        VmReleaseState state(view);
        root->traverse(&state);
        while (QvNode* child = state.m_pending.next()) {
            child->traverse(&state);
            child->removeReference();
        }
    }
    root->removeReference();
}

namespace {

bool IsNamed(const QvNode* node, const char* name)
{
    const char* text = node->nodeName().getString();
    return text && std::strcmp(text, name) == 0;
}

template <class Data, class Node>
Data* EnsureData(Node* node)
{
    if (Data* data = dynamic_cast<Data*>(node->getNodeData()))
        return data;
    if (node->getNodeData())
        return nullptr;
    Data* data = new Data(node);
    node->setNodeData(data);
    return data;
}

void EnsurePlainData(QvNode* node)
{
    if (!node->getNodeData())
        node->setNodeData(new VmNodeData(node));
}

// ---- group-like classes ----

struct GroupRules {
    bool push;      // QvTraversalState::push and pop around the children
    bool matrix;    // PushMatrix and PopMatrix around them (build pass)
    bool marker;    // the TransformSeparator's marker (scan, fetch, query)
    enum Children { ALL, FIRST, SELECTED, NONE } children;
};

GroupRules RulesFor(int type, int mode)
{
    using M = VmTraversalState;
    switch (mode) {
    case M::MODE_BUILD:
        if (type == QV_GROUP)
            return {false, false, false, GroupRules::ALL};
        if (type == QV_SWITCH)
            return {true, true, false, GroupRules::SELECTED};
        return {true, true, false, GroupRules::ALL};
    default:  // scan, query and fetch (the release pass takes no rules)
        switch (type) {
        case QV_SEPARATOR:
        case QV_WWW_ANCHOR:
            return {true, false, false, GroupRules::ALL};
        case QV_TRANSFORM_SEPARATOR:
            return {false, false, true, GroupRules::ALL};
        case QV_SWITCH:
            return {false, false, false, GroupRules::SELECTED};
        case QV_LOD:
            return {false, false, false, mode == M::MODE_FETCH ? GroupRules::ALL : GroupRules::FIRST};
        case QV_WWW_INLINE:
            return {false, false, false, mode == M::MODE_FETCH ? GroupRules::NONE : GroupRules::ALL};
        default:
            return {false, false, false, GroupRules::ALL};
        }
    }
}

bool IsCamera(const QvNode* node)
{
    int type = VmNodeType(node);
    return type == QV_ORTHOGRAPHIC_CAMERA || type == QV_PERSPECTIVE_CAMERA;
}

// Whether a Switch visits its child at index i.
bool SwitchVisits(const QvSwitch* node, int i, int mode)
{
    int which = node->whichChild.value;
    if (mode == VmTraversalState::MODE_BUILD && IsNamed(node, "Cameras"))
        return i == which || IsCamera(node->childAt(i));
    if (which == QvSwitch::ALL)
        return true;
    return which == i;
}

VmInstance* MakeGroupInstance(int type)
{
    switch (type) {
    case QV_SEPARATOR:
        return new VmSeparatorInstance;
    case QV_TRANSFORM_SEPARATOR:
        return new VmTransformSeparatorInstance;
    case QV_SWITCH:
        return new VmSwitchInstance;
    case QV_LOD:
        return new VmLODInstance;
    case QV_WWW_ANCHOR:
        return new VmAnchorInstance;
    case QV_WWW_INLINE:
        return new VmInlineInstance;
    default:
        return new VmGroupInstance;
    }
}

void VisitChildren(QvGroup* group, VmTraversalState* state, GroupRules::Children children)
{
    int count = group->childCount();
    if (count == 0 || children == GroupRules::NONE || !state->EnterLevel())
        return;
    for (int i = 0; i < count; ++i) {
        if (children == GroupRules::FIRST && i > 0)
            break;
        if (children == GroupRules::SELECTED && !SwitchVisits(static_cast<QvSwitch*>(group), i, state->m_mode))
            continue;
        if (!state->TakeVisit())
            break;
        group->childAt(i)->traverse(state);
    }
    state->LeaveLevel();
}

void ReleaseGroup(QvGroup* group, VmReleaseState* state)
{
    // Another parent still holds the group: the last one to be released
    // reaches it with a count of 1.
    if (group->getRefCount() > 1)
        return;
    // Its children are visited and release their references after it, in
    // child order, each right after its visit (VmReleaseTree), so that a
    // node used twice under the same group is released at its second use.
    // Nothing is pushed in this pass, so no level is scoped.
    state->m_pending.takeChildren(group);
}

void BuildGroup(QvGroup* group, VmBuildState* state, int type)
{
    if (type == QV_WWW_INLINE)
        EnsureData<VmInlineData>(group);
    else
        EnsurePlainData(group);
    // Past the world's bound nothing more is made, below this group either.
    if (!state->TakeInstance())
        return;
    VmInstance* instance = MakeGroupInstance(type);
    instance->Init(group, state);
    VmRenderContext* context = state->GetContext();
    GroupRules rules = RulesFor(type, state->m_mode);
    if (rules.matrix && context)
        context->PushMatrix();
    if (rules.push)
        state->push();
    VmInstance* saved = state->m_parent;
    state->m_parent = instance;
    VisitChildren(group, state, rules.children);
    if (saved)
        state->m_parent = saved;
    if (rules.push)
        state->pop();
    if (rules.matrix && context)
        context->PopMatrix();
}

void TraverseGroup(QvGroup* group, VmTraversalState* state, int type)
{
    int mode = state->m_mode;
    if (mode == VmTraversalState::MODE_RELEASE) {
        ReleaseGroup(group, static_cast<VmReleaseState*>(state));
        return;
    }
    if (mode == VmTraversalState::MODE_BUILD) {
        BuildGroup(group, static_cast<VmBuildState*>(state), type);
        return;
    }
    if (mode == VmTraversalState::MODE_QUERY && (type != QV_LOD || group->childCount() > 0))
        QvNode::queryPrologue(group, state);
    if (mode == VmTraversalState::MODE_FETCH && type == QV_WWW_INLINE) {
        // One request per node: its world, once arrived, is built under
        // every use, so a second request would show it twice at each place.
        VmInlineData* data = dynamic_cast<VmInlineData*>(group->getNodeData());
        if (!data || !data->m_requested) {
            if (data)
                data->m_requested = 1;
            VmRequestInline(static_cast<QvWWWInline*>(group), static_cast<VmFetchState*>(state));
        }
        return;
    }
    GroupRules rules = RulesFor(type, mode);
    if (rules.push)
        state->push();
    QvStateElement* marker = nullptr;
    if (rules.marker) {
        marker = new QvStateElement;
        marker->node = group;
        marker->kind = QvStateElement::NO_OP_TRANSFORM;
        state->addStackElement(QvTraversalState::TRANSFORMATION, marker);
    }
    VisitChildren(group, state, rules.children);
    if (marker) {
        // Only the transformations inside are scoped; the marker itself
        // stays until the enclosing level is popped.
        while (state->tops[QvTraversalState::TRANSFORMATION] && state->tops[QvTraversalState::TRANSFORMATION] != marker)
            state->popStackElement(QvTraversalState::TRANSFORMATION);
    }
    if (rules.push)
        state->pop();
}

// ---- property nodes ----

void TraverseProperty(QvNode* node, VmTraversalState* state, int stack)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    state->Push(stack, node);
    EnsurePlainData(node);
}

void TraverseTexture(QvTexture2* node, VmTraversalState* state)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    VmTextureData* data = EnsureData<VmTextureData>(node);
    if (!data || !data->Fetch(state))
        state->Push(QvTraversalState::TEXTURE, node);
}

void TraverseTexTransform(QvTexture2Transform* node, VmTraversalState* state)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    EnsureData<VmTexTransformData>(node);
    state->Push(QvTraversalState::TEXTURE_TRANSFORM, node);
}

// ---- lights and cameras ----

void TraverseLight(QvNode* node, VmTraversalState* state, int type)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    int32_t kind;
    int32_t on;
    switch (type) {
    case QV_DIRECTIONAL_LIGHT:
        kind = QvStateElement::DIRECTIONAL_LIGHT;
        on = static_cast<QvDirectionalLight*>(node)->on.value;
        break;
    case QV_POINT_LIGHT:
        kind = QvStateElement::POINT_LIGHT;
        on = static_cast<QvPointLight*>(node)->on.value;
        break;
    default:
        kind = QvStateElement::SPOT_LIGHT;
        on = static_cast<QvSpotLight*>(node)->on.value;
        break;
    }
    state->Push(QvTraversalState::LIGHTS, node, kind);
    if (state->m_mode == VmTraversalState::MODE_SCAN) {
        if (on)
            static_cast<VmSceneScanState*>(state)->m_lightOn = 1;
    } else if (state->m_mode == VmTraversalState::MODE_BUILD) {
        EnsurePlainData(node);
        if (!state->TakeInstance())
            return;
        VmInstance* instance;
        if (type == QV_DIRECTIONAL_LIGHT)
            instance = new VmDirectionalLightInstance;
        else if (type == QV_POINT_LIGHT)
            instance = new VmPointLightInstance;
        else
            instance = new VmSpotLightInstance;
        instance->Init(node, state);
    }
}

void TraverseCamera(QvNode* node, VmTraversalState* state, int type)
{
    state->Push(QvTraversalState::CAMERA, node,
                type == QV_ORTHOGRAPHIC_CAMERA ? QvStateElement::ORTHOGRAPHIC_CAMERA : QvStateElement::PERSPECTIVE_CAMERA);
    if (state->m_mode == VmTraversalState::MODE_BUILD && !node->getNodeData())
        node->setNodeData(new VmCameraData(node, state));
    if (state->m_mode == VmTraversalState::MODE_SCAN) {
        VmSceneScanState* scan = static_cast<VmSceneScanState*>(state);
        (type == QV_ORTHOGRAPHIC_CAMERA ? scan->m_lastOrthographic : scan->m_lastPerspective) = node;
    }
    QvNode::queryPrologue(node, state);
}

// ---- transformations ----

VmMatrix4 NodeMatrix(QvNode* node, int type)
{
    switch (type) {
    case QV_MATRIX_TRANSFORM:
        return VmNodeMatrix(*static_cast<QvMatrixTransform*>(node));
    case QV_ROTATION:
        return VmNodeMatrix(*static_cast<QvRotation*>(node));
    case QV_SCALE:
        return VmNodeMatrix(*static_cast<QvScale*>(node));
    case QV_TRANSFORM:
        return VmNodeMatrix(*static_cast<QvTransform*>(node));
    default:
        return VmNodeMatrix(*static_cast<QvTranslation*>(node));
    }
}

int32_t TransformKind(int type)
{
    switch (type) {
    case QV_MATRIX_TRANSFORM:
        return QvStateElement::MATRIX_TRANSFORM;
    case QV_ROTATION:
        return QvStateElement::ROTATION;
    case QV_SCALE:
        return QvStateElement::SCALE;
    case QV_TRANSFORM:
        return QvStateElement::TRANSFORM;
    default:
        return QvStateElement::TRANSLATION;
    }
}

void TraverseTransform(QvNode* node, VmTraversalState* state, int type)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    VmTransformElement* element = new VmTransformElement;
    element->node = node;
    element->kind = TransformKind(type);
    if (state->m_mode == VmTraversalState::MODE_BUILD) {
        VmMatrix4 matrix = NodeMatrix(node, type);
        if (VmRenderContext* context = state->GetContext())
            context->MultMatrix(matrix);
        if (EnsureData<VmTransformData>(node) && state->TakeInstance()) {
            // Owned by the node's data. Init reads the transformation in
            // force before this node (the element below) and the new
            // matrix-stack top, so the element goes on afterwards.
            VmTransformInstance* instance = new VmTransformInstance;
            instance->Init(node, state);
            instance->SetMatrix(matrix);
            element->m_instance = instance;
        }
    }
    state->addStackElement(QvTraversalState::TRANSFORMATION, element);
}

// ---- shapes ----

VmShape* MakeShape(int type)
{
    switch (type) {
    case QV_CONE:
        return VmNewConeShape();
    case QV_CUBE:
        return VmNewCubeShape();
    case QV_CYLINDER:
        return VmNewCylinderShape();
    case QV_INDEXED_FACE_SET:
        return VmNewFaceSetShape();
    case QV_INDEXED_LINE_SET:
        return VmNewLineSetShape();
    case QV_POINT_SET:
        return VmNewPointSetShape();
    case QV_SPHERE:
        return VmNewSphereShape();
    default:
        return VmNewAsciiTextShape();
    }
}

void TraverseShape(QvNode* node, VmTraversalState* state, int type)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    if (state->m_mode != VmTraversalState::MODE_BUILD)
        return;
    if (!node->getNodeData()) {
        if (type == QV_INDEXED_FACE_SET)
            node->setNodeData(new VmFaceSetData(static_cast<QvIndexedFaceSet*>(node), state));
        else if (type == QV_SPHERE)
            node->setNodeData(new VmSphereData(node));
        else
            node->setNodeData(new VmNodeData(node));
    }
    if (!state->TakeInstance())
        return;
    if (VmShape* shape = MakeShape(type))
        shape->Init(node, state);
}

// ---- Info ----

bool SameWord(const QvText& text, const char* word) { return strcasecmp(text.getString(), word) == 0; }

float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void ApplyHint(QvInfo* node, VmSceneScanState* scan)
{
    const QvText& value = node->string.value;
    if (IsNamed(node, "BackgroundColor")) {
        float r, g, b;
        if (std::sscanf(value.getString(), "%f %f %f", &r, &g, &b) == 3)
            scan->m_backgroundColor = rl_create_color_rgba(Clamp01(r), Clamp01(g), Clamp01(b), 1.0f);
    } else if (IsNamed(node, "Viewer")) {
        if (SameWord(value, "walk"))
            scan->m_viewerHint = 0;
        else if (SameWord(value, "fly"))
            scan->m_viewerHint = 1;
    } else if (IsNamed(node, "CollisionDetection")) {
        scan->m_collisionHint = SameWord(value, "true") ? 2 : 0;
    }
}

void TraverseInfo(QvInfo* node, VmTraversalState* state)
{
    if (state->m_mode == VmTraversalState::MODE_QUERY) {
        QvNode::queryPrologue(node, state);
        return;
    }
    VmInfoData* data = EnsureData<VmInfoData>(node);
    if (IsNamed(node, "Shading")) {
        state->Push(QvTraversalState::SHADING_HINT, node);
        if (data) {
            const QvText& value = node->string.value;
            if (SameWord(value, "flat"))
                data->m_shading = VmInfoData::SHADING_FLAT;
            else if (SameWord(value, "none"))
                data->m_shading = VmInfoData::SHADING_NONE;
            else if (SameWord(value, "smooth"))
                data->m_shading = VmInfoData::SHADING_SMOOTH;
            else
                data->m_shading = VmInfoData::SHADING_OTHER;
        }
    }
    if (state->m_mode == VmTraversalState::MODE_SCAN)
        ApplyHint(node, static_cast<VmSceneScanState*>(state));
}

// Whether a node class holds children (the group-like classes, and unknown
// nodes, which keep what they read).
bool HoldsChildren(int type)
{
    switch (type) {
    case QV_GROUP:
    case QV_SEPARATOR:
    case QV_TRANSFORM_SEPARATOR:
    case QV_SWITCH:
    case QV_LOD:
    case QV_WWW_ANCHOR:
    case QV_WWW_INLINE:
    case QV_UNKNOWN_NODE:
        return true;
    default:
        return false;
    }
}

}  // namespace

void VmTraversalState::traverseNode(QvNode* node)
{
    int type = VmNodeType(node);
    // The release pass only lets go of children: what a leaf would do in it
    // (push its elements, make per-node data) is undone before anything can
    // see it, so leaves are passed over, which makes releasing a large
    // world cheaper.
    if (m_mode == MODE_RELEASE && !HoldsChildren(type))
        return;
    switch (type) {
    case QV_GROUP:
    case QV_SEPARATOR:
    case QV_TRANSFORM_SEPARATOR:
    case QV_SWITCH:
    case QV_LOD:
    case QV_WWW_ANCHOR:
    case QV_WWW_INLINE:
        TraverseGroup(static_cast<QvGroup*>(node), this, type);
        break;
    case QV_COORDINATE3:
        TraverseProperty(node, this, COORDINATES);
        break;
    case QV_MATERIAL_BINDING:
        TraverseProperty(node, this, MATERIAL_BINDING);
        break;
    case QV_MATERIAL:
        TraverseProperty(node, this, MATERIAL);
        break;
    case QV_NORMAL_BINDING:
        TraverseProperty(node, this, NORMAL_BINDING);
        break;
    case QV_NORMAL:
        TraverseProperty(node, this, NORMALS);
        break;
    case QV_SHAPE_HINTS:
        TraverseProperty(node, this, SHAPE_HINTS);
        break;
    case QV_TEXTURE_COORDINATE2:
        TraverseProperty(node, this, TEXTURE_COORDINATES);
        break;
    case QV_FONT_STYLE:
        TraverseProperty(node, this, FONT_STYLE);
        break;
    case QV_TEXTURE2:
        TraverseTexture(static_cast<QvTexture2*>(node), this);
        break;
    case QV_TEXTURE2_TRANSFORM:
        TraverseTexTransform(static_cast<QvTexture2Transform*>(node), this);
        break;
    case QV_DIRECTIONAL_LIGHT:
    case QV_POINT_LIGHT:
    case QV_SPOT_LIGHT:
        TraverseLight(node, this, type);
        break;
    case QV_ORTHOGRAPHIC_CAMERA:
    case QV_PERSPECTIVE_CAMERA:
        TraverseCamera(node, this, type);
        break;
    case QV_MATRIX_TRANSFORM:
    case QV_ROTATION:
    case QV_SCALE:
    case QV_TRANSFORM:
    case QV_TRANSLATION:
        TraverseTransform(node, this, type);
        break;
    case QV_ASCII_TEXT:
    case QV_CONE:
    case QV_CUBE:
    case QV_CYLINDER:
    case QV_INDEXED_FACE_SET:
    case QV_INDEXED_LINE_SET:
    case QV_POINT_SET:
    case QV_SPHERE:
        TraverseShape(node, this, type);
        break;
    case QV_INFO:
        TraverseInfo(static_cast<QvInfo*>(node), this);
        break;
    case QV_UNKNOWN_NODE:
        // Nothing in any pass; but a released tree must let go of what an
        // unknown node holds.
        if (m_mode == MODE_RELEASE)
            ReleaseGroup(static_cast<QvGroup*>(node), static_cast<VmReleaseState*>(this));
        break;
    default:  // BaseColor
        break;
    }
}
