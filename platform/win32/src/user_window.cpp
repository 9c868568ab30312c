// Window records: creation and destruction, the window tree, geometry,
// visibility, text and the window longs.
//
// Windows have no non-client area here: the client rectangle is the window
// rectangle, so window and client coordinates coincide.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "display_internal.h"

namespace palix {

namespace {

// Used for overlapped windows created with CW_USEDEFAULT; they all start at this same place.
constexpr int kDefaultX = 32;
constexpr int kDefaultY = 32;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The state shared by all window functions, to be touched under GlobalMutex. byHandle and order
// keep the records alive. topLevels holds bare pointers, so a window must be unlinked before its
// record goes. Children are listed in their parent instead.
struct WindowTable {
  std::unordered_map<HWND, std::shared_ptr<Window>> byHandle;
  std::vector<std::shared_ptr<Window>> order;  // creation order
  std::vector<Window*> topLevels;             // z-order, top first
  uintptr_t next = 0x10020;
  unsigned layout = 1;
  std::shared_ptr<Window> desktop;
};

// Allocated once and never deleted, so it outlasts the destructors of static objects at exit.
WindowTable& Table() {
  static auto* table = new WindowTable();
  return *table;
}

// Handles are handed out in steps of 4 (0x10020, 0x10024 and so on) and not taken back, so a stale
// handle finds no window rather than a newer one.
HWND NewHandle() {
  WindowTable& t = Table();
  HWND h = reinterpret_cast<HWND>(t.next);
  t.next += 4;
  return h;
}

// Takes the window out of its parent's list or the top-level order, but not out of the handle
// table. The parent's list holds a shared reference, so the caller must hold one of its own.
void Unlink(Window* w) {
  WindowTable& t = Table();
  if (w->parent) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [w](const std::shared_ptr<Window>& c) { return c.get() == w; }),
                   siblings.end());
    w->parent = nullptr;
  } else {
    t.topLevels.erase(std::remove(t.topLevels.begin(), t.topLevels.end(), w), t.topLevels.end());
  }
}

// atTop matters for children only; a top-level window goes to the front in either case. The window
// must not be linked anywhere else at this point.
void LinkUnder(Window* parent, const std::shared_ptr<Window>& w, bool atTop) {
  w->parent = parent;
  if (parent) {
    if (atTop)
      parent->children.insert(parent->children.begin(), w);
    else
      parent->children.push_back(w);
  } else {
    auto& tops = Table().topLevels;
    tops.insert(tops.begin(), w.get());
  }
}

// Only top-level windows have a surface; a child draws on that of its top-level ancestor. The
// parent must therefore be set before the call, and a window that has become a child gives its
// surface up here.
void EnsureSurface(Window* w) {
  if (w->parent) {
    w->surface.reset();
    return;
  }
  if (!w->surface) w->surface = std::make_shared<Surface>();
  w->surface->Resize(std::max(0, w->Width()), std::max(0, w->Height()), 0);
  SurfaceChanged(w);
}

// For messages sent after others whose handlers may have destroyed the window. The pointer must
// still be valid, so callers hold a shared reference.
LRESULT SendIfAlive(Lock& lock, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (w->destroyed) return 0;
  return SendLocked(lock, w->handle, msg, wParam, lParam);
}

// The area a window covers in its parent's client coordinates, or null for
// a top-level window.
void InvalidateBehind(Window* w, const RECT& area) {
  // The parent repaints with erasing. Under a hidden parent there is nothing on screen to renew.
  if (w->parent && IsVisibleChain(w->parent)) InvalidateLocked(w->parent, &area, true, false);
}

void DestroyTree(Lock& lock, const std::shared_ptr<Window>& w);

}  // namespace

// Recursive because the public functions call one another with the lock held, as RedrawWindow does
// with GetDesktopWindow.
std::recursive_mutex& GlobalMutex() {
  static auto* mutex = new std::recursive_mutex();
  return *mutex;
}

// Each thread has its own count, starting at zero.
int& LockDepth() {
  thread_local int depth = 0;
  return depth;
}

