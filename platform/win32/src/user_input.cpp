// Input state: keys and buttons, the cursor, capture and focus; system
// metrics and colours.
#include <array>
#include <cstdlib>
#include <map>

#include "display_internal.h"

namespace palix {

namespace {

// Keeps one process-wide record of keys, cursor, capture, focus and active window, and turns raw
// mouse and key events into posted messages. DeliverMouse and DeliverKey pick a target window and
// append to its queue. The key table follows later, when the message leaves the queue and
// NoteInputMessage sees it, so GetKeyState agrees with what the program has read so far. The
// record is guarded by the global lock: the public functions take it, while NoteInputMessage,
// SystemCursorId and ForgetInputWindow rely on the caller holding it.
struct InputState {
  std::array<BYTE, 256> keys{};  // 0x80 down, 0x01 toggled
  POINT cursorPos{0, 0};
  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HCURSOR cursor = nullptr;
  int cursorShown = 0;
  std::map<std::pair<HINSTANCE, std::string>, HCURSOR> cursors;
  std::map<HCURSOR, UINT_PTR> systemIds;
  uintptr_t nextCursor = 0x30000;
};

// Allocated on first use and never freed, so the record stays usable while static objects are
// being destroyed.
InputState& State() {
  static auto* state = new InputState();
  return *state;
}

// The toggle bit flips only when a key goes from up to down, so auto-repeat leaves it alone. From
// 0x00, a press gives 0x81, a repeat keeps 0x81, the release gives 0x01 and the next press 0x80.
void SetKey(int vk, bool down) {
  BYTE& k = State().keys[static_cast<size_t>(vk) & 0xFF];
  if (down && !(k & 0x80)) k ^= 0x01;
  k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

}  // namespace

void NoteInputMessage(const MSG& m) {
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKey(static_cast<int>(m.wParam), true);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKey(static_cast<int>(m.wParam), false);
      return;
    default:
      break;
  }
  // Mouse messages carry the state of the buttons, Shift and Control in wParam, and that
  // overwrites the table both ways: a move without MK_SHIFT marks Shift as up. The wheel message
  // is left out and changes nothing here.
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL) {
    SetKey(VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0);
    SetKey(VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0);
    SetKey(VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0);
    SetKey(VK_SHIFT, (m.wParam & MK_SHIFT) != 0);
    SetKey(VK_CONTROL, (m.wParam & MK_CONTROL) != 0);
  }
}

namespace {

struct LastClick {
  HWND hwnd = nullptr;
  UINT down = 0;
  DWORD time = 0;
  POINT at{0, 0};
} g_lastClick;

bool IsButtonDown(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN; }

}  // namespace

void DeliverMouse(UINT msg, POINT screen, WPARAM keys) {
  Lock lock(GlobalMutex());
  InputState& s = State();
  // Stored before a target is sought, so the cursor moves even when no window takes the event.
  s.cursorPos = screen;
  HWND target = s.capture ? s.capture : WindowFromPoint(screen);
  auto w = FindWindowRecord(target);
  if (!w || !w->queue) return;
  // Capture skips this test: the capturing window gets the mouse even if it or an ancestor is
  // disabled.
  if (!s.capture)
    for (Window* a = w.get(); a; a = a->parent)
      if (a->style & WS_DISABLED) return;  // a disabled window takes no mouse input
  POINT o = ScreenOrigin(w.get());
  POINT client{screen.x - o.x, screen.y - o.y};
  // A second press of the same button, soon enough and close enough, is a
  // double click for windows whose class asks for them.
  if (IsButtonDown(msg)) {
    // The unsigned difference below stays right when the tick count wraps: a press at 0xFFFFFFFB
    // and one at 5 are 10 ms apart.
    DWORD now = GetTickCount();
    bool dbl = (w->cls->style & CS_DBLCLKS) && g_lastClick.hwnd == target && g_lastClick.down == msg &&
               now - g_lastClick.time <= GetDoubleClickTime() &&
               std::abs(screen.x - g_lastClick.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
               std::abs(screen.y - g_lastClick.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    if (dbl) {
      // Forgetting the window makes a third quick press count as a first press again, not as
      // another double click.
      g_lastClick.hwnd = nullptr;
      // Each button's double-click message lies the same distance above its press message, so the
      // left button's offset of 2 serves all three.
      msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    } else {
      g_lastClick = LastClick{target, msg, now, screen};
    }
  }
  MSG m{};
  m.hwnd = target;
  m.message = msg;
  m.wParam = keys;
  m.lParam = MAKELPARAM(client.x, client.y);
  m.time = GetTickCount();
  m.pt = screen;
  w->queue->posted.push_back(m);
  WakeQueue(*w->queue);
}

// Without a focus or active window that has a queue, the key is dropped. The key table is not
// touched here.
void DeliverKey(UINT msg, UINT vk, LPARAM lParam) {
  Lock lock(GlobalMutex());
  InputState& s = State();
  HWND target = s.focus ? s.focus : s.active;
  auto w = FindWindowRecord(target);
  if (!w || !w->queue) return;
  MSG m{};
  m.hwnd = target;
  m.message = msg;
  m.wParam = vk;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = s.cursorPos;
  w->queue->posted.push_back(m);
  WakeQueue(*w->queue);
}

UINT_PTR SystemCursorId(HCURSOR cursor) {
  auto& ids = State().systemIds;
  auto it = ids.find(cursor);
  return it == ids.end() ? 0 : it->second;
}

// Clears the handles without sending WM_CAPTURECHANGED or WM_KILLFOCUS to the window, and picks no
// successor for focus or activation.
void ForgetInputWindow(HWND hwnd) {
  InputState& s = State();
  if (s.capture == hwnd) {
    s.capture = nullptr;
    CaptureChanged(nullptr);
  }
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.active == hwnd) s.active = nullptr;
}

}  // namespace palix

