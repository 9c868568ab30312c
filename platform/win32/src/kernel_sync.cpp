// Events, waits and critical sections.
#include <mutex>
#include <vector>

#include "kernel_object.h"

namespace palix::kernel {
namespace {

// Both the waits and the setters touch the signalled state under the dispatch lock; the class
// takes no lock itself.
class EventObject : public Waitable {
 public:
  EventObject(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}
  bool IsSignalled() const override { return signalled_; }
  void Consume() override {
    if (!manual_) signalled_ = false;
  }
  void Set(bool signalled) { signalled_ = signalled; }

 private:
  bool manual_;
  bool signalled_;
};

}  // namespace
}  // namespace palix::kernel

using namespace palix::kernel;

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES /*lpEventAttributes*/, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR /*lpName*/) {
  HANDLE handle = InsertHandle(std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
  // Cleared only on success, so the error set by a full handle table survives.
  if (handle) SetLastError(ERROR_SUCCESS);
  return handle;
}

static BOOL SetEventState(HANDLE hEvent, bool signalled) {
  auto event = LookupHandleAs<EventObject>(hEvent);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    // Changing the state under the lock keeps a waiter from testing the old value and then
    // sleeping through the notification.
    std::lock_guard<std::mutex> guard(DispatchMutex());
    event->Set(signalled);
  }
  // A reset cannot satisfy any wait, so only setting wakes the sleepers. Those that lose the race
  // for an auto-reset event find it unsignalled and sleep again.
  if (signalled) DispatchCondition().notify_all();
  return TRUE;
}

BOOL WINAPI SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true); }

BOOL WINAPI ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false); }

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive through the wait, even if another thread closes their
  // handles.
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(nCount);
  for (DWORD i = 0; i < nCount; ++i) {
    auto object = ResolveWaitable(lpHandles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (bWaitAll) {
      // Waiting for all of a set that names one object twice is refused, as on Windows.
      for (const auto& other : objects)
        if (other == object) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
    }
    objects.push_back(std::move(object));
  }
  DWORD result = WAIT_TIMEOUT;
  std::unique_lock<std::mutex> lock(DispatchMutex());
  // The test runs with the dispatch lock held, so checking and consuming are one step to other
  // threads. A timeout of 0 tests once without sleeping.
  bool done = WaitUntil(lock, dwMilliseconds, [&] {
    if (bWaitAll) {
      // Nothing is consumed until the whole set is signalled, so an incomplete set leaves its
      // auto-reset events as they were.
      for (const auto& object : objects)
        if (!object->IsSignalled()) return false;
      for (const auto& object : objects) object->Consume();
      result = WAIT_OBJECT_0;
      return true;
    }
    // The lowest signalled index wins and only that object is consumed: with 1 and 2 signalled,
    // the result is WAIT_OBJECT_0 + 1 and object 2 stays signalled.
    for (DWORD i = 0; i < nCount; ++i) {
      if (objects[i]->IsSignalled()) {
        objects[i]->Consume();
        result = WAIT_OBJECT_0 + i;
        return true;
      }
    }
    return false;
  });
  return done ? result : WAIT_TIMEOUT;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

// ---- Critical sections ----------------------------------------------------------

namespace {
std::recursive_mutex* LockOf(LPCRITICAL_SECTION cs) { return static_cast<std::recursive_mutex*>(cs->impl); }
}  // namespace

// Must come before any other call on the section, since the others use the mutex allocated here.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lpCriticalSection->impl = new std::recursive_mutex;
  lpCriticalSection->owner = 0;
  lpCriticalSection->recursion = 0;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete LockOf(lpCriticalSection);
  lpCriticalSection->impl = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  LockOf(lpCriticalSection)->lock();
  // Owner and recursion are written only while the mutex is held, which is what guards them.
  lpCriticalSection->owner = GetCurrentThreadId();
  ++lpCriticalSection->recursion;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // The mutex is recursive, so this does not fail for contention when the caller is already the
  // owner.
  if (!LockOf(lpCriticalSection)->try_lock()) return FALSE;
  lpCriticalSection->owner = GetCurrentThreadId();
  ++lpCriticalSection->recursion;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Done before unlocking, while the fields still belong to this thread. After two enters, the
  // first leave brings recursion to 1 and keeps the owner; the second clears it.
  if (--lpCriticalSection->recursion == 0) lpCriticalSection->owner = 0;
  LockOf(lpCriticalSection)->unlock();
}