// A window whose destruction has begun but not finished is still found, so its WM_DESTROY and
// WM_NCDESTROY handlers can go on using the handle.
std::shared_ptr<Window> FindWindowRecord(HWND hwnd) {
  if (!hwnd) return nullptr;
  WindowTable& t = Table();
  auto it = t.byHandle.find(hwnd);
  if (it == t.byHandle.end() || it->second->destroyed) return nullptr;
  return it->second;
}

// Turns a bare pointer, such as one from topLevels, into a reference that keeps the record alive.
// It reads the handle from w, so w must not have been freed yet.
std::shared_ptr<Window> RecordOf(Window* w) {
  if (!w) return nullptr;
  auto it = Table().byHandle.find(w->handle);
  return it == Table().byHandle.end() ? nullptr : it->second;
}

// This is the live list: creating or destroying a window changes it, so hold the lock and do not
// iterate across messages.
const std::vector<std::shared_ptr<Window>>& AllWindows() { return Table().order; }

// Made on first use. The desktop is entered by handle only, so AllWindows, the z-order and the
// mouse search do not meet it. It is given neither queue nor surface, and top-level windows do not
// have it as their parent.
Window* DesktopRecord() {
  WindowTable& t = Table();
  if (!t.desktop) {
    auto d = std::make_shared<Window>();
    d->handle = NewHandle();
    d->cls = std::make_shared<WndClass>();
    d->cls->name = "#32769";
    d->style = WS_VISIBLE | WS_POPUP;
    SIZE s = ScreenSize();
    d->rect = RECT{0, 0, s.cx, s.cy};
    t.byHandle[d->handle] = d;
    t.desktop = d;
  }
  return t.desktop.get();
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// Leaves out the top-level window's own position, because the surface begins at its corner. For a
// top-level window at (100, 100), a child at (10, 20) and a grandchild at (5, 5), the grandchild
// gets (15, 25) here and (115, 125) from ScreenOrigin.
POINT SurfaceOrigin(Window* w) {
  POINT p{0, 0};
  for (; w && w->parent; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

// Counts the top-level window's position too, which makes the sum a screen position.
POINT ScreenOrigin(Window* w) {
  POINT p{0, 0};
  for (; w; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

// One hidden or destroyed ancestor hides everything below it. Null gives true, so callers test for
// it beforehand.
bool IsVisibleChain(Window* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE) || w->destroyed) return false;
  return true;
}

// A number different from the one read before tells that the place, order, style or parent of some
// window may have changed.
unsigned LayoutGeneration() { return Table().layout; }
void BumpLayout() { ++Table().layout; }

namespace {

void DestroyTree(Lock& lock, const std::shared_ptr<Window>& w) {
  // A handler may destroy the same window again while its messages are being sent; this ends the
  // second round at once.
  if (w->destroying) return;
  w->destroying = true;
  // Windows owned by this one go first.
  std::vector<std::shared_ptr<Window>> owned;
  // Gathered first, since each DestroyTree call removes entries from the list being searched.
  for (auto& o : Table().order)
    if (o->owner == w->handle && !o->destroying) owned.push_back(o);
  for (auto& o : owned) DestroyTree(lock, o);

  ForgetInputWindow(w->handle);
  // WM_DESTROY reaches a window while its children still exist, WM_NCDESTROY after they are gone.
  SendLocked(lock, w->handle, WM_DESTROY, 0, 0);
  // A copy, because each child unlinks itself from w->children as it goes.
  auto children = w->children;
  for (auto& c : children) DestroyTree(lock, c);
  SendLocked(lock, w->handle, WM_NCDESTROY, 0, 0);

  ForgetWindowMessages(w.get());
  ReleaseOwnDC(w.get());
  // Callers further up still hold the record and learn from this flag that the window is gone.
  w->destroyed = true;
  Unlink(w.get());
  WindowTable& t = Table();
  t.byHandle.erase(w->handle);
  t.order.erase(std::remove(t.order.begin(), t.order.end(), w), t.order.end());
  if (w->surface) SurfaceChanged(w.get());
  BumpLayout();
}

// Shows or hides a window; returns whether it was visible before.
bool SetVisible(Lock& lock, const std::shared_ptr<Window>& w, bool show) {
  bool was = (w->style & WS_VISIBLE) != 0;
  // No change of state means no message and no repainting.
  if (was == show) return was;
  SendIfAlive(lock, w.get(), WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The handler ran with the old visibility still in the style, and it may have destroyed the
  // window.
  if (w->destroyed) return was;
  RECT area = w->rect;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateLocked(w.get(), nullptr, true, true);
  } else {
    w->style &= ~WS_VISIBLE;
    // A hidden window has no painting due; showing it again invalidates all of it.
    w->update.Clear();
    w->erasePending = false;
  }
  // When hiding, the style bit is already off here, so the parent's invalidation does not mark
  // this window again.
  InvalidateBehind(w.get(), area);
  BumpLayout();
  if (!w->parent) SurfaceChanged(w.get());
  return was;
}

}  // namespace

}  // namespace palix

using namespace palix;

// ---- Creation and destruction ------------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
  Lock lock(GlobalMutex());
  auto cls = FindClass(className);
  if (!cls) return nullptr;
  std::shared_ptr<Window> parent;
  if (parentHandle) {
    parent = FindWindowRecord(parentHandle);
    if (!parent) return nullptr;
    // The desktop as parent means a top-level window, so WS_CHILD together with it is refused just
    // below.
    if (parent.get() == DesktopRecord()) parent.reset();
  }
  if ((style & WS_CHILD) && !parent) return nullptr;

  auto w = std::make_shared<Window>();
  w->handle = NewHandle();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style & ~WS_VISIBLE;  // shown after WM_CREATE
  w->exStyle = exStyle;
  w->instance = instance;
  // The extra bytes start at zero, with the size fixed by the class for the window's lifetime.
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  // Ties the window to the creating thread's queue.
  w->queue = CurrentQueuePtr();
  bool child = (style & WS_CHILD) != 0;
  if (child) {
    // For a child the menu argument carries the control's id.
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else if (parent) {
    // Without WS_CHILD the given window becomes the owner, and ownership is held at top level:
    // naming a button in a dialog makes the dialog's top-level window the owner. It is then
    // dropped as a parent.
    w->owner = TopLevelOf(parent.get())->handle;
    parent.reset();
  }
  // Default places and sizes are for overlapped windows only: a child or
  // pop-up window asking for them gets zero (a tooltip sizes itself when
  // shown, and needs no screenful of surface meanwhile).
  const bool overlapped = !child && !(style & WS_POPUP);
  // The special value in x decides for y as well, and the one in width for height; in y or height
  // alone it is not looked for.
  if (x == CW_USEDEFAULT) {
    x = overlapped ? kDefaultX : 0;
    y = overlapped ? kDefaultY : 0;
  }
  if (width == CW_USEDEFAULT) {
    width = overlapped ? kDefaultWidth : 0;
    height = overlapped ? kDefaultHeight : 0;
  }
  // Negative sizes become zero, so right and bottom never lie before left and top.
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};

  // The record is listed and linked before the first message, because creation handlers already
  // call functions with the new handle.
  WindowTable& t = Table();
  t.byHandle[w->handle] = w;
  t.order.push_back(w);
  // New children go to the bottom of their siblings, so the first created
  // stays first (the order dialogs tab in); new top-level windows go on top.
  LinkUnder(parent.get(), w, !child);
  // Comes after linking, as the parent decides whether there is a surface.
  EnsureSurface(w.get());
  BumpLayout();

  // The handlers get the position and size actually used, but the style as the caller gave it,
  // including WS_VISIBLE. The structure lives on this stack, so its address holds only while the
  // creation messages are being sent.
  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parentHandle;
  cs.cy = w->Height();
  cs.cx = w->Width();
  cs.y = y;
  cs.x = x;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  HWND h = w->handle;
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);

  // Zero refuses the window: it is destroyed again and the caller gets null.
  if (!SendLocked(lock, h, WM_NCCREATE, 0, lp)) {
    DestroyTree(lock, w);
    return nullptr;
  }
  if (w->destroyed) return nullptr;
  // Here -1 is the refusal, and other answers let creation go on. If the handler destroyed the
  // window itself, DestroyTree returns at once.
  if (SendLocked(lock, h, WM_CREATE, 0, lp) == -1 || w->destroyed) {
    DestroyTree(lock, w);
    return nullptr;
  }
  // The first size and position are announced before the window is shown, so a handler can lay out
  // its children first.
  SendIfAlive(lock, w.get(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->Width(), w->Height()));
  SendIfAlive(lock, w.get(), WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (w->destroyed) return nullptr;
  if (child && w->parent && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendLocked(lock, w->parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id),
               reinterpret_cast<LPARAM>(h));
  if ((style & WS_VISIBLE) && !w->destroyed) SetVisible(lock, w, true);
  // Showing the window sends messages too, so its survival is tested one last time.
  return w->destroyed ? nullptr : h;
}

BOOL DestroyWindow(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || w.get() == DesktopRecord()) return FALSE;
  // A call from within the window's own destruction succeeds and leaves the work to the round
  // under way.
  if (w->destroying) return TRUE;
  // Taken off the screen without WM_SHOWWINDOW. With the bit cleared first, the parent's
  // invalidation passes this window by.
  if (w->style & WS_VISIBLE) {
    RECT area = w->rect;
    w->style &= ~WS_VISIBLE;
    InvalidateBehind(w.get(), area);
  }
  // Sent while the child is still whole. Only the window named in the call notifies its parent;
  // descendants destroyed along with it do not.
  if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    SendLocked(lock, w->parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id),
               reinterpret_cast<LPARAM>(hwnd));
  DestroyTree(lock, w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  Lock lock(GlobalMutex());
  return FindWindowRecord(hwnd) != nullptr;
}

