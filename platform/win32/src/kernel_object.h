// Kernel objects behind HANDLEs, and the one lock every wait sleeps on.
//
// Internal to libwin32: files, mappings, events and threads are Objects held
// by shared pointer in one handle table, so a handle closed on one thread while
// another thread still uses its object leaves the object alive until that use
// ends. A handle value is (generation << 22 | slot) << 2: never 0, never
// INVALID_HANDLE_VALUE, below 2^31, and a stale handle of a reused slot is
// refused.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace palix::kernel {

class Object {
 public:
  virtual ~Object() = default;
};

// An object a thread can wait for. IsSignalled and Consume are called with the
// dispatch lock held; whoever changes what IsSignalled answers does so under
// that lock and then calls WakeWaiters.
class Waitable : public Object {
 public:
  virtual bool IsSignalled() const = 0;
  // What a wait satisfied by this object does to it (an auto-reset event resets).
  virtual void Consume() {}
};

HANDLE InsertHandle(std::shared_ptr<Object> object);
std::shared_ptr<Object> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// The waitable object behind a handle, the calling thread's pseudo handle
// included; null when there is none.
std::shared_ptr<Waitable> ResolveWaitable(HANDLE handle);
// Drops the table's reference; false for a handle that is not open.
bool RemoveHandle(HANDLE handle);

std::mutex& DispatchMutex();
std::condition_variable& DispatchCondition();
// Wakes every sleeping wait so it looks at its objects and the clock again.
void WakeWaiters();

// The process clock in milliseconds, 64 bits wide (GetTickCount is its low 32 bits).
uint64_t ClockNow();
bool ClockIsManual();

// Blocks until ready() (called with the dispatch lock held) is true or the
// process clock reaches start + timeout; INFINITE waits without limit.
// Returns whether ready() became true. lock must hold DispatchMutex().
template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeout, Ready ready);

// Sets the calling thread's last error from an errno value; returns FALSE.
BOOL FailWithErrno(int err);
DWORD ErrnoToError(int err);

}  // namespace palix::kernel

#include <chrono>

namespace palix::kernel {

template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeout, Ready ready) {
  const uint64_t deadline = ClockNow() + timeout;
  auto& cond = DispatchCondition();
  for (;;) {
    if (ready()) return true;
    if (timeout == 0) return false;
    if (timeout == INFINITE || ClockIsManual()) {
      // The manual clock moves only in PalixAdvanceClock, which wakes us.
      cond.wait(lock);
    } else {
      uint64_t now = ClockNow();
      if (now >= deadline) return false;
      cond.wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
    if (timeout != INFINITE && ClockNow() >= deadline) return ready();
  }
}

}  // namespace palix::kernel
