// Window records, classes and thread queues behind the user interface.
//
// One recursive lock guards every window, class, queue and GDI object. It is
// never held while a window procedure runs, so a procedure may call any
// function, and a thread blocks (waiting for messages or for a cross-thread
// send) only at lock depth one.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gdi_region.h"
#include "gdi_surface.h"

namespace palix {

// The key of a resource or property named by a number instead of a string:
// "#" and the number, as resource scripts write it.
inline std::string AtomKey(unsigned number) {
  std::string key(1, '#');
  key += std::to_string(number);
  return key;
}

std::recursive_mutex& GlobalMutex();

// How deep the calling thread holds the global lock.
int& LockDepth();

// Holds the global lock for a scope (recursively).
class Lock {
 public:
  explicit Lock(std::recursive_mutex& m) : m_(m) { lock(); }
  ~Lock() {
    if (held_) unlock();
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void lock() {
    m_.lock();
    ++LockDepth();
    held_ = true;
  }
  void unlock() {
    held_ = false;
    --LockDepth();
    m_.unlock();
  }

 private:
  std::recursive_mutex& m_;
  bool held_ = false;
};

// Every level of the global lock the calling thread holds, as one lockable:
// unlock() releases them all, lock() takes as many again. A condition
// variable waits on it with the lock fully released.
class AllLevels {
 public:
  void unlock() {
    saved_ = LockDepth();
    for (int i = 0; i < saved_; ++i) GlobalMutex().unlock();
    LockDepth() = 0;
  }
  void lock() {
    for (int i = 0; i < saved_; ++i) GlobalMutex().lock();
    LockDepth() = saved_;
  }

 private:
  int saved_ = 0;
};

// Releases the global lock completely for a scope (a window procedure call).
class FullUnlock {
 public:
  FullUnlock() { levels_.unlock(); }
  ~FullUnlock() { levels_.lock(); }
  FullUnlock(const FullUnlock&) = delete;
  FullUnlock& operator=(const FullUnlock&) = delete;

 private:
  AllLevels levels_;
};

struct WndClass {
  std::string name;
  WORD atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;  // an integer resource id or a copy in menuNameText
  std::string menuNameText;
  std::vector<uint8_t> extra;  // class extra bytes
};

struct ThreadQueue;

// A message sent from another thread, waiting for the owner to run it.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

struct ThreadQueue {
  std::thread::id thread;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  int inSend = 0;  // depth of cross-thread messages being handled
  DWORD messageTime = 0;
  POINT messagePos{0, 0};
  std::condition_variable_any wake;
};

struct DisplayWindow;  // the display's side of a top-level window

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;      // owner of a top-level window
  std::vector<std::shared_ptr<Window>> children;  // z-order, top first
  RECT rect{0, 0, 0, 0};  // in the parent's client coordinates (screen for top-level)
  UINT_PTR id = 0;
  std::string text;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;  // window extra bytes
  std::map<std::string, HANDLE> props;
  std::shared_ptr<ThreadQueue> queue;
  bool destroying = false;
  bool destroyed = false;

  // Painting
  Region update;  // client coordinates
  bool erasePending = false;
  HDC ownDC = nullptr;  // CS_OWNDC
  std::shared_ptr<Surface> surface;  // top-level windows only
  DisplayWindow* display = nullptr;

  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
  bool IsChild() const { return parent != nullptr; }
};

// Lookups; callers hold the lock.
std::shared_ptr<WndClass> FindClass(LPCSTR name);
std::shared_ptr<Window> FindWindowRecord(HWND hwnd);
std::shared_ptr<Window> RecordOf(Window* w);
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueuePtr();
Window* TopLevelOf(Window* w);
// Origin of the window's client area in its top-level window's surface.
POINT SurfaceOrigin(Window* w);
// Origin of the window's client area on the screen.
POINT ScreenOrigin(Window* w);
// Whether the window and all its ancestors have WS_VISIBLE.
bool IsVisibleChain(Window* w);
// Every live window, in creation order (the order paints are found in).
const std::vector<std::shared_ptr<Window>>& AllWindows();
// The desktop: the screen as a window (no procedure, no queue, no surface).
Window* DesktopRecord();
// Size of the screen (the X screen, or 1024 x 768 headless).
SIZE ScreenSize();
// The system cursor id (32512 for IDC_ARROW ...) behind a cursor handle, or
// 0 for a cursor of a module's resources.
UINT_PTR SystemCursorId(HCURSOR cursor);
// Raises a counter each time window geometry or visibility changes, so
// device contexts know to recompute their visible region.
unsigned LayoutGeneration();
void BumpLayout();

// Calls a window procedure without the lock; the lock is released around the
// call and taken again before returning.
LRESULT CallProcUnlocked(Lock& lock, WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendLocked(Lock& lock, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Wakes the queue's thread.
void WakeQueue(ThreadQueue& q);
// Adds an area of the client (client coordinates) to the update region,
// and to the children's: all of them, or only when the window does not clip
// them (what InvalidateRect does).
void InvalidateLocked(Window* w, const RECT* rect, bool erase, bool allChildren);
// Drops every timer and posted message of a window that is going away.
void ForgetWindowMessages(Window* w);

// Input state fed by the message loop and the displays.
void NoteInputMessage(const MSG& msg);
// Input from a display or a test: a mouse event at a screen position goes to
// the capture window or the window under it; a key goes to the focus window
// (or the active one). Both are posted to the window's queue.
void DeliverMouse(UINT msg, POINT screen, WPARAM keys);
// A mouse message leaving its queue goes to the window that holds the
// capture now, if one does; without capture, when the window it was posted
// to lets the mouse through (WM_NCHITTEST answers HTTRANSPARENT, which only
// the window's own thread can ask), to the window beneath.
void RetargetMouse(Lock& lock, MSG& m);
void DeliverKey(UINT msg, UINT vk, LPARAM lParam);
void ForgetInputWindow(HWND hwnd);

// Default processing that draws.
LRESULT DefPaint(HWND hwnd);
LRESULT DefEraseBackground(HWND hwnd, HDC dc);
LRESULT DefControlColor(HDC dc, UINT msg);

// Paints/GDI hooks the window code needs.
void ReleaseOwnDC(Window* w);
void SurfaceChanged(Window* top);  // see display_internal.h

}  // namespace palix
