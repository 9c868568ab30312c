// Message queues: one per thread that asks for one, posted and sent messages,
// timers, and the retrieval order of GetMessage and PeekMessage.
//
// Retrieval order, as on Windows: messages sent from other threads are run
// first (inside the call), then posted messages in order, then WM_QUIT, then
// WM_PAINT for a window with an update region, then WM_TIMER for a due timer.
// A peek with PM_QS_POSTMESSAGE looks at posted messages, WM_QUIT and timers
// only, and runs no sent message: a question about the queue asked in the
// middle of work has no side effects.
// Paint and timer messages are made when asked for, never queued, so a
// window has at most one pending paint and a timer at most one pending tick.
#include <algorithm>

#include "user_internal.h"

namespace palix {

namespace {

// USER_TIMER_MINIMUM: shorter periods are raised to this.
constexpr UINT kMinTimerPeriod = 10;
// A test pump stops after this many messages, so a window that never
// validates its update region cannot hang a test.
constexpr int kPumpLimit = 100000;

std::vector<std::weak_ptr<ThreadQueue>>& Queues() {
  static auto* queues = new std::vector<std::weak_ptr<ThreadQueue>>();
  return *queues;
}

void WakeAllQueues(void*) {
  Lock lock(GlobalMutex());
  for (auto& weak : Queues())
    if (auto q = weak.lock()) q->wake.notify_all();
}

void CompleteSend(SentMessage& sm, LRESULT result) {
  sm.result = result;
  sm.done = true;
  if (sm.sender) sm.sender->wake.notify_all();
}

// Ends a thread's queue with the thread: messages sent to it return 0.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    Lock lock(GlobalMutex());
    queue->alive = false;
    for (auto& sm : queue->sent) CompleteSend(*sm, 0);
    queue->sent.clear();
    queue->posted.clear();
    queue->timers.clear();
    auto& all = Queues();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [this](const std::weak_ptr<ThreadQueue>& w) {
                               auto q = w.lock();
                               return !q || q == queue;
                             }),
              all.end());
  }
};

QueueHolder& Holder() {
  thread_local QueueHolder holder;
  return holder;
}

bool Due(const Timer& t, DWORD now) { return static_cast<int32_t>(now - t.due) >= 0; }

bool MatchesWindow(HWND filter, HWND hwnd) {
  if (!filter) return true;
  if (filter == hwnd) return true;
  auto w = FindWindowRecord(hwnd);
  for (Window* a = w ? w->parent : nullptr; a; a = a->parent)
    if (a->handle == filter) return true;
  return false;
}

bool MatchesRange(UINT min, UINT max, UINT msg) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// Runs every message that other threads have sent to this one.
void RunSentMessages(Lock& lock, ThreadQueue& q) {
  while (!q.sent.empty()) {
    std::shared_ptr<SentMessage> sm = q.sent.front();
    q.sent.pop_front();
    LRESULT result = 0;
    if (auto w = FindWindowRecord(sm->hwnd)) {
      ++q.inSend;
      result = CallProcUnlocked(lock, w->proc, sm->hwnd, sm->msg, sm->wParam, sm->lParam);
      --q.inSend;
    }
    CompleteSend(*sm, result);
  }
}

MSG MakeMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  GetCursorPos(&m.pt);
  return m;
}

bool FindPaint(ThreadQueue& q, HWND filter, MSG* out) {
  for (auto& w : AllWindows()) {
    if (w->queue.get() != &q || w->update.Empty() || !IsVisibleChain(w.get())) continue;
    if (!MatchesWindow(filter, w->handle)) continue;
    *out = MakeMessage(w->handle, WM_PAINT, 0, 0);
    return true;
  }
  return false;
}