using namespace palix;

SHORT GetKeyState(int virtualKey) {
  Lock lock(GlobalMutex());
  BYTE k = State().keys[static_cast<size_t>(virtualKey) & 0xFF];
  // 0x8000 is the sign bit of a SHORT, so a held key reads as negative; TranslateMessage tests for
  // that.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
  Lock lock(GlobalMutex());
  BYTE k = State().keys[static_cast<size_t>(virtualKey) & 0xFF];
  return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

// Changes the table at once, with no message posted.
void PalixSetKeyState(int virtualKey, BOOL down) {
  Lock lock(GlobalMutex());
  SetKey(virtualKey, down != FALSE);
}

void PalixSendMouse(UINT message, int screenX, int screenY, WPARAM keys) {
  DeliverMouse(message, POINT{screenX, screenY}, keys);
}

void PalixSendKey(UINT message, UINT virtualKey) {
  // lParam: repeat count 1; a release has the previous-state and
  // transition bits set.
  LPARAM lp = 1;
  // A release thus carries 0xC0000001: bits 31 and 30 over the repeat count of 1.
  if (message == WM_KEYUP || message == WM_SYSKEYUP) lp |= static_cast<LPARAM>(0xC0000000u);
  DeliverKey(message, virtualKey, lp);
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  Lock lock(GlobalMutex());
  *point = State().cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Lock lock(GlobalMutex());
  // Only the stored position changes: no mouse message is posted, and the point is not limited to
  // the screen.
  State().cursorPos = POINT{x, y};
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  Lock lock(GlobalMutex());
  InputState& s = State();
  HWND old = s.capture;
  // An unknown handle leaves the capture as it was; null passes through and clears it.
  if (hwnd && !FindWindowRecord(hwnd)) return old;
  s.capture = hwnd;
  if (old != hwnd) CaptureChanged(hwnd);
  // SendLocked gives up the lock while the window procedure runs, so the new capture must already
  // be stored: a handler that calls GetCapture sees the new owner.
  if (old && old != hwnd) SendLocked(lock, old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture(void) {
  Lock lock(GlobalMutex());
  InputState& s = State();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old) CaptureChanged(nullptr);
  if (old) SendLocked(lock, old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture(void) {
  Lock lock(GlobalMutex());
  return State().capture;
}

HWND SetFocus(HWND hwnd) {
  Lock lock(GlobalMutex());
  InputState& s = State();
  HWND old = s.focus;
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = FindWindowRecord(hwnd);
    if (!w || w.get() == DesktopRecord()) return nullptr;
  }
  // Setting the same focus again sends no messages.
  if (old == hwnd) return old;
  s.focus = hwnd;
  // Focus in a child activates its top-level window. Clearing the focus with null leaves the
  // active window alone.
  if (w) s.active = TopLevelOf(w.get())->handle;
  if (old) SendLocked(lock, old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler ran without the lock and may have moved the focus or destroyed this
  // window, so WM_SETFOCUS goes out only if the focus is still here.
  if (hwnd && s.focus == hwnd) SendLocked(lock, hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus(void) {
  Lock lock(GlobalMutex());
  return State().focus;
}

HWND GetActiveWindow(void) {
  Lock lock(GlobalMutex());
  return State().active;
}

// A child handle activates its top-level window. No message is sent and the focus stays put. Null
// can mean an unknown window or that nothing was active before.
HWND SetActiveWindow(HWND hwnd) {
  Lock lock(GlobalMutex());
  InputState& s = State();
  HWND old = s.active;
  auto w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  s.active = TopLevelOf(w.get())->handle;
  return old;
}

BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == hwnd; }

HWND GetForegroundWindow(void) { return GetActiveWindow(); }

// Returns the same handle for the same instance and name, and a new one otherwise. The name is not
// checked against any resource, so every non-null name yields a handle.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  Lock lock(GlobalMutex());
  InputState& s = State();
  // A numeric name becomes text, such as "#32512", so both kinds of name fit one map key.
  std::string key = IS_INTRESOURCE(name) ? AtomKey(LOWORD(reinterpret_cast<ULONG_PTR>(name))) : std::string(name);
  // The system's cursors are shared, whatever instance asks.
  if (IS_INTRESOURCE(name) && LOWORD(reinterpret_cast<ULONG_PTR>(name)) >= 32512) instance = nullptr;
  auto k = std::make_pair(instance, key);
  auto it = s.cursors.find(k);
  if (it != s.cursors.end()) return it->second;
  // Handles are plain numbers, 0x30000, 0x30004 and so on, not pointers to be followed.
  HCURSOR c = reinterpret_cast<HCURSOR>(s.nextCursor);
  s.nextCursor += 4;
  s.cursors[k] = c;
  // Remembers the number so that SystemCursorId can turn the handle back into it.
  if (!instance && IS_INTRESOURCE(name)) s.systemIds[c] = LOWORD(reinterpret_cast<ULONG_PTR>(name));
  return c;
}

// Icons share the cursors' table, so an icon and a cursor with the same instance and name have the
// same handle.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }

HCURSOR SetCursor(HCURSOR cursor) {
  Lock lock(GlobalMutex());
  HCURSOR old = State().cursor;
  State().cursor = cursor;
  if (old != cursor) CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor(void) {
  Lock lock(GlobalMutex());
  return State().cursor;
}

int ShowCursor(BOOL show) {
  Lock lock(GlobalMutex());
  // Returns the new count, which starts at 0: a first hide gives -1.
  return show ? ++State().cursorShown : --State().cursorShown;
}

// Nothing is released, since the handle stays in the table and a later LoadCursorA returns it
// again.
BOOL DestroyCursor(HCURSOR) { return TRUE; }
BOOL DestroyIcon(HICON) { return TRUE; }
UINT GetDoubleClickTime(void) { return 500; }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenSize().cx;
    case SM_CYSCREEN: return ScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    // DeliverMouse allows this distance to either side of the first press: 4 pixels away still
    // makes a double click, 5 does not.
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// The position in the table is the colour index, 0 to 24, so the order of entries must not change.
DWORD GetSysColor(int index) {
  // The classic grey scheme.
  static const COLORREF kColors[] = {
      RGB(192, 192, 192),  // COLOR_SCROLLBAR
      RGB(0, 128, 128),    // COLOR_BACKGROUND
      RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
      RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
      RGB(192, 192, 192),  // COLOR_MENU
      RGB(255, 255, 255),  // COLOR_WINDOW
      RGB(0, 0, 0),        // COLOR_WINDOWFRAME
      RGB(0, 0, 0),        // COLOR_MENUTEXT
      RGB(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
      RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
      RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
      RGB(128, 128, 128),  // COLOR_APPWORKSPACE
      RGB(0, 0, 128),      // COLOR_HIGHLIGHT
      RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB(192, 192, 192),  // COLOR_BTNFACE
      RGB(128, 128, 128),  // COLOR_BTNSHADOW
      RGB(128, 128, 128),  // COLOR_GRAYTEXT
      RGB(0, 0, 0),        // COLOR_BTNTEXT
      RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      RGB(0, 0, 0),        // COLOR_3DDKSHADOW
      RGB(223, 223, 223),  // COLOR_3DLIGHT
      RGB(0, 0, 0),        // COLOR_INFOTEXT
      RGB(255, 255, 225),  // COLOR_INFOBK
  };
  // An index outside the table gives 0, the same value as black.
  if (index < 0 || index >= static_cast<int>(sizeof kColors / sizeof kColors[0])) return 0;
  return kColors[index];
}