// ---- The window tree -------------------------------------------------------------

HWND GetParent(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  // A child answers with its parent and a pop-up with its owner. An owned window without WS_POPUP
  // gets null.
  if (w->parent) return w->parent->handle;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND childHandle, HWND newParentHandle) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(childHandle);
  if (!w) return nullptr;
  std::shared_ptr<Window> np = FindWindowRecord(newParentHandle);
  // Null and the desktop both make the window top-level, while a handle that names no window is
  // refused.
  if (np.get() == DesktopRecord()) np.reset();
  if (newParentHandle && !np && newParentHandle != DesktopRecord()->handle) return nullptr;
  for (Window* a = np.get(); a; a = a->parent)
    if (a == w.get()) return nullptr;  // would make a cycle
  // The desktop's handle stands for "was top-level", so null is left to mean failure.
  HWND old = w->parent ? w->parent->handle : DesktopRecord()->handle;
  bool visible = IsVisibleChain(w.get());
  // Must come before Unlink, which forgets the old parent whose area needs repainting.
  if (visible) InvalidateBehind(w.get(), w->rect);
  Unlink(w.get());
  // The rectangle keeps its numbers, which from here on count from the new parent's corner.
  LinkUnder(np.get(), w, true);
  // A window that became a child drops its surface, and one that became top-level gets its own.
  EnsureSurface(w.get());
  BumpLayout();
  if (IsVisibleChain(w.get())) InvalidateLocked(w.get(), nullptr, true, true);
  return old;
}

