// VmCloseRequest: whether the window that holds a view has been asked to
// close, as long work of the view asks it between its steps (the passes over
// a world, the builds, the files that arrive for it), so that a close is
// answered at once. Asking has no side effects: IsWanted reads a flag (any
// thread); the user-interface thread sets the flag from what its queue holds
// (the view's IsCloseRequested, which runs no message). The flag follows the
// queue: a request that was answered without the window going (a browser
// that asked first and was told no) clears it again, and the view lives on.
#pragma once

#include <atomic>
#include <cstdint>

class VmRenderHost;

class VmCloseRequest {
public:
    // The flag as last seen (any thread).
    bool IsWanted() const { return m_wanted.load(std::memory_order_relaxed); }
    // For the steps of long work (user-interface thread): the queue is
    // looked at every kStepsPerLook steps, the flag read at the others.
    bool Poll(VmRenderHost* view);
    // Looks at the queue now (user-interface thread). True when a close is
    // wanted.
    bool Look(VmRenderHost* view);

private:
    // A look at the queue costs about as much as a few node visits.
    static constexpr uint32_t kStepsPerLook = 256;
    std::atomic<bool> m_wanted{false};
    uint32_t m_steps = 0;  // user-interface thread
};
