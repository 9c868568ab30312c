#include "scene/VmInlineRequest.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "scene/VmNodeDataKinds.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"
#include "vrml/QvReader.h"
#include "vrml/VmMappedFileSource.h"

namespace {

// The MIME code of "x-world/x-vrml".
constexpr int32_t kMimeVrml = 6;

// Depth of the inline world whose fetch pass runs now; user-interface thread only.
int g_fetchDepth = 0;

// Sets the fetch depth for one pass and puts the old one back, also when
// the pass ends early.
class FetchDepth {
public:
    explicit FetchDepth(int depth) : m_saved(g_fetchDepth) { g_fetchDepth = depth; }
    ~FetchDepth() { g_fetchDepth = m_saved; }
    FetchDepth(const FetchDepth&) = delete;
    FetchDepth& operator=(const FetchDepth&) = delete;

private:
    int m_saved;
};

// Shows an arrived world under one more node naming it: the node's child
// list holds a reference (the first node takes the reader's own), and the
// world is built under every use of the node.
void ShowUnder(VmRenderHost* view, QvWWWInline* node, QvNode* root, bool addReference)
{
    if (addReference)
        root->addReference();
    node->getChildList()->append(root);
    if (VmInlineData* data = dynamic_cast<VmInlineData*>(node->getNodeData()))
        data->BuildArrivedWorld(view, root);
}

}  // namespace

VmInlineRequest::VmInlineRequest(VmRenderHost* view, QvWWWInline* node, int depth, std::string key)
    : VmUrlRequest(view, KIND_INLINE, node->name.value.getString(), node), m_depth(depth), m_key(std::move(key))
{
    m_sceneGeneration = view->m_sceneGeneration;
}

int VmInlineRequest::CurrentFetchDepth() { return g_fetchDepth; }

void VmRequestInline(QvWWWInline* node, VmFetchState* state)
{
    int depth = g_fetchDepth + 1;
    VmRenderHost* view = state->m_view;
    if (depth > VmInlineRequest::kMaxDepth || !view)
        return;
    VmWorldBudget& budget = view->m_worldBudget;
    std::string key = VmWorldBudget::InlineKey(state->m_baseUrl, node->name.value.getString(), depth);
    if (VmWorldBudget::Share* share = budget.FindInline(key)) {
        // Asked for already at this depth: this node shares that world.
        if (share->root) {
            ShowUnder(view, node, share->root, true);
            view->m_renderContext.MarkDirty();
        } else if (!share->failed && std::find(share->waiting.begin(), share->waiting.end(), node) == share->waiting.end()) {
            share->waiting.push_back(node);
        }
        return;
    }
    VmWorldBudget::Share* share = budget.AddInline(view, key);
    if (!share)
        return;  // the world has asked for as many as it may
    share->waiting.push_back(node);
    VmInlineRequest* request = new VmInlineRequest(view, node, depth, key);
    // OpenURL takes the request over, also when it asks for nothing.
    view->OpenURL(request->m_url, request, state->m_baseUrl);
}

void VmInlineRequest::OnRefused()
{
    if (VmWorldBudget::Share* share = m_key.empty() ? nullptr : m_view->m_worldBudget.FindInline(m_key)) {
        share->failed = true;
        share->waiting.clear();
        // Other names of the file refused share the refusal.
        if (!m_delivered.empty())
            m_view->m_worldBudget.AddInlineFile(m_depth, m_deliveredId, share);
    }
}

bool VmInlineRequest::ShowReadFile(const char* deliveredPath)
{
    VmWorldBudget& budget = m_view->m_worldBudget;
    VmWorldBudget::Share* share = m_key.empty() ? nullptr : budget.FindInline(m_key);
    if (!share)
        return false;
    const VmWorldBudget::FileId file = VmWorldBudget::IdOfFile(deliveredPath);
    VmWorldBudget::Share* read = budget.FindInlineFile(m_depth, file);
    if (!read || read == share) {
        m_delivered = deliveredPath ? deliveredPath : "";
        m_deliveredId = file;
        return false;
    }
    std::vector<QvWWWInline*> nodes;
    nodes.swap(share->waiting);
    share->root = read->root;
    share->failed = read->failed || !read->root;
    if (share->root) {
        m_view->InitDevice();
        for (QvWWWInline* node : nodes)
            ShowUnder(m_view, node, share->root, true);
        m_view->m_renderContext.MarkDirty();
        if (HWND window = m_view->GetHostWindow())
            InvalidateRect(window, nullptr, FALSE);
    }
    return true;
}

