#include "scene/VmAction.h"

#include <afxwin.h>
#include <windows.h>

#include <new>

#include "scene/VmInstance.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"

namespace {

// Without threads at most this many messages are dispatched per shape.
constexpr int kMaxMessagesPerYield = 100;
// Progress is posted at most once a second during a pass.
constexpr DWORD kPostInterval = 1000;

}  // namespace

int VmAction::Apply()
{
    m_alternate = 0;
    // A root that is no group (a world of a single shape) is visited as a
    // child; groups set their own phases.
    m_phase = PHASE_CHILD;
    return m_root ? m_root->Accept(this) : 0;
}

int VmAction::ApplyAlternate()
{
    m_alternate = 1;
    m_phase = PHASE_CHILD;
    int result = m_root ? m_root->Accept(this) : 0;
    m_alternate = 0;
    return result;
}

int VmAction::Visit(VmInstance*) { return 1; }

int VmAction::Yield()
{
    if (m_abandoned || !m_context->m_runFlag)
        return 0;
    if (m_context->IsClosing()) {
        m_context->NoteStoppedForClose(VmRenderContext::STOPPED_BUILD);
        return 0;
    }
    if (m_context->m_threads) {
        m_context->StepAsideForFrame();
        m_context->Lock();
        // StopJobs may have begun while this thread waited for the lock.
        if (!m_context->m_runFlag) {
            m_context->Unlock();
            return 0;
        }
        return 1;
    }
    int dispatched = 0;
    while (dispatched < kMaxMessagesPerYield) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            break;
        // A finished world load ends the pass; its message stays queued.
        if (msg.message == WM_VM_SCENE_LOADED)
            return 0;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        ++dispatched;
        if (CWinApp* app = AfxGetApp())
            app->OnIdle(-1);
        // What was dispatched may have stopped the work, reset the context
        // or destroyed the view: this pass then touches nothing more.
        if (m_abandoned)
            return 0;
        if (!m_context->m_runFlag)
            break;
    }
    return m_context->m_runFlag ? 1 : 0;
}

void VmAction::Tick()
{
    ++m_count;
    ++m_context->m_progressCount;
    if (!m_context->m_threads) {
        m_context->m_dirty = 1;
        return;
    }
    DWORD now = GetTickCount();
    if (DWORD(now - m_lastPost) > kPostInterval) {
        m_context->m_dirty = 1;
        m_lastPost = now;
        if (m_context->m_view)
            m_context->m_view->PostProgress(VM_PROGRESS_COMPUTING);
    }
}

int VmBuildAction::RunPass(bool alternate)
{
    m_count = 0;
    m_lastPost = GetTickCount();
    VmRenderHost* view = m_context->m_view;
    bool threads = m_context->m_threads != 0;
    if (view && m_postStartAndEnd)
        view->PostProgress(VM_PROGRESS_COMPUTING);
    int result = alternate ? VmAction::ApplyAlternate() : VmAction::Apply();
    // Without threads an abandoned pass may have outlived the view.
    if (m_abandoned && !threads)
        return 0;
    if (view && m_postStartAndEnd)
        view->PostProgress(VM_PROGRESS_COMPLETE);
    return result;
}

int VmBuildAction::Run() { return RunPass(false); }

int VmBuildAction::ApplyAlternate() { return RunPass(true); }

int VmBuildAction::Visit(VmInstance* instance)
{
    if (m_phase == PHASE_BEFORE)
        return 1;
    try {
        return instance->Build(m_context, this);
    } catch (const std::bad_alloc&) {
        // The world's meshes do not fit in memory: the pass ends here, and
        // the view hears of it (it refuses the world).
        m_context->OnOutOfMemory();
        return 0;
    }
}