HWND GetDesktopWindow(void) {
  Lock lock(GlobalMutex());
  return DesktopRecord()->handle;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) {
    // Top-level windows are not linked under the desktop record, so its first child is read from
    // the z-order.
    if (w.get() == DesktopRecord()) {
      auto& tops = Table().topLevels;
      return tops.empty() ? nullptr : tops.front()->handle;
    }
    return w->children.empty() ? nullptr : w->children.front()->handle;
  }
  // Only a window without a parent has an owner to report.
  if (cmd == GW_OWNER) return w->parent ? nullptr : w->owner;
  // Children and top-level windows are kept in different kinds of list; bare pointers let one
  // search serve both.
  std::vector<Window*> siblings;
  if (w->parent)
    for (auto& c : w->parent->children) siblings.push_back(c.get());
  else
    siblings = Table().topLevels;
  auto it = std::find(siblings.begin(), siblings.end(), w.get());
  // The desktop ends here, as it stands in neither list.
  if (it == siblings.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    // The lists run from top to bottom, so next means the window below and previous the one above.
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : (*(it - 1))->handle;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

// Looks through ancestors at any depth. A window is not its own child, and owners do not count.
BOOL IsChild(HWND parentHandle, HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !parentHandle) return FALSE;
  for (Window* a = w->parent; a; a = a->parent)
    if (a->handle == parentHandle) return TRUE;
  return FALSE;
}

