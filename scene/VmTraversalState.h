// VmTraversalState: the reader's traversal state plus the view whose scene
// is walked and the mode of the pass. One state serves one pass over one
// root and is destroyed after it:
//   3 scan (VmSceneScanState): scene hints and whether a light is on
//   4 fetch (VmFetchState): a request for every texture and inline world
//   5 release (VmReleaseState): parents give up their children's references
//   7 query (VmFindState): the last node of a class (VmNodeQuery)
//   8 build (VmBuildState): per-node data, render instances, engine frames
// What each node class does in each pass is its traverseNode case.
#pragma once

#include <afx.h>

#include <cstdint>

#include "rl.h"
#include "vrml/QvReader.h"
#include "vrml/QvTraversalState.h"

class QvNode;
class VmBuildState;
class VmNodeQuery;
class VmInstance;
class VmRenderContext;
class VmRenderHost;
class VmTransformInstance;

class VmTraversalState : public QvTraversalState {
public:
    enum Mode : int32_t {
        MODE_SCAN = 3,
        MODE_FETCH = 4,
        MODE_RELEASE = 5,
        MODE_QUERY = 7,
        MODE_BUILD = 8,
    };

    VmTraversalState(VmRenderHost* view, int32_t mode) : m_view(view), m_mode(mode) {}
    // Pops once more at depth 0, which removes every element left.
    ~VmTraversalState() override;

    void popStackElement(int stack) override { QvTraversalState::popStackElement(stack); }
    // The node class's part of this pass.
    void traverseNode(QvNode* node) override;

    VmRenderContext* GetContext() const;
    // The state as the build pass's, or null: what a dynamic cast to
    // VmBuildState gives, without searching the class hierarchy (every
    // instance made asks it).
    VmBuildState* AsBuildState();
    // The node on top of a stack, or null.
    QvNode* GetTop(int stack) const { return tops[stack] ? tops[stack]->node : nullptr; }
    // Adds an element for node of the given kind to a stack.
    void Push(int stack, QvNode* node, int32_t kind = 0);

    // One more child visit in this pass: false once the pass has made as
    // many as a pass may (VmWorldBudget::kMaxVisits), so that a DEF/USE tree
    // of many more paths than nodes is walked in bounded time. The release
    // pass visits each node once and is never cut.
    bool TakeVisit();
    // One more render instance of the view's world (build pass).
    bool TakeInstance();
    // One level deeper, into a group's children: false past
    // VmWorldBudget::kMaxDepth (the build pass says so), so that no pass
    // recurses deeper than that, however DEF/USE chains the nodes.
    bool EnterLevel();
    void LeaveLevel() { --m_nesting; }

    VmRenderHost* m_view;
    int32_t m_mode;
    int64_t m_visits = 0;
    // The levels entered, counted from the world's root: a build below an
    // instance starts at the instance's depth, so that inline worlds add
    // to the depth of the world that names them.
    int32_t m_nesting = 0;

protected:
    // Set by VmBuildState, for AsBuildState.
    bool m_isBuildState = false;
};

// The element of a transformation node on stack 11, with the transform
// instance made for the node in the build pass (null in the other passes).
class VmTransformElement : public QvStateElement {
public:
    VmTransformInstance* m_instance = nullptr;
};

class VmSceneScanState : public VmTraversalState {
public:
    explicit VmSceneScanState(VmRenderHost* view) : VmTraversalState(view, MODE_SCAN) {}

    // The camera the world starts from: the last PerspectiveCamera the
    // pass meets, else the last OrthographicCamera, else null. The scan
    // visits the same nodes in the same order as the query pass (a
    // Switch's whichChild, a LOD's first child), so this is what the two
    // camera queries would find, without walking the world twice more.
    QvNode* GetWorldCamera() const { return m_lastPerspective ? m_lastPerspective : m_lastOrthographic; }

    RLColor m_backgroundColor = 0xFF000000;
    int32_t m_lightOn = 0;
    int32_t m_viewerHint = -1;     // 0 walk, 1 fly
    int32_t m_collisionHint = -1;  // 0 off, 2 on
    QvNode* m_lastPerspective = nullptr;   // not owned
    QvNode* m_lastOrthographic = nullptr;  // not owned
};

class VmFetchState : public VmTraversalState {
public:
    VmFetchState(VmRenderHost* view, const char* baseUrl) : VmTraversalState(view, MODE_FETCH), m_baseUrl(baseUrl) {}

    CString m_baseUrl;  // what relative texture and inline names resolve against
};

class VmReleaseState : public VmTraversalState {
public:
    explicit VmReleaseState(VmRenderHost* view) : VmTraversalState(view, MODE_RELEASE) {}

    // The children whose references the groups met so far give up, each
    // visited and released in its turn (VmReleaseTree), rather than by
    // recursion: a tree may be a million levels deep.
    QvReleaseList m_pending;
};

class VmFindState : public VmTraversalState {
public:
    VmFindState(VmRenderHost* view, VmNodeQuery* query) : VmTraversalState(view, MODE_QUERY), m_query(query) {}

    VmNodeQuery* m_query;
};

class VmBuildState : public VmTraversalState {
public:
    // Starts at the depth of the parent instance (its ancestors and itself).
    explicit VmBuildState(VmRenderHost* view, VmInstance* parent = nullptr);

    // The instance of the pass's root node: the group-like root's (left in
    // m_parent), or the one instance a root of another kind made (a world
    // of a single shape).
    VmInstance* GetRootInstance() const { return m_parent ? m_parent : m_topInstance; }

    // What instances made now become children of. After a pass begun with
    // none, the instance of a group-like root (null for any other root).
    VmInstance* m_parent;
    // The first instance made without a parent.
    VmInstance* m_topInstance = nullptr;
};

inline VmBuildState* VmTraversalState::AsBuildState()
{
    return m_isBuildState ? static_cast<VmBuildState*>(this) : nullptr;
}

// A request to find the last node of a class in a scene, in the order the
// query pass walks it (a Switch's whichChild, a LOD's first child only).
class VmNodeQuery {
public:
    // The longest VRML text kept of the found node.
    static constexpr int kMaxText = 64000;

    VmNodeQuery(VmRenderHost* view, const char* className) : m_className(className), m_view(view) {}
    virtual ~VmNodeQuery() = default;

    // Empties the result, then walks the root (0 for a null root).
    int Run(QvNode* root);

    CString m_className;   // as getNodeType gives it, e.g. "QvPerspectiveCamera"
    QvNode* m_found = nullptr;  // not owned
    CString m_foundText;   // the found node's VRML text, at most kMaxText characters
    VmRenderHost* m_view;
};

// The node's type code (getNodeType without the class name).
int VmNodeType(const QvNode* node);

// The fetch pass's request for the world of a WWWInline node (defined
// with the inline requests).
class QvWWWInline;
void VmRequestInline(QvWWWInline* node, VmFetchState* state);

// Walks a root in the release pass, then deletes it.
void VmReleaseTree(VmRenderHost* view, QvNode* root);
