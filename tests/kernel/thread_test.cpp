#include <windows.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

DWORD WINAPI ReturnParameter(LPVOID p) { return DWORD(reinterpret_cast<uintptr_t>(p)); }

TEST(Threads, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(42)), 0, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  // An ended thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(h));
}

struct Gate {
  HANDLE started;
  HANDLE release;
  DWORD seenId;
  int seenPriority;
};

DWORD WINAPI WaitAtGate(LPVOID p) {
  Gate* gate = static_cast<Gate*>(p);
  gate->seenId = GetCurrentThreadId();
  gate->seenPriority = GetThreadPriority(GetCurrentThread());
  SetEvent(gate->started);
  WaitForSingleObject(gate->release, INFINITE);
  return 7;
}

TEST(Threads, SuspendedThreadStartsOnResumeWithItsPriority) {
  Gate gate{CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr), 0, 99};
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, WaitAtGate, &gate, CREATE_SUSPENDED, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(WaitForSingleObject(gate.started, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(gate.started, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenId, id);
  EXPECT_EQ(gate.seenPriority, THREAD_PRIORITY_BELOW_NORMAL);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  SetEvent(gate.release);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(SetThreadPriority(h, 5));  // not a priority level
  for (HANDLE x : {h, gate.started, gate.release}) CloseHandle(x);
}

TEST(Events, AutoResetWakesOneWaitThenResets) {
  HANDLE e = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  SetEvent(e);  // setting twice still satisfies one wait
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Events, ManualResetStaysSignalledUntilReset) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Events, WaitOnClosedOrForeignHandleFails) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(e));
  HANDLE none[1] = {nullptr};
  EXPECT_EQ(WaitForMultipleObjects(0, none, FALSE, 0), WAIT_FAILED);
}

// Rows of which events are set before a wait for any of three auto-reset
// events; the lowest signalled index wins and only that event is reset.
TEST(Events, WaitForAnyPicksLowestSignalledIndexAndResetsOnlyIt) {
  struct Row {
    bool set[3];
    DWORD result;
    bool setAfter[3];
  } rows[] = {
      {{false, false, false}, WAIT_TIMEOUT, {false, false, false}},
      {{true, true, true}, WAIT_OBJECT_0, {false, true, true}},
      {{false, true, true}, WAIT_OBJECT_0 + 1, {false, false, true}},
      {{false, false, true}, WAIT_OBJECT_0 + 2, {false, false, false}},
      {{true, false, true}, WAIT_OBJECT_0, {false, false, true}},
  };
  for (const Row& row : rows) {
    HANDLE events[3];
    for (int i = 0; i < 3; ++i) events[i] = CreateEventA(nullptr, FALSE, row.set[i], nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), row.result)
        << "set " << row.set[0] << row.set[1] << row.set[2];
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0, row.setAfter[i])
          << "event " << i << " after set " << row.set[0] << row.set[1] << row.set[2];
      CloseHandle(events[i]);
    }
  }
}