// Searches direct children only; of several with the same id the topmost is returned.
HWND GetDlgItem(HWND dialog, int id) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(dialog);
  if (!w) return nullptr;
  for (auto& c : w->children)
    if (static_cast<int>(c->id) == id) return c->handle;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  // A top-level window has no control id and gives 0.
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

// ---- Geometry and visibility ---------------------------------------------------------

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || w.get() == DesktopRecord()) return FALSE;
  // Coordinates count from the parent's corner, or the screen's for a top-level window. Position
  // and size are worked out first, then order, rectangle, visibility and messages follow.
  RECT old = w->rect;
  RECT next = old;
  if (!(flags & SWP_NOMOVE)) {
    // Moving keeps the size: {10, 10, 110, 60} moved to (20, 30) becomes {20, 30, 120, 80}. A size
    // of 50 by 40 then makes it {20, 30, 70, 70}.
    next.right = x + (old.right - old.left);
    next.bottom = y + (old.bottom - old.top);
    next.left = x;
    next.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    next.right = next.left + std::max(0, cx);
    next.bottom = next.top + std::max(0, cy);
  }
  if (!(flags & SWP_NOZORDER) && w->parent) {
    auto& siblings = w->parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), w);
    // Holds the record while it is out of the list.
    std::shared_ptr<Window> keep = *self;
    siblings.erase(self);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
      siblings.insert(siblings.begin(), keep);
    } else if (insertAfter == HWND_BOTTOM || insertAfter == HWND_NOTOPMOST) {
      siblings.push_back(keep);
    } else {
      auto after = std::find_if(siblings.begin(), siblings.end(),
                                [insertAfter](const std::shared_ptr<Window>& c) { return c->handle == insertAfter; });
      // The window goes directly below insertAfter, or to the bottom if that is not a sibling.
      siblings.insert(after == siblings.end() ? siblings.end() : after + 1, keep);
    }
    if (IsVisibleChain(w.get())) InvalidateLocked(w.get(), nullptr, true, true);
    // The reordered siblings cover each other differently now.
    BumpLayout();
  } else if (!(flags & SWP_NOZORDER) && !w->parent && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)) {
    // Among top-level windows only a move to the top is carried out; other values of insertAfter
    // leave the order alone.
    auto& tops = Table().topLevels;
    tops.erase(std::remove(tops.begin(), tops.end(), w.get()), tops.end());
    tops.insert(tops.begin(), w.get());
  }
  bool moved = next.left != old.left || next.top != old.top;
  bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
  if (moved || sized) {
    bool visible = IsVisibleChain(w.get());
    w->rect = next;
    // Only a new size touches the surface's dimensions; a move just reports the change.
    if (sized && !w->parent) EnsureSurface(w.get());
    else if (!w->parent) SurfaceChanged(w.get());
    // The update region stays within the client area.
    w->update.Intersect(RECT{0, 0, w->Width(), w->Height()});
    BumpLayout();
    if (visible && !(flags & SWP_NOREDRAW)) {
      // Both places need painting: what the window uncovered in its parent, and the window itself
      // where it is now.
      InvalidateBehind(w.get(), old);
      InvalidateLocked(w.get(), nullptr, true, true);
    }
  }
  // Visibility changes after the rectangle, so a window moved and shown in one call appears in its
  // new place.
  if (flags & SWP_SHOWWINDOW) SetVisible(lock, w, true);
  if (flags & SWP_HIDEWINDOW) SetVisible(lock, w, false);
  // The messages come last, when the record is up to date. Either handler may destroy the window,
  // hence SendIfAlive.
  if (moved) SendIfAlive(lock, w.get(), WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (sized) SendIfAlive(lock, w.get(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->Width(), w->Height()));
  return TRUE;
}