bool Fetch(Lock& lock, ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
  const bool postedOnly = (flags & PM_QS_POSTMESSAGE) != 0;
  if (!postedOnly) RunSentMessages(lock, q);
  bool remove = (flags & PM_REMOVE) != 0;
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!MatchesRange(min, max, it->message) || !MatchesWindow(filter, it->hwnd)) continue;
    // Keys and the mouse are input, another kind than posted messages.
    if (postedOnly && ((it->message >= WM_KEYFIRST && it->message <= WM_KEYLAST) ||
                       (it->message >= WM_MOUSEFIRST && it->message <= WM_MOUSELAST)))
      continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.quit && MatchesRange(min, max, WM_QUIT)) {
    *out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quit = false;
    return true;
  }
  if (!postedOnly && MatchesRange(min, max, WM_PAINT) && FindPaint(q, filter, out)) return true;
  if (MatchesRange(min, max, WM_TIMER)) {
    DWORD now = GetTickCount();
    for (Timer& t : q.timers) {
      if (!Due(t, now) || !MatchesWindow(filter, t.hwnd)) continue;
      *out = MakeMessage(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
      if (remove) t.due = now + t.elapse;
      return true;
    }
  }
  return false;
}

bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

// What happens when an input message leaves the queue: a mouse message
// finds the window that takes it, the key and button state follows it, and
// the window under the mouse may set the cursor.
void Retrieved(Lock& lock, MSG& m) {
  bool mouse = IsMouseMessage(m.message) && m.hwnd;
  if (mouse) RetargetMouse(lock, m);
  if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || IsMouseMessage(m.message)) NoteInputMessage(m);
  if (mouse && !GetCapture())
    SendLocked(lock, m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTCLIENT, m.message));
}

// How long the queue may sleep before a timer falls due (-1: no limit).
long WaitLimit(ThreadQueue& q) {
  if (q.timers.empty() || PalixIsManualClock()) return -1;
  DWORD now = GetTickCount();
  long best = -1;
  for (const Timer& t : q.timers) {
    long left = std::max<long>(0, static_cast<int32_t>(t.due - now));
    if (best < 0 || left < best) best = left;
  }
  return best;
}

void Wait(ThreadQueue& q) {
  AllLevels levels;
  long limit = WaitLimit(q);
  if (limit < 0)
    q.wake.wait(levels);
  else if (limit > 0)
    q.wake.wait_for(levels, std::chrono::milliseconds(limit));
}

// Message loops wait on their queue, not on the clock: an advance of the
// manual clock wakes them so they look at their timers again.
struct ClockListener {
  ClockListener() { PalixAddClockListener(&WakeAllQueues, nullptr); }
} g_clockListener;

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
  QueueHolder& h = Holder();
  if (!h.queue) {
    h.queue = std::make_shared<ThreadQueue>();
    h.queue->thread = std::this_thread::get_id();
    Queues().push_back(h.queue);
  }
  return h.queue;
}

ThreadQueue& CurrentQueue() { return *CurrentQueuePtr(); }

void WakeQueue(ThreadQueue& q) { q.wake.notify_all(); }

LRESULT CallProcUnlocked(Lock&, WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FullUnlock unlocked;
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT SendLocked(Lock& lock, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  std::shared_ptr<ThreadQueue> target = w->queue;
  std::shared_ptr<ThreadQueue> self = CurrentQueuePtr();
  if (!target || target == self) return CallProcUnlocked(lock, w->proc, hwnd, msg, wParam, lParam);
  if (!target->alive) return 0;
  // Another thread owns the window: queue the call for it and wait, running
  // what others send to this thread meanwhile, so two threads that send to
  // each other do not deadlock.
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = self;
  target->sent.push_back(sm);
  WakeQueue(*target);
  while (!sm->done) {
    RunSentMessages(lock, *self);
    if (sm->done || !target->alive) break;
    AllLevels levels;
    self->wake.wait(levels);
  }
  return sm->result;
}

void ForgetWindowMessages(Window* w) {
  if (!w->queue) return;
  ThreadQueue& q = *w->queue;
  HWND h = w->handle;
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                 q.timers.end());
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                 q.posted.end());
}

}  // namespace palix

