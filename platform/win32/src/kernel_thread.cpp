// Threads over std::thread.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "kernel_object.h"

namespace palix::kernel {
namespace {

#define PSEUDO_CURRENT_THREAD ((HANDLE)(LONG_PTR)-2)

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

class ThreadObject;
// The record of the thread running, while it runs: a plain pointer, for the
// record is kept by the thread's own routine (Run). A thread-local object
// with a destructor would have to register that destructor with the C
// library as the thread starts, under the loader's lock, and so would wait
// for any library being loaded meanwhile.
thread_local ThreadObject* t_self = nullptr;
// The record of a thread the kernel did not start, made on first use and
// kept until that thread ends.
thread_local std::shared_ptr<ThreadObject> t_adopted;

class ThreadObject : public Waitable, public std::enable_shared_from_this<ThreadObject> {
 public:
  bool IsSignalled() const override { return ended; }

  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  DWORD id = 0;
  // Guarded by the dispatch lock:
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD suspendCount = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  pid_t hostId = 0;  // the kernel thread id once running
};

// Windows priorities as nice values. Lowering a thread's priority needs no
// privilege; raising it may be refused, which is fine for a best effort.
int NiceOf(int priority) {
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -10;
  return -5 * priority;
}

void ApplyPriority(pid_t hostId, int priority) {
  if (hostId) setpriority(PRIO_PROCESS, id_t(hostId), NiceOf(priority));
}

void Run(std::shared_ptr<ThreadObject> self) {
  t_threadId = self->id;
  t_self = self.get();
  pid_t hostId = pid_t(syscall(SYS_gettid));
  int priority;
  {
    std::unique_lock<std::mutex> lock(DispatchMutex());
    self->hostId = hostId;
    WaitUntil(lock, INFINITE, [&] { return self->suspendCount == 0; });
    priority = self->priority;
  }
  if (priority != THREAD_PRIORITY_NORMAL) ApplyPriority(hostId, priority);
  DWORD code = self->start(self->parameter);
  {
    std::lock_guard<std::mutex> guard(DispatchMutex());
    self->exitCode = code;
    self->ended = true;
    self->hostId = 0;
  }
  DispatchCondition().notify_all();
  t_self = nullptr;
}

// One thread made ahead of need and parked until CreateThread hands it its
// work. A world's parse thread is wanted just as the graphics driver loads
// for tens of milliseconds on a thread of its own; the C library sets up a
// new thread's thread-local blocks under the loader's lock, so one made at
// that moment waits for the driver's load (t_self adds no destructor to
// register besides), and reaches its work later than a parked one is
// handed it: measured on the generated
// 3 MB city, the first frame comes 30-50 ms sooner with the spare. Each
// spare runs a single routine and ends with it, as any other thread, so no
// thread-local state passes from one routine to the next.
//
// The spare that replaces one handed work is made by a thread of its own,
// the maker, never by the thread that asked for work to run: that one would
// wait for the driver's load itself (the main thread, which asks for a
// world's parse thread, would then handle the parsed world only once the
// driver had loaded).
struct Spares {
  std::mutex mutex;
  std::condition_variable wake;    // for parked threads: work has come
  std::condition_variable wanted;  // for the maker: a spare is wanted
  std::condition_variable parked;  // a spare has been made
  std::deque<std::shared_ptr<ThreadObject>> work;
  int idle = 0;      // parked threads not yet given work
  int starting = 0;  // threads being made
  bool maker = false;  // the maker runs
  bool want = false;   // the maker is asked for a spare
};

Spares* g_spares = nullptr;

void ForgetSparesInChild() { g_spares = new Spares; }  // a child process has none of its parent's threads

// Never destroyed: parked threads may still wait on it while the program exits.
Spares& TheSpares() {
  static Spares* spares = [] {
    g_spares = new Spares;
    pthread_atfork(nullptr, nullptr, ForgetSparesInChild);
    return g_spares;
  }();
  (void)spares;
  return *g_spares;
}

void ParkedThread(Spares* spares) {
  std::shared_ptr<ThreadObject> self;
  {
    std::unique_lock<std::mutex> lock(spares->mutex);
    spares->wake.wait(lock, [&] { return !spares->work.empty(); });
    self = std::move(spares->work.front());
    spares->work.pop_front();
  }
  Run(std::move(self));
}

bool HandToSpare(const std::shared_ptr<ThreadObject>& thread) {
  Spares& spares = TheSpares();
  std::lock_guard<std::mutex> lock(spares.mutex);
  if (spares.idle == 0) return false;
  --spares.idle;
  spares.work.push_back(thread);
  spares.wake.notify_one();
  return true;
}

// A detached thread running `routine` with the spares; false when none
// could be made.
bool StartWithSpares(void (*routine)(Spares*), Spares* spares) {
  try {
    std::thread(routine, spares).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Starts a spare with the lock let go meanwhile, counted as starting until
// it is parked; `alongside` runs in the same unlocked moment. True when the
// spare was made.
template <typename Alongside>
bool StartSpare(Spares* spares, std::unique_lock<std::mutex>& lock, Alongside alongside) {
  ++spares->starting;
  lock.unlock();
  alongside();
  const bool made = StartWithSpares(ParkedThread, spares);
  lock.lock();
  --spares->starting;
  if (made) {
    ++spares->idle;
    spares->parked.notify_all();
  }
  return made;
}

// Makes a spare each time one is wanted and none is parked or being made.
void SpareMaker(Spares* spares) {
  std::unique_lock<std::mutex> lock(spares->mutex);
  for (;;) {
    spares->wanted.wait(lock, [&] { return spares->want; });
    spares->want = false;
    if (spares->idle + spares->starting > 0) continue;
    StartSpare(spares, lock, [] {});
  }
}

void MakeSpare() {
  Spares& spares = TheSpares();
  std::unique_lock<std::mutex> lock(spares.mutex);
  if (!spares.maker) {
    // The first time a thread is asked for, its caller makes the maker and
    // the first spare itself: the program's first threads are made as its
    // window is, before any driver loads, and the spare is parked before
    // anything can load (a maker only just started could reach making it
    // when a load had begun, and the next thread would wait for that load).
    spares.maker = true;
    bool maker = false;
    const bool spare = StartSpare(&spares, lock, [&] { maker = StartWithSpares(SpareMaker, &spares); });
    if (!maker) spares.maker = false;
    if (spare || !maker) return;
  }
  if (spares.idle + spares.starting > 0) return;
  spares.want = true;
  spares.wanted.notify_one();
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  if (handle == PSEUDO_CURRENT_THREAD) {
    if (t_self) return t_self->shared_from_this();
    // A thread the kernel did not start (the main thread, a test's std::thread)
    // gets a record of its own on first use.
    if (!t_adopted) {
      t_adopted = std::make_shared<ThreadObject>();
      t_adopted->id = GetCurrentThreadId();
      t_adopted->hostId = pid_t(syscall(SYS_gettid));
    }
    return t_adopted;
  }
  auto thread = LookupHandleAs<ThreadObject>(handle);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

}  // namespace

std::shared_ptr<Waitable> ResolveWaitable(HANDLE handle) {
  if (handle == PSEUDO_CURRENT_THREAD) return LookupThread(handle);
  return LookupHandleAs<Waitable>(handle);
}

}  // namespace palix::kernel

using namespace palix::kernel;

DWORD WINAPI GetCurrentThreadId(void) {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE WINAPI GetCurrentThread(void) { return PSEUDO_CURRENT_THREAD; }

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, SIZE_T /*dwStackSize*/,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<ThreadObject>();
  thread->start = lpStartAddress;
  thread->parameter = lpParameter;
  thread->id = g_nextThreadId.fetch_add(1);
  thread->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
  HANDLE handle = InsertHandle(thread);
  if (!handle) return nullptr;
  if (!HandToSpare(thread)) {
    try {
      std::thread(Run, thread).detach();
    } catch (const std::system_error&) {
      RemoveHandle(handle);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // The next thread wanted starts at once, whatever is being loaded then.
  MakeSpare();
  if (lpThreadId) *lpThreadId = thread->id;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL PalixWaitForSpareThread(DWORD timeoutMs) {
  Spares& spares = TheSpares();
  std::unique_lock<std::mutex> lock(spares.mutex);
  return spares.parked.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return spares.idle > 0; });
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = LookupThread(hThread);
  if (!thread) return DWORD(-1);
  DWORD previous;
  {
    std::lock_guard<std::mutex> guard(DispatchMutex());
    previous = thread->suspendCount;
    if (thread->suspendCount > 0) --thread->suspendCount;
  }
  if (previous == 1) DispatchCondition().notify_all();
  return previous;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = LookupThread(hThread);
  if (!thread) return FALSE;
  bool known = nPriority == THREAD_PRIORITY_IDLE || nPriority == THREAD_PRIORITY_TIME_CRITICAL ||
               (nPriority >= THREAD_PRIORITY_LOWEST && nPriority <= THREAD_PRIORITY_HIGHEST);
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pid_t hostId;
  {
    std::lock_guard<std::mutex> guard(DispatchMutex());
    thread->priority = nPriority;
    hostId = thread->suspendCount == 0 ? thread->hostId : 0;
  }
  // A thread that has not started yet takes its priority when it starts.
  ApplyPriority(hostId, nPriority);
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = LookupThread(hThread);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> guard(DispatchMutex());
  return thread->priority;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = LookupThread(hThread);
  if (!thread) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(DispatchMutex());
  *lpExitCode = thread->exitCode;
  return TRUE;
}