namespace palix {

void FollowDisplayGeometry(HWND hwnd, const RECT& expected, const RECT& now) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  // The new geometry is taken only while the window still has the expected rectangle. If it has
  // been moved or resized since, that later state stands.
  if (!w || w->parent || !EqualRect(&w->rect, &expected)) return;
  bool sized = (now.right - now.left) != w->Width() || (now.bottom - now.top) != w->Height();
  // A move alone needs no repainting: the display keeps the pixels.
  SetWindowPos(hwnd, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0 : SWP_NOREDRAW));
}

}  // namespace palix

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // Null equals HWND_TOP, so without SWP_NOZORDER each move would also raise the window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || w.get() == DesktopRecord()) return FALSE;
  // Every command other than SW_HIDE shows the window at its present size; minimizing and
  // maximizing are not told apart.
  bool show = cmd != SW_HIDE;
  // A top-level window is raised even if it was visible already.
  if (show && !w->parent) {
    auto& tops = Table().topLevels;
    tops.erase(std::remove(tops.begin(), tops.end(), w.get()), tops.end());
    tops.insert(tops.begin(), w.get());
  }
  // The result is the visibility before the call, not success.
  return SetVisible(lock, w, show) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  // The ancestors count too: a child with WS_VISIBLE under a hidden parent is not visible.
  return w && IsVisibleChain(w.get());
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Already in the wanted state, so no WM_ENABLE is sent. The result tells whether the window was
  // disabled before.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  SendLocked(lock, hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  // Looks at the window's own style alone; a disabled parent does not make its children count as
  // disabled.
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->Width(), w->Height()};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !rect) return FALSE;
  POINT o = ScreenOrigin(w.get());
  *rect = RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
  return TRUE;
}

// Without a non-client area the window is as large as its client area, so the rectangle stays as
// it is.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) { return rect != nullptr; }

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ScreenOrigin(w.get());
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ScreenOrigin(w.get());
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  Lock lock(GlobalMutex());
  // A null handle stands for the screen, whose origin is (0, 0).
  POINT a{0, 0}, b{0, 0};
  if (from) {
    auto w = FindWindowRecord(from);
    if (!w) return 0;
    a = ScreenOrigin(w.get());
  }
  if (to) {
    auto w = FindWindowRecord(to);
    if (!w) return 0;
    b = ScreenOrigin(w.get());
  }
  // From a window at (100, 50) to one at (30, 20) the shift is (70, 30), and the point (5, 5)
  // becomes (75, 35).
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Each shift is packed into 16 bits. Zero comes back both for an unknown window and for two
  // windows with the same origin.
  return MAKELONG(dx, dy);
}