using namespace palix;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Lock lock(GlobalMutex());
  return SendLocked(lock, hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Lock lock(GlobalMutex());
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) {
    q = CurrentQueuePtr();
  } else {
    auto w = FindWindowRecord(hwnd);
    if (!w || !w->queue) return FALSE;
    q = w->queue;
  }
  if (!q->alive) return FALSE;
  q->posted.push_back(MakeMessage(hwnd, msg, wParam, lParam));
  WakeQueue(*q);
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  Lock lock(GlobalMutex());
  if (hwnd && !FindWindowRecord(hwnd)) return -1;
  ThreadQueue& q = CurrentQueue();
  while (!Fetch(lock, q, msg, hwnd, filterMin, filterMax, PM_REMOVE)) Wait(q);
  q.messageTime = msg->time;
  q.messagePos = msg->pt;
  Retrieved(lock, *msg);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  Lock lock(GlobalMutex());
  ThreadQueue& q = CurrentQueue();
  if (!Fetch(lock, q, msg, hwnd, filterMin, filterMax, removeFlags)) return FALSE;
  if (removeFlags & PM_REMOVE) {
    q.messageTime = msg->time;
    q.messagePos = msg->pt;
    Retrieved(lock, *msg);
  }
  return TRUE;
}

BOOL WaitMessage(void) {
  Lock lock(GlobalMutex());
  ThreadQueue& q = CurrentQueue();
  MSG m;
  while (!Fetch(lock, q, &m, nullptr, 0, 0, PM_NOREMOVE)) Wait(q);
  return TRUE;
}

namespace {

// The character a key makes, as a US keyboard makes it.
int CharOfKey(UINT vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return static_cast<int>(vk - 'A' + 1);
    return static_cast<int>(shift ? vk : vk - 'A' + 'a');
  }
  if (control) return -1;
  if (vk >= '0' && vk <= '9') {
    static const char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[vk - '0'] : static_cast<int>(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return '\t';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: return -1;
  }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  int ch = CharOfKey(static_cast<UINT>(msg->wParam), shift, control);
  if (ch < 0) return FALSE;
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(msg->hwnd);
  if (!w || !w->queue) return FALSE;
  MSG c = *msg;
  c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  c.wParam = static_cast<WPARAM>(ch);
  w->queue->posted.push_front(c);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(msg->hwnd);
  if (!w) return 0;
  return CallProcUnlocked(lock, w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  Lock lock(GlobalMutex());
  ThreadQueue& q = CurrentQueue();
  q.quit = true;
  q.quitCode = exitCode;
  WakeQueue(q);
}

BOOL InSendMessage(void) {
  Lock lock(GlobalMutex());
  return CurrentQueue().inSend > 0;
}

DWORD GetMessageTime(void) {
  Lock lock(GlobalMutex());
  return CurrentQueue().messageTime;
}

DWORD GetMessagePos(void) {
  Lock lock(GlobalMutex());
  POINT p = CurrentQueue().messagePos;
  return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Lock lock(GlobalMutex());
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = FindWindowRecord(hwnd);
    if (!w || !w->queue) return 0;
    q = w->queue;
  } else {
    q = CurrentQueuePtr();
    // Thread timers get a fresh id unless an existing one is being reset.
    bool exists = std::any_of(q->timers.begin(), q->timers.end(),
                              [id](const Timer& t) { return !t.hwnd && t.id == id; });
    if (!exists) {
      static UINT_PTR nextId = 0x7000;
      id = ++nextId;
    }
  }
  elapse = std::max(elapse, kMinTimerPeriod);
  Timer t{hwnd, id, elapse, proc, GetTickCount() + elapse};
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& e) { return e.hwnd == hwnd && e.id == id; });
  if (it != q->timers.end())
    *it = t;
  else
    q->timers.push_back(t);
  WakeQueue(*q);
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Lock lock(GlobalMutex());
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = FindWindowRecord(hwnd);
    if (!w || !w->queue) return FALSE;
    q = w->queue;
  } else {
    q = CurrentQueuePtr();
  }
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& e) { return e.hwnd == hwnd && e.id == id; });
  if (it == q->timers.end()) return FALSE;
  q->timers.erase(it);
  return TRUE;
}

int PalixPumpMessages(void) {
  int count = 0;
  MSG m;
  while (count < kPumpLimit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // leave it for the real loop
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    ++count;
  }
  return count;
}