int VmInlineRequest::OnFile(const char* path, const char* url)
{
    m_view->InitDevice();
    VmWorldBudget::Share* share = m_key.empty() ? nullptr : m_view->m_worldBudget.FindInline(m_key);
    std::vector<QvWWWInline*> nodes;
    if (share)
        nodes.swap(share->waiting);
    else
        nodes.push_back(static_cast<QvWWWInline*>(m_node));
    if (share)
        share->failed = true;  // until the world is read
    if (m_mimeType != kMimeVrml)
        return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    VmWorldBudget& budget = m_view->m_worldBudget;
    // What names this file at this depth from now on: the file read, as
    // its handle says, when it is the delivered one; else the delivered
    // (compressed) file, when it is still what it was before unpacking.
    if (share) {
        VmWorldBudget::FileId read;
        if (!m_delivered.empty() && m_delivered == path)
            read = VmWorldBudget::IdOfHandle(file);
        else if (!m_delivered.empty() && VmWorldBudget::IdOfFile(m_delivered.c_str()) == m_deliveredId)
            read = m_deliveredId;
        budget.AddInlineFile(m_depth, read, share);
    }
    const int64_t nodeAllowance = budget.NodeAllowance();
    const int64_t valueAllowance = budget.ValueAllowance();
    if (nodeAllowance <= 0 || valueAllowance <= 0) {
        CloseHandle(file);
        budget.Reached(m_view, nodeAllowance <= 0 ? VmWorldBudget::LIMIT_NODES : VmWorldBudget::LIMIT_VALUES);
        return 0;
    }
    int result = 0;
    try {
        QvNode::initNameDictionary();
        VmMappedFileSource source;
        // The world and its inlines read so many nodes at most, all together.
        source.nodeLimit = std::min(QvSource::kMaxNodes, nodeAllowance);
        source.valueLimit = std::min(QvSource::kMaxValueBytes, valueAllowance);
        // Read on this thread: a close asked for meanwhile ends the read.
        source.setCloseQuestion([](void* view) { return static_cast<VmRenderHost*>(view)->m_renderContext.CloseRequestedNow(); },
                                m_view);
        source.Map(file);
        QvNode* root = nullptr;
        // A world too large for memory is refused by the reader, with its
        // read error; so is a file cut short while it is read.
        bool ok = QvReadScene(&source, root) && !source.hasReadError() && !source.isCancelled();
        budget.AddNodes(std::min(source.nodesRead, source.nodeLimit));
        if (source.nodesRead > source.nodeLimit && source.nodeLimit < QvSource::kMaxNodes)
            budget.Reached(m_view, VmWorldBudget::LIMIT_NODES);
        // An inline whose values do not fit is not shown at all (what it
        // read is released); one that is shown holds its values.
        if (source.valueBoundReached)
            budget.Reached(m_view, VmWorldBudget::LIMIT_VALUES);
        else if (ok && root)
            budget.AddValueBytes(source.valueBytes);
        if (ok && root) {
            if (share) {
                share->failed = false;
                share->root = root;
            }
            for (size_t i = 0; i < nodes.size(); ++i)
                ShowUnder(m_view, nodes[i], root, i > 0);
            FetchDepth depth(m_depth);
            VmFetchState fetch(m_view, url);
            root->traverse(&fetch);
            m_view->m_renderContext.MarkDirty();
            if (HWND window = m_view->GetHostWindow())
                InvalidateRect(window, nullptr, FALSE);
            result = 1;
        } else if (root) {
            VmReleaseTree(m_view, root);
        }
    } catch (const std::bad_alloc&) {
        // Building it ran out of memory: what was made of it stays in the
        // world (and goes with it); the rest is not shown.
        m_view->m_renderContext.MarkDirty();
        m_view->m_worldBudget.Reached(m_view, VmWorldBudget::LIMIT_MEMORY);
    }
    CloseHandle(file);
    return result;
}