TEST(Events, WaitForAllConsumesEveryObjectOnlyWhenAllAreSet) {
  HANDLE events[2] = {CreateEventA(nullptr, FALSE, TRUE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);  // untouched by the failed wait
  SetEvent(events[0]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
  HANDLE twice[2] = {events[0], events[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  for (HANDLE e : events) CloseHandle(e);
}

struct Handshake {
  HANDLE work, quit, done;
  std::atomic<int> jobs{0};
};

DWORD WINAPI Worker(LPVOID p) {
  Handshake* h = static_cast<Handshake*>(p);
  HANDLE wait[2] = {h->quit, h->work};
  for (;;) {
    DWORD r = WaitForMultipleObjects(2, wait, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) break;
    h->jobs++;
    SetEvent(h->done);
  }
  SetEvent(h->done);
  return 0;
}

TEST(Events, WorkerWakesForEachSignalAndQuits) {
  Handshake h;
  h.work = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  h.quit = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  h.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, Worker, &h, 0, nullptr);
  for (int i = 1; i <= 3; ++i) {
    SetEvent(h.work);
    ASSERT_EQ(WaitForSingleObject(h.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(h.jobs, i);
  }
  SetEvent(h.quit);
  EXPECT_EQ(WaitForSingleObject(h.done, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  for (HANDLE x : {thread, h.work, h.quit, h.done}) CloseHandle(x);
}

class ManualClockWait : public ::testing::Test {
 protected:
  void SetUp() override { PalixUseManualClock(); }
  void TearDown() override { PalixUseRealClock(); }
};

struct TimedWait {
  HANDLE event;
  std::atomic<DWORD> result{0xDEAD};
};

DWORD WINAPI WaitWithTimeout(LPVOID p) {
  TimedWait* w = static_cast<TimedWait*>(p);
  w->result = WaitForSingleObject(w->event, 50);
  return 0;
}

TEST_F(ManualClockWait, TimeoutEndsOnlyWhenTheClockIsAdvanced) {
  TimedWait w;
  w.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitWithTimeout, &w, 0, nullptr);
  // Whenever the waiter began, advancing far enough ends its wait.
  while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) PalixAdvanceClock(10);
  EXPECT_EQ(w.result, WAIT_TIMEOUT);
  CloseHandle(thread);
  CloseHandle(w.event);
}

struct Shared {
  CRITICAL_SECTION cs;
  long counter = 0;
};

DWORD WINAPI AddMany(LPVOID p) {
  Shared* s = static_cast<Shared*>(p);
  for (int i = 0; i < 10000; ++i) {
    EnterCriticalSection(&s->cs);
    EnterCriticalSection(&s->cs);  // recursive entry by the owner
    ++s->counter;
    LeaveCriticalSection(&s->cs);
    LeaveCriticalSection(&s->cs);
  }
  return 0;
}

TEST(CriticalSection, RecursiveAndExclusive) {
  Shared s;
  InitializeCriticalSection(&s.cs);
  HANDLE threads[4];
  for (HANDLE& t : threads) t = CreateThread(nullptr, 0, AddMany, &s, 0, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(s.counter, 40000);
  EnterCriticalSection(&s.cs);
  EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
  EXPECT_EQ(s.cs.recursion, 2);
  EXPECT_EQ(s.cs.owner, GetCurrentThreadId());
  LeaveCriticalSection(&s.cs);
  LeaveCriticalSection(&s.cs);
  EXPECT_EQ(s.cs.owner, 0u);
  DeleteCriticalSection(&s.cs);
  for (HANDLE t : threads) CloseHandle(t);
}

// A thread the kernel starts takes no lock of the dynamic loader on its way
// to its routine: none of its thread-local records has a destructor, which
// the C library would register under the loader's lock. So a thread asked
// for while a library is being loaded (the graphics driver, on a thread of
// its own, as a world's parse thread is started) runs at once, and one that
// the library's constructor waits for does not deadlock with it. Nor does
// the thread that asked wait for the load: it returns from CreateThread
// while the library still loads (the main thread goes on to handle the
// parsed world).
struct DuringLoad {
  std::string gate;
  std::atomic<bool>* loaded;
  bool loadedWhenRun = true;
  HANDLE returned = nullptr;  // set once CreateThread has returned
  bool returnedInTime = false;
};

DWORD WINAPI OpenTheGate(LPVOID p) {
  auto* run = static_cast<DuringLoad*>(p);
  run->loadedWhenRun = run->loaded->load();
  // The library waits for the gate: a CreateThread held until it has
  // loaded would never return, so the gate opens after a deadline anyway.
  run->returnedInTime = WaitForSingleObject(run->returned, 20000) == WAIT_OBJECT_0;
  if (FILE* f = std::fopen(run->gate.c_str(), "w")) std::fclose(f);
  return 0;
}

TEST(Threads, StartingAThreadTakesNoLoaderLock) {
  // A thread started and ended first, as the program's first threads are.
  HANDLE first = CreateThread(nullptr, 0, ReturnParameter, nullptr, 0, nullptr);
  ASSERT_NE(first, nullptr);
  WaitForSingleObject(first, INFINITE);
  CloseHandle(first);
  // Its replacement is made in the background: the load begins once it is
  // ready, as a driver's load comes long after the program's first threads.
  ASSERT_TRUE(PalixWaitForSpareThread(60000)) << "no thread was made ready for the next";

  // The files the library's load waits on (it makes the first and waits
  // for the second).
  std::string base = "/tmp/palix_slow_load_" + std::to_string(getpid());
  std::string started = base + ".started";
  DuringLoad run;
  run.gate = base + ".gate";
  std::remove(started.c_str());
  std::remove(run.gate.c_str());
  std::atomic<bool> loaded{false};
  run.loaded = &loaded;
  std::thread loader([&] {
    void* library = dlopen(PALIX_SLOW_LOAD, RTLD_NOW | RTLD_LOCAL);
    loaded = true;
    if (library) dlclose(library);
  });
  for (int i = 0; i < 10000 && access(started.c_str(), F_OK) != 0; ++i) usleep(1000);
  ASSERT_EQ(access(started.c_str(), F_OK), 0) << "the library never began to load";

  // The loader waits for this thread to open its gate.
  run.returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(run.returned, nullptr);
  HANDLE h = CreateThread(nullptr, 0, OpenTheGate, &run, 0, nullptr);
  SetEvent(run.returned);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 40000), WAIT_OBJECT_0);
  CloseHandle(h);
  loader.join();
  CloseHandle(run.returned);
  EXPECT_FALSE(run.loadedWhenRun) << "the thread started only once the library had loaded";
  EXPECT_TRUE(run.returnedInTime) << "CreateThread returned only once the library had loaded";
  std::remove(started.c_str());
  std::remove(run.gate.c_str());
}

}  // namespace
