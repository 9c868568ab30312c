#include "scene/VmInlineRequest.h"

#include <windows.h>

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

}  // namespace

VmInlineRequest::VmInlineRequest(VmRenderHost* view, QvWWWInline* node, int depth)
    : VmUrlRequest(view, KIND_INLINE, node->name.value.getString(), node), m_depth(depth)
{
    m_sceneGeneration = view->m_sceneGeneration;
}

int VmInlineRequest::CurrentFetchDepth() { return g_fetchDepth; }

void VmRequestInline(QvWWWInline* node, VmFetchState* state)
{
    int depth = g_fetchDepth + 1;
    if (depth > VmInlineRequest::kMaxDepth || !state->m_view)
        return;
    VmInlineRequest* request = new VmInlineRequest(state->m_view, node, depth);
    // OpenURL takes the request over, also when it asks for nothing.
    state->m_view->OpenURL(request->m_url, request, state->m_baseUrl);
}

int VmInlineRequest::OnFile(const char* path, const char* url)
{
    m_view->InitDevice();
    if (m_mimeType != kMimeVrml)
        return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int result = 0;
    {
        QvNode::initNameDictionary();
        VmMappedFileSource source;
        source.Map(file);
        QvNode* root = nullptr;
        bool ok = QvReadScene(&source, root) && !source.hasReadError();
        QvWWWInline* node = static_cast<QvWWWInline*>(m_node);
        if (ok && root) {
            // The child list holds the reader's reference.
            node->getChildList()->append(root);
            if (VmInlineData* data = static_cast<VmInlineData*>(node->getNodeData()))
                data->BuildArrivedWorld(m_view, root);
            int saved = g_fetchDepth;
            g_fetchDepth = m_depth;
            VmFetchState fetch(m_view, url);
            root->traverse(&fetch);
            g_fetchDepth = saved;
            m_view->m_renderContext.MarkDirty();
            if (HWND window = m_view->GetHostWindow())
                InvalidateRect(window, nullptr, FALSE);
            result = 1;
        } else if (root) {
            VmReleaseTree(m_view, root);
        }
    }
    CloseHandle(file);
    return result;
}