namespace {

// The right and bottom edges lie outside. Ancestors are not looked at, so HitTest goes into a
// window's children only once that window covers the point.
bool Covers(Window* w, POINT screen) {
  POINT o = ScreenOrigin(w);
  return screen.x >= o.x && screen.x < o.x + w->Width() && screen.y >= o.y && screen.y < o.y + w->Height();
}

// Whether the window lets the mouse through to what lies beneath it, as
// static text, group boxes and tooltips do: it answers WM_NCHITTEST with
// HTTRANSPARENT. Only windows of the calling thread are asked; another
// thread's window takes the point (its own thread looks again when the
// message reaches it, see RetargetMouse).
bool LetsThrough(Lock& lock, const std::shared_ptr<Window>& w, POINT screen) {
  if (!w->queue || w->queue->thread != std::this_thread::get_id()) return false;
  return SendLocked(lock, w->handle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT;
}

// The window under a screen point, as the mouse finds it: the topmost
// visible top-level window there, then down through its visible children,
// topmost first, passing by those that let the mouse through. A disabled
// child keeps the point for its parent.
HWND HitTest(Lock& lock, POINT screen) {
  // Shared references, because the WM_NCHITTEST handlers run during the search and may destroy
  // windows in this list.
  std::vector<std::shared_ptr<Window>> tops;
  for (Window* top : Table().topLevels) tops.push_back(RecordOf(top));
  for (auto& top : tops) {
    if (!top || top->destroyed || !(top->style & WS_VISIBLE) || !Covers(top.get(), screen)) continue;
    if (LetsThrough(lock, top, screen)) continue;
    std::shared_ptr<Window> w = top;
    // Each round goes one level down, until no child takes the point.
    for (;;) {
      std::shared_ptr<Window> next;
      auto children = w->children;  // procedures run while the hit is tested
      for (auto& c : children) {
        if (c->destroyed || !(c->style & WS_VISIBLE) || !Covers(c.get(), screen)) continue;
        // Ends the search among the siblings as well, so those beneath the disabled child do not
        // get the point.
        if (c->style & WS_DISABLED) break;
        if (LetsThrough(lock, c, screen)) continue;
        next = c;
        break;
      }
      if (!next) break;
      w = next;
    }
    // The last handlers asked may have destroyed the window that was found.
    return w->destroyed ? nullptr : w->handle;
  }
  return nullptr;
}

}  // namespace

// Redirects a mouse message in place to the window that should have it now, or leaves it as it
// was.
void palix::RetargetMouse(Lock& lock, MSG& m) {
  auto w = FindWindowRecord(m.hwnd);
  if (!w) return;
  std::shared_ptr<Window> under;
  if (HWND capture = GetCapture()) {
    // The capture was taken after the message was posted (a press, then a
    // drag faster than the thread took the press): the capture takes it.
    if (capture == m.hwnd) return;
    under = FindWindowRecord(capture);
  } else {
    // Without a capture the message moves only if its window lets the mouse through.
    if (!LetsThrough(lock, w, m.pt)) return;
    under = FindWindowRecord(HitTest(lock, m.pt));
  }
  // The message stays with its queue: a window on another one does not receive it from here.
  if (!under || under == w || under->queue != w->queue) return;
  m.hwnd = under->handle;
  // WM_MOUSEWHEEL carries screen coordinates, which hold for any window. Other mouse messages
  // count from the window's corner and are worked out again for the new one.
  if (m.message != WM_MOUSEWHEEL) {
    POINT o = ScreenOrigin(under.get());
    m.lParam = MAKELPARAM(m.pt.x - o.x, m.pt.y - o.y);
  }
  // A double click for a window whose class does not ask for them is a press.
  bool dbl = m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK;
  // The double click code lies the same distance above the press code for all three buttons, so
  // one subtraction serves them all.
  if (dbl && !(under->cls->style & CS_DBLCLKS)) m.message -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
}

HWND WindowFromPoint(POINT point) {
  Lock lock(GlobalMutex());
  return HitTest(lock, point);
}

HWND ChildWindowFromPoint(HWND parentHandle, POINT point) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(parentHandle);
  if (!w) return nullptr;
  // Outside the parent the answer is null; inside it but on no child, it is the parent itself.
  if (point.x < 0 || point.y < 0 || point.x >= w->Width() || point.y >= w->Height()) return nullptr;
  // Goes by rectangles alone, topmost child first: hidden, disabled and transparent children
  // count, and no window is asked. The point is in the parent's client coordinates.
  for (auto& c : w->children)
    if (point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top && point.y < c->rect.bottom)
      return c->handle;
  return parentHandle;
}

// ---- Text --------------------------------------------------------------------------------

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  // The text travels as a message, so a window procedure can keep it in its own way. Null is sent
  // as an empty string.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  // Ends the string beforehand, so a handler that writes nothing leaves an empty text.
  text[0] = 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// ---- Window longs and properties ----------------------------------------------------------

namespace {

template <typename T>
bool ExtraAt(Window& w, int index, T** slot) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w.extra.size()) return false;
  *slot = reinterpret_cast<T*>(w.extra.data() + index);
  return true;
}

