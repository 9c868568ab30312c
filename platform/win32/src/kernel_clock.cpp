// The process clock: real monotonic time, or a manual clock for tests.
#include "kernel_object.h"

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace palix::kernel {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualNow{0};

// Milliseconds from the monotonic clock, so changes to the wall clock do not move it. Example: 5 s
// and 250000000 ns give 5250.
uint64_t RealNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

struct Listener {
  DWORD cookie;
  PALIX_CLOCK_LISTENER fn;
  void* context;
};

struct Listeners {
  // Held while listeners run, so removal waits for a running call to end.
  std::recursive_mutex mutex;
  std::vector<Listener> list;
  // Starts at 1 because PalixAddClockListener returns 0 for a null listener.
  DWORD nextCookie = 1;
};

// Allocated once and never freed, so the list stays usable while static objects are being
// destroyed at exit.
Listeners& TheListeners() {
  static Listeners* listeners = new Listeners;
  return *listeners;
}

}  // namespace

uint64_t ClockNow() { return g_manual.load() ? g_manualNow.load() : RealNow(); }

bool ClockIsManual() { return g_manual.load(); }

}  // namespace palix::kernel

using namespace palix::kernel;

// The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days. Callers should
// compare ticks by unsigned subtraction.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(ClockNow()); }

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock<std::mutex> lock(DispatchMutex());
  // The predicate is always false, so it never ends the wait before its time limit.
  WaitUntil(lock, dwMilliseconds, [] { return false; });
}

void PalixUseManualClock(void) {
  {
    std::lock_guard<std::mutex> guard(DispatchMutex());
    if (!g_manual.load()) {
      // The time is stored before the flag because ClockNow reads both without the mutex; in the
      // other order it could return a stale manual time. A repeated call keeps the manual time
      // already reached.
      g_manualNow.store(RealNow());
      g_manual.store(true);
    }
  }
  WakeWaiters();
}

void PalixUseRealClock(void) {
  {
    std::lock_guard<std::mutex> guard(DispatchMutex());
    g_manual.store(false);
  }
  WakeWaiters();
}

BOOL PalixIsManualClock(void) { return g_manual.load() ? TRUE : FALSE; }

BOOL PalixAdvanceClock(DWORD ms) {
  {
    std::lock_guard<std::mutex> guard(DispatchMutex());
    if (!g_manual.load()) return FALSE;
    g_manualNow.fetch_add(ms);
  }
  // DispatchMutex is released by now, so woken threads can take it and listeners do not run under
  // it.
  DispatchCondition().notify_all();
  Listeners& listeners = TheListeners();
  // The mutex is recursive because a listener that adds or removes listeners locks it again on the
  // same thread.
  std::lock_guard<std::recursive_mutex> guard(listeners.mutex);
  // A copy, so a listener may add or remove listeners while it runs.
  std::vector<Listener> calls = listeners.list;
  for (const Listener& l : calls) l.fn(l.context);
  return TRUE;
}

DWORD PalixAddClockListener(PALIX_CLOCK_LISTENER listener, void* context) {
  if (!listener) return 0;
  Listeners& listeners = TheListeners();
  std::lock_guard<std::recursive_mutex> guard(listeners.mutex);
  DWORD cookie = listeners.nextCookie++;
  listeners.list.push_back({cookie, listener, context});
  return cookie;
}

// An unknown cookie is ignored. Called from another thread, this blocks until a running
// PalixAdvanceClock has finished with its listeners.
void PalixRemoveClockListener(DWORD cookie) {
  Listeners& listeners = TheListeners();
  std::lock_guard<std::recursive_mutex> guard(listeners.mutex);
  for (auto it = listeners.list.begin(); it != listeners.list.end(); ++it) {
    if (it->cookie == cookie) {
      listeners.list.erase(it);
      return;
    }
  }
}
