#include "scene/VmCloseRequest.h"

#include "scene/VmRenderHost.h"

bool VmCloseRequest::Poll(VmRenderHost* view)
{
    // Once seen, the rest of the work stops at once: the queue is looked at
    // again when the user-interface thread is back between messages.
    if (IsWanted())
        return true;
    if (++m_steps % kStepsPerLook != 0)
        return false;
    return Look(view);
}

bool VmCloseRequest::Look(VmRenderHost* view)
{
    const bool wanted = view && view->IsCloseRequested();
    m_wanted.store(wanted, std::memory_order_relaxed);
    return wanted;
}
