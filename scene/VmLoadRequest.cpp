#include "scene/VmLoadRequest.h"

#include <algorithm>

#include "foundation/VmTempFile.h"

#include "scene/VmRenderHost.h"
#include "vrml/QvNode.h"
#include "vrml/QvReader.h"

VmLoadRequest::VmLoadRequest(VmRenderHost* view, const char* url, const char* path)
    : m_view(view), m_url(url ? url : ""), m_path(path ? path : "")
{
}

VmLoadRequest::Temporary::~Temporary()
{
    if (!path.IsEmpty())
        VmDeleteFileNow(path);
}

VmLoadRequest::~VmLoadRequest()
{
    // Nobody deletes a request under its own load thread.
    WaitForParse();
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

void VmLoadRequest::Cancel()
{
    m_cancelled = 1;
    m_source.cancel();
}

void VmLoadRequest::WaitForParse()
{
    if (!m_thread)
        return;
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
}

void VmLoadRequest::Parse()
{
    QvNode* root = nullptr;
    bool ok = QvReadScene(&m_source, root);
    m_root = root;
    // A file cut short while it was read gave a read error; what was read
    // of it is not the world. A world of only its header reads well and
    // gives no root: it is a world with nothing in it.
    m_parseOk = (ok && !m_source.hasReadError()) ? 1 : 0;
}

int VmLoadRequest::Start(int32_t mode)
{
    m_mode = mode;
    m_file = CreateFileA(m_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return 0;
    QvNode::initNameDictionary();
    // The world's values may hold what its budget allows (a host may lower
    // the bound; the world's inlines share what is left of it).
    if (m_view)
        m_source.valueLimit = std::min(QvSource::kMaxValueBytes, m_view->m_worldBudget.GetBounds().values);
    m_source.Map(m_file);
    m_state = STATE_PARSING;
    // What the parse reports to, fixed before any thread runs.
    m_window = m_view ? m_view->GetHostWindow() : nullptr;
    m_event = m_view ? m_view->m_loadDoneEvent : nullptr;
    if (m_view && m_view->m_renderContext.m_threads && m_source.getSize() >= kThreadedSize) {
        m_source.setErrorWindow(m_window);
        DWORD id = 0;
        m_thread = CreateThread(nullptr, 0, ParseThreadProc, this, 0, &id);
        if (m_thread)
            return 1;
        // No thread to be had: parse here, reporting errors as such a
        // parse does.
        m_source.setErrorWindow(nullptr);
    }
    Parse();
    m_state = STATE_POSTED;
    PostMessageA(m_window, WM_VM_SCENE_LOADED, 0, reinterpret_cast<LPARAM>(this));
    if (m_event)
        SetEvent(m_event);
    return 1;
}

DWORD WINAPI VmLoadRequest::ParseThreadProc(LPVOID parameter)
{
    VmLoadRequest* request = static_cast<VmLoadRequest*>(parameter);
    request->Parse();
    HWND window = request->m_window;
    HANDLE event = request->m_event;
    bool cancelled = request->m_cancelled != 0;
    // Publishing the state hands the request over: it is not touched again.
    if (cancelled) {
        request->m_state = STATE_CANCELLED;
    } else {
        request->m_state = STATE_POSTED;
        PostMessageA(window, WM_VM_SCENE_LOADED, 0, reinterpret_cast<LPARAM>(request));
    }
    if (event)
        SetEvent(event);
    return 0;
}