// The width matters only for the extra bytes, where it says how many are read. Other indices name
// fields of the record.
LONG_PTR GetLongLocked(Window& w, int index, size_t width) {
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w.instance);
    // One index serves for both relations: the parent of a child, otherwise the owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w.parent ? w.parent->handle : w.owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w.id);
    case GWL_STYLE: return static_cast<LONG>(w.style);
    case GWL_EXSTYLE: return static_cast<LONG>(w.exStyle);
    case GWLP_USERDATA: return w.userData;
    default:
      // The whole value must fit: with 8 extra bytes, index 4 works for a width of 4 but not for
      // 8, as 4 + 8 is 12.
      if (index < 0 || static_cast<size_t>(index) + width > w.extra.size()) return 0;
      if (width == sizeof(LONG)) {
        LONG v;
        // Copied bytewise, since the index need not be aligned for the type.
        std::memcpy(&v, w.extra.data() + index, sizeof v);
        return v;
      } else {
        LONG_PTR v;
        std::memcpy(&v, w.extra.data() + index, sizeof v);
        return v;
      }
  }
}

LONG_PTR SetLongLocked(Window& w, int index, LONG_PTR value, size_t width) {
  // Read before the change, so a caller that replaces the window procedure gets the previous one
  // to pass messages on to.
  LONG_PTR old = GetLongLocked(w, index, width);
  switch (index) {
    case GWLP_WNDPROC: w.proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w.instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
      // Sets the owner of a top-level window. A child's parent stays as it is; SetParent is what
      // relinks it.
      if (!w.parent) w.owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID: w.id = static_cast<UINT_PTR>(value); break;
    case GWL_STYLE:
      // Stores the bits as they are: switching WS_VISIBLE here sends no message and invalidates
      // nothing.
      w.style = static_cast<DWORD>(value);
      BumpLayout();
      break;
    case GWL_EXSTYLE:
      w.exStyle = static_cast<DWORD>(value);
      BumpLayout();  // WS_EX_TRANSPARENT changes what clips what
      break;
    case GWLP_USERDATA: w.userData = value; break;
    default:
      if (index < 0 || static_cast<size_t>(index) + width > w.extra.size()) return 0;
      if (width == sizeof(LONG)) {
        LONG v = static_cast<LONG>(value);
        std::memcpy(w.extra.data() + index, &v, sizeof v);
      } else {
        std::memcpy(w.extra.data() + index, &value, sizeof value);
      }
      break;
  }
  return old;
}

}  // namespace

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  return w ? GetLongLocked(*w, index, sizeof(LONG_PTR)) : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  return w ? SetLongLocked(*w, index, value, sizeof(LONG_PTR)) : 0;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  // Pointer-carrying indices do not fit 32 bits; only the Ptr forms read them.
  if (!w || index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT || index == GWLP_USERDATA)
    return 0;
  // Extra bytes are read four at a time here, eight in the Ptr form on 64-bit builds.
  return static_cast<LONG>(GetLongLocked(*w, index, sizeof(LONG)));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT || index == GWLP_USERDATA)
    return 0;
  LONG_PTR v = value;
  // A style with the top bit set, such as WS_POPUP, is negative as a LONG; going through DWORD
  // keeps the sign from spreading into the upper half.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) v = static_cast<DWORD>(value);
  return static_cast<LONG>(SetLongLocked(*w, index, v, sizeof(LONG)));
}

namespace {

// Properties are named by a string or by an atom.
std::string PropKey(LPCSTR name) {
  // An atom is passed as a pointer with only its low word set. Null would look like atom 0, so
  // callers refuse it beforehand.
  return IS_INTRESOURCE(name) ? AtomKey(LOWORD(reinterpret_cast<ULONG_PTR>(name))) : std::string(name);
}

}  // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !name) return FALSE;
  std::string key = PropKey(name);
  // A second value under the same name replaces the first.
  w->props[key] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !name) return nullptr;
  std::string key = PropKey(name);
  auto it = w->props.find(key);
  // Null can mean a missing property or one stored as null.
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !name) return nullptr;
  std::string key = PropKey(name);
  auto it = w->props.find(key);
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  // Only the entry goes; the handle is returned for the caller to deal with.
  w->props.erase(it);
  return h;
}
