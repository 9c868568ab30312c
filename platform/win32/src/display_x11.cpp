// The X11 display: one X window per top-level window, showing its surface
// with XPutImage; X input turned into window messages; exposure, moves and
// resizing by the window manager or the user followed.
//
// One thread owns the X connection and makes every X call. The window
// system only records what changed (under its lock) and wakes the thread,
// which copies the changed pixels under the lock and talks to the X server
// without it. Whatever changed in a window between two rounds goes out as
// one image.
//
// With a window manager: popups without a caption (menus, tooltips,
// drop-down lists) are override-redirect; every other top-level window is
// managed, named (WM_CLASS "palix"/"Palix", WM_NAME and _NET_WM_NAME from its
// text), typed (_NET_WM_WINDOW_TYPE) and transient for its owner, and is
// framed by the window manager alone (dialogs then draw no frame of their
// own). Every window says whose it is (_NET_WM_PID, WM_CLIENT_MACHINE), so
// that a window manager can offer to end a palix that no longer answers.
// Dialogs and message boxes ask for a close box alone (the Motif hints every
// window manager reads), and one shown while its owner is disabled is modal
// to it (_NET_WM_STATE_MODAL). Where the window really is
// on the screen is followed, so that ClientToScreen, menus and centred
// dialogs are right wherever the window manager or the user put it. A
// window placed by the program against its owner (a dialog centred on it)
// while the window manager was still placing the owner is shown once the
// owner is placed, as far from the owner as the program put it.
//
// X errors do not end the program: one about a window of ours that is gone
// (destroyed by another client, or by us while a request for it was on its
// way) is expected and ignored, any other is reported once. A staging
// pixmap the server refuses (BadAlloc, which arrives later) is given up:
// that window's images then go to it directly. A lost connection closes
// every top-level window as the user would.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "display_internal.h"

// Xlib's Window names the X window; ours is palix::Window.
using XWindow = ::Window;

namespace palix {

namespace {

struct Shown {
  XWindow xid = 0;
  bool mapped = false;
  RECT rect{0, 0, 0, 0};  // where the X window is (screen coordinates), as far as this thread knows
  std::string title;
  bool overrideRedirect = false;
  bool owned = false;
  SIZE hinted{-1, -1};  // the size last given in the size hints
  // Where an image too large for one request is put together before it is
  // copied to the window in one (0 until needed), and its size.
  Pixmap staging = 0;
  SIZE stagingSize{0, 0};
  bool stagingRefused = false;  // the server had no room for one: images go to the window directly
  bool placed = false;  // mapped at least once (MapNotify: the window manager has placed it)
  bool everMapped = false;  // asked to be mapped at least once
};

// Where the program put an owned window, and where its owner was then (both
// as the window system knew them), so that the window keeps its place
// against the owner when the owner really is elsewhere.
struct Placement {
  RECT rect{0, 0, 0, 0};
  RECT owner{0, 0, 0, 0};
};

// What the thread must do for one window, gathered under the lock.
struct Pending {
  bool sync = false;
  RECT damage{0, 0, 0, 0};
};

struct Snapshot {
  HWND hwnd;
  bool alive = false;
  bool visible = false;
  RECT rect{0, 0, 0, 0};
  std::string title;
  DWORD style = 0;
  std::string cls;
  HWND owner = nullptr;
  bool placedAgainstOwner = false;
  RECT ownerWhenPlaced{0, 0, 0, 0};  // where the owner was when the program put the window where it is
  bool modal = false;  // its owner is disabled while it shows
  int ownerDepth = 0;  // how many owners above it
  RECT damage{0, 0, 0, 0};
  std::vector<uint32_t> pixels;  // the damaged rectangle, row by row
};

// Window titles are in the ANSI code page, taken here as Latin-1.
std::string Utf8OfLatin1(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

UINT VirtualKeyOf(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(VK_F1 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (k - XK_KP_0));
  switch (k) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_space: return VK_SPACE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: return VK_MENU;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    default: return 0;
  }
}

WPARAM MouseKeys(unsigned state) {
  WPARAM k = 0;
  if (state & Button1Mask) k |= MK_LBUTTON;
  if (state & Button2Mask) k |= MK_MBUTTON;
  if (state & Button3Mask) k |= MK_RBUTTON;
  if (state & ShiftMask) k |= MK_SHIFT;
  if (state & ControlMask) k |= MK_CONTROL;
  return k;
}

unsigned FontCursorFor(UINT_PTR id) {
  switch (id) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32516: return XC_sb_up_arrow;
    case 32642: case 32643: return XC_sizing;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    case 32650: return XC_watch;
    default: return XC_left_ptr;  // the arrow, and a module's own cursors
  }
}

class X11DisplayImpl;
// The process's display, for Xlib's error handlers (which are the process's).
std::atomic<X11DisplayImpl*> g_display{nullptr};

class X11DisplayImpl : public X11Display {
 public:
  explicit X11DisplayImpl(Display* dpy) : dpy_(dpy) {
    int s = DefaultScreen(dpy_);
    screen_ = SIZE{DisplayWidth(dpy_, s), DisplayHeight(dpy_, s)};
    visual_ = DefaultVisual(dpy_, s);
    depth_ = DefaultDepth(dpy_, s);
    root_ = RootWindow(dpy_, s);
    // Xlib sends an image in pieces of at most this much, BIG-REQUESTS or
    // not (the request itself takes 24 bytes).
    maxPutBytes_ = std::min<long>(XMaxRequestSize(dpy_), 65536) * 4 - 24;
    // Copies that report no exposures: their source is a pixmap, always
    // whole.
    XGCValues values{};
    values.graphics_exposures = False;
    copyGc_ = XCreateGC(dpy_, root_, GCGraphicsExposures, &values);
    std::string selection = "WM_S" + std::to_string(s);
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_COMBO",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_MODAL",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_PID",
                           selection.c_str()};
    static_assert(sizeof names / sizeof names[0] == kAtomCount);
    XInternAtoms(dpy_, const_cast<char**>(names), kAtomCount, False, atoms_);
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) hostName_ = host;
    // For tests of the fallback: every staging pixmap asked for is wider
    // than the X protocol lets a server make, so the server refuses it.
    const char* refuse = std::getenv("PALIX_X_REFUSE_STAGING");
    refuseStaging_ = refuse && *refuse == '1';
    InstallErrorHandlers();
    // The root's properties tell when a window manager comes or goes.
    XSelectInput(dpy_, root_, PropertyChangeMask);
    CheckWindowManager();
    if (pipe(wake_) == 0) {
      fcntl(wake_[0], F_SETFL, O_NONBLOCK);
      fcntl(wake_[1], F_SETFL, O_NONBLOCK);
    }
    std::thread thread([this] { Run(); });
    thread_ = thread.get_id();
    thread.detach();
  }

  // An X error of a request: ignored when it only says that one of our
  // windows is gone (DestroyNotify then follows, or followed, for a window
  // another client destroyed), else reported once for its kind.
  void OnError(Display* dpy, const XErrorEvent& e) {
    if (dpy == dpy_ && e.error_code == BadAlloc && e.request_code == kCreatePixmapRequest) {
      auto it = stagingRequests_.find(e.serial);
      if (it != stagingRequests_.end()) {
        refusedStaging_.insert(it->second);
        stagingRequests_.erase(it);
        if (!stagingNoted_) {
          stagingNoted_ = true;
          std::fprintf(stderr,
                       "palix: the X server has no room for a window's staging pixmap; that window's pictures go "
                       "to it directly\n");
        }
        return;
      }
    }
    // What was asked of a refused pixmap before the refusal arrived fails too.
    bool pixmapGone = e.error_code == BadPixmap || e.error_code == BadDrawable;
    if (dpy == dpy_ && pixmapGone && refusedStaging_.count(e.resourceid)) return;
    bool gone = e.error_code == BadWindow || e.error_code == BadDrawable;
    if (dpy == dpy_ && gone && (byX_.count(e.resourceid) || forgotten_.count(e.resourceid))) return;
    std::lock_guard<std::mutex> l(errorMutex_);
    if (!reported_.insert({e.error_code, e.request_code}).second) return;
    char text[128] = "";
    XGetErrorText(dpy, e.error_code, text, sizeof text);
    std::fprintf(stderr, "palix: X error %s (request %d.%d, resource 0x%lx); further errors of this kind are not reported\n",
                 text, e.request_code, e.minor_code, static_cast<unsigned long>(e.resourceid));
  }

  // The connection is gone (the server ended, or the network): every
  // top-level window that is the program's own (no owner) is closed as the
  // user would close it, and this thread, on which Xlib reports it and
  // which must not go back into Xlib, rests for good.
  void OnConnectionLost() {
    if (std::this_thread::get_id() != thread_.load()) return;  // not ours to hold: Xlib ends the process
    {
      std::lock_guard<std::mutex> l(syncMutex_);
      lost_ = true;
      syncDone_.notify_all();
    }
    std::fprintf(stderr, "palix: the connection to the X display was lost\n");
    for (auto& [hwnd, sh] : shown_)
      if (!sh.overrideRedirect && !sh.owned) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    for (;;) pause();
  }

  SIZE ScreenSize() const override { return screen_; }

  bool WindowManagerRunning() const override { return windowManager_.load(); }

  void Changed(Window* top) override {
    pending_[top->handle].sync = true;
    NotePlacement(top);
    Wake();
  }

  void Damaged(Window* top, const RECT& rect) override {
    RectUnite(pending_[top->handle].damage, rect);
    Wake();
  }

  void SetCursorShape(UINT_PTR id) override {
    cursorShape_ = FontCursorFor(id);
    Wake();
  }

  void SetPointerGrab(HWND top) override {
    grabWanted_ = top;
    Wake();
  }

  void Sync() override {
    unsigned want;
    {
      std::lock_guard<std::mutex> l(syncMutex_);
      want = ++syncAsked_;
    }
    Wake();
    for (;;) {
      {
        std::unique_lock<std::mutex> l(syncMutex_);
        if (syncDone_.wait_for(l, std::chrono::milliseconds(5), [&] { return syncReached_ >= want || lost_; }))
          return;
      }
      // Meanwhile the display may be waiting for this thread to take a
      // message it sent (a move the window manager made).
      MSG m;
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
  }

  unsigned PutCount(HWND hwnd) override {
    std::lock_guard<std::mutex> l(syncMutex_);
    auto it = puts_.find(hwnd);
    return it == puts_.end() ? 0 : it->second;
  }

 private:
  enum AtomIndex {
    kWmProtocols,
    kWmDelete,
    kNetWmName,
    kUtf8String,
    kWindowType,
    kTypeNormal,
    kTypeDialog,
    kTypePopupMenu,
    kTypeTooltip,
    kTypeCombo,
    kSupportingWmCheck,
    kWmState,
    kStateModal,
    kMotifHints,
    kNetWmPid,
    kWmSelection,
    kAtomCount
  };

  void InstallErrorHandlers() {
    g_display = this;
    XSetErrorHandler([](Display* dpy, XErrorEvent* e) {
      if (X11DisplayImpl* d = g_display.load()) d->OnError(dpy, *e);
      return 0;
    });
    XSetIOErrorHandler([](Display*) {
      if (X11DisplayImpl* d = g_display.load()) d->OnConnectionLost();
      return 0;
    });
  }

  // An X window of ours that is gone, kept a while so that errors about
  // requests still on their way to it are known for what they are.
  void Remember(XWindow xid) {
    if (!forgotten_.insert(xid).second) return;
    forgottenOrder_.push_back(xid);
    if (forgottenOrder_.size() > kForgottenKept) {
      forgotten_.erase(forgottenOrder_.front());
      forgottenOrder_.pop_front();
    }
  }

  // An owned top-level window moved or was made: where its owner is now is
  // where the program saw it as it placed the window. Under the global lock.
  void NotePlacement(Window* top) {
    auto owner = top->destroyed ? nullptr : FindWindowRecord(top->owner);
    if (!owner) {
      placements_.erase(top->handle);
      return;
    }
    auto [it, fresh] = placements_.try_emplace(top->handle);
    if (fresh || !EqualRect(&it->second.rect, &top->rect)) it->second = Placement{top->rect, owner->rect};
  }

  void Wake() {
    char c = 1;
    ssize_t n = write(wake_[1], &c, 1);
    (void)n;
  }

  // A window manager holds the screen's WM_Sn selection (ICCCM) or names
  // itself on the root (EWMH).
  void CheckWindowManager() {
    bool running = XGetSelectionOwner(dpy_, atoms_[kWmSelection]) != None;
    if (!running) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, root_, atoms_[kSupportingWmCheck], 0, 1, False, XA_WINDOW, &type, &format, &count,
                             &after, &data) == Success) {
        running = type == XA_WINDOW && count == 1;
        if (data) XFree(data);
      }
    }
    windowManager_ = running;
  }

  // Takes what changed since the last round, with the pixels to show.
  std::vector<Snapshot> Collect(unsigned& cursor, HWND& grab) {
    Lock lock(GlobalMutex());
    cursor = cursorShape_;
    grab = grabWanted_;
    std::vector<Snapshot> out;
    for (auto& [hwnd, p] : pending_) {
      Snapshot s;
      s.hwnd = hwnd;
      auto w = FindWindowRecord(hwnd);
      if (w && !w->parent) {
        s.alive = true;
        s.visible = (w->style & WS_VISIBLE) != 0;
        s.rect = w->rect;
        s.title = w->text;
        s.style = w->style;
        s.cls = w->cls ? w->cls->name : std::string();
        s.owner = w->owner;
        auto owner = FindWindowRecord(w->owner);
        s.modal = owner && (owner->style & WS_DISABLED);
        for (auto up = owner; up && s.ownerDepth < kOwnerDepthCounted; up = FindWindowRecord(up->owner))
          ++s.ownerDepth;
        auto placed = placements_.find(hwnd);
        if (owner && placed != placements_.end() && EqualRect(&placed->second.rect, &w->rect)) {
          s.placedAgainstOwner = true;
          s.ownerWhenPlaced = placed->second.owner;
        }
        if (w->surface) {
          RECT all{0, 0, w->surface->width, w->surface->height};
          s.damage = RectIntersect(p.sync ? all : p.damage, all);
          if (!RectEmpty(s.damage)) {
            int width = s.damage.right - s.damage.left;
            s.pixels.resize(static_cast<size_t>(width) * (s.damage.bottom - s.damage.top));
            for (int y = s.damage.top; y < s.damage.bottom; ++y)
              std::memcpy(&s.pixels[static_cast<size_t>(y - s.damage.top) * width], w->surface->Row(y) + s.damage.left,
                          static_cast<size_t>(width) * 4);
          }
        }
      }
      out.push_back(std::move(s));
    }
    pending_.clear();
    // Owners first: a window placed against its owner goes where the owner
    // is as the program last put it.
    std::stable_sort(out.begin(), out.end(),
                     [](const Snapshot& a, const Snapshot& b) { return a.ownerDepth < b.ownerDepth; });
    return out;
  }

  Atom TypeOf(const Snapshot& s) const {
    if (s.cls == "#32768") return atoms_[kTypePopupMenu];
    if (s.cls == "tooltips_class32") return atoms_[kTypeTooltip];
    if (ShownOverrideRedirect(s.style)) return atoms_[kTypeCombo];  // a drop-down list
    if ((s.style & WS_POPUP) || s.owner) return atoms_[kTypeDialog];
    return atoms_[kTypeNormal];
  }

  // What a managed window asks of the window manager: its client area where
  // the window system put it (static gravity); for dialogs, the place the
  // program chose (centred on their owner); a fixed size unless it has a
  // sizing border.
  void SetSizeHints(Shown& sh, const Snapshot& s, const RECT& rect, int w, int h) {
    if (sh.overrideRedirect || (sh.hinted.cx == w && sh.hinted.cy == h)) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PWinGravity | PSize;
    hints->win_gravity = StaticGravity;
    hints->x = rect.left;
    hints->y = rect.top;
    hints->width = w;
    hints->height = h;
    if (s.style & WS_POPUP) hints->flags |= PPosition;
    if (!(s.style & WS_THICKFRAME)) {
      hints->flags |= PMinSize | PMaxSize;
      hints->min_width = hints->max_width = w;
      hints->min_height = hints->max_height = h;
    }
    XSetWMNormalHints(dpy_, sh.xid, hints);
    XFree(hints);
    sh.hinted = SIZE{w, h};
  }

  // What a managed window tells the window manager as it is mapped (the
  // window manager reads these then): whose it is, whether it is modal to
  // that window, and, for dialogs and message boxes, which of the frame's
  // buttons it has: a close box when it has a system menu, minimise and
  // maximise boxes and a sizing border only when its style asks for them.
  void SetManagerHints(Shown& sh, const Snapshot& s) {
    auto owner = s.owner ? shown_.find(s.owner) : shown_.end();
    if (owner != shown_.end()) XSetTransientForHint(dpy_, sh.xid, owner->second.xid);
    Atom states[1];
    int count = 0;
    if (s.modal && owner != shown_.end()) states[count++] = atoms_[kStateModal];
    XChangeProperty(dpy_, sh.xid, atoms_[kWmState], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), count);
    if (TypeOf(s) != atoms_[kTypeDialog]) return;
    enum : long { kFunctions = 1, kDecorations = 2 };
    enum : long { kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
    enum : long { kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32,
                  kDecorMaximize = 64 };
    struct Part {
      DWORD style;
      long function, decoration;
    };
    static constexpr Part kParts[] = {{WS_SYSMENU, kFuncClose, kDecorMenu},
                                      {WS_THICKFRAME, kFuncResize, kDecorResize},
                                      {WS_MINIMIZEBOX, kFuncMinimize, kDecorMinimize},
                                      {WS_MAXIMIZEBOX, kFuncMaximize, kDecorMaximize}};
    long functions = kFuncMove, decorations = kDecorBorder | kDecorTitle;
    for (const Part& p : kParts)
      if (s.style & p.style) {
        functions |= p.function;
        decorations |= p.decoration;
      }
    long hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
    XChangeProperty(dpy_, sh.xid, atoms_[kMotifHints], atoms_[kMotifHints], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
  }

  // Whether the window `owner` is still being placed by the window manager:
  // asked to be mapped but not yet mapped (the window manager maps a window
  // once it has placed it), or itself waiting for its own owner.
  bool OwnerBeingPlaced(HWND owner) const {
    auto it = owner ? shown_.find(owner) : shown_.end();
    if (it == shown_.end()) return false;
    return (it->second.mapped && !it->second.placed) || waiting_.count(owner);
  }

  // Where an owned window goes: where the program put it, moved as far as
  // its owner really is from where the program saw it then (the window
  // manager placed the owner meanwhile, and the window system has not heard
  // of it yet, or had not when the window was placed).
  RECT AgainstOwner(const Snapshot& s) const {
    auto owner = s.placedAgainstOwner ? shown_.find(s.owner) : shown_.end();
    if (owner == shown_.end() || !owner->second.placed) return s.rect;
    const RECT& real = owner->second.rect;
    RECT out = s.rect;
    OffsetRect(&out, real.left - s.ownerWhenPlaced.left, real.top - s.ownerWhenPlaced.top);
    return out;
  }

  // Windows that waited for their owner to be placed go out, whole, once it
  // is (or once they have waited long enough: a window manager that does
  // not answer leaves no box unshown). How long until the next one is
  // overdue, -1 for none.
  int ReleaseWaiting() {
    if (waiting_.empty()) return -1;
    auto now = std::chrono::steady_clock::now();
    auto next = std::chrono::steady_clock::time_point::max();
    Lock lock(GlobalMutex());
    for (auto& [hwnd, w] : waiting_) {
      if (!OwnerBeingPlaced(w.owner) || now >= w.until)
        pending_[hwnd].sync = true;
      else
        next = std::min(next, w.until);
    }
    if (next == std::chrono::steady_clock::time_point::max()) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
  }

  void Destroyed(std::map<HWND, Shown>::iterator it) {
    XDestroyWindow(dpy_, it->second.xid);
    Forget(it);
  }

  // The X window of `it` is gone: nothing of it is kept.
  void Forget(std::map<HWND, Shown>::iterator it) {
    if (it->second.staging) XFreePixmap(dpy_, it->second.staging);
    waiting_.erase(it->first);
    if (it->second.xid == grabbed_) grabbed_ = 0;  // the server let the grab go with the window
    byX_.erase(it->second.xid);
    Remember(it->second.xid);
    {
      std::lock_guard<std::mutex> l(syncMutex_);
      puts_.erase(it->first);
    }
    shown_.erase(it);
  }

  void Apply(const Snapshot& s) {
    auto it = shown_.find(s.hwnd);
    if (!s.alive) {
      if (it != shown_.end()) Destroyed(it);
      waiting_.erase(s.hwnd);
      return;
    }
    int w = std::max(1, static_cast<int>(s.rect.right - s.rect.left));
    int h = std::max(1, static_cast<int>(s.rect.bottom - s.rect.top));
    if (it == shown_.end()) {
      bool override = ShownOverrideRedirect(s.style);
      XSetWindowAttributes a{};
      a.override_redirect = override ? True : False;
      a.background_pixel = BlackPixel(dpy_, DefaultScreen(dpy_));
      a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
      XWindow xid = XCreateWindow(dpy_, root_, s.rect.left, s.rect.top, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
      XSetWMProtocols(dpy_, xid, &atoms_[kWmDelete], 1);
      XDefineCursor(dpy_, xid, CursorFor(cursorShown_));
      // Names and kinds, so that window managers and task bars can name,
      // group and stack the program's windows.
      XClassHint names{const_cast<char*>("palix"), const_cast<char*>("Palix")};
      XSetClassHint(dpy_, xid, &names);
      // Whose it is: the process and the machine it runs on (EWMH asks for
      // both), so a window manager can end a palix that hangs.
      long pid = static_cast<long>(getpid());
      XChangeProperty(dpy_, xid, atoms_[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&pid), 1);
      if (!hostName_.empty()) {
        XTextProperty machine{};
        char* host = const_cast<char*>(hostName_.c_str());
        if (XStringListToTextProperty(&host, 1, &machine)) {
          XSetWMClientMachine(dpy_, xid, &machine);
          XFree(machine.value);
        }
      }
      Atom type = TypeOf(s);
      XChangeProperty(dpy_, xid, atoms_[kWindowType], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&type), 1);
      Shown sh;
      sh.xid = xid;
      sh.rect = s.rect;
      sh.overrideRedirect = override;
      sh.owned = s.owner != nullptr;
      sh.title = "\x01";  // differs from any title, so the first is stored
      it = shown_.emplace(s.hwnd, sh).first;
      byX_[xid] = s.hwnd;
    }
    Shown& sh = it->second;
    // The first time a managed owned window shows: it waits for its owner
    // to be placed, then keeps the place the program gave it against the
    // owner.
    RECT rect = s.rect;
    const bool first = s.visible && !sh.mapped && !sh.everMapped && !sh.overrideRedirect;
    if (first && OwnerBeingPlaced(s.owner)) {
      auto now = std::chrono::steady_clock::now();
      auto [wait, fresh] = waiting_.try_emplace(s.hwnd, Waiting{s.owner, now + kOwnerPlacementWait});
      if (now < wait->second.until) return;  // shown, whole, once the owner is placed
    }
    waiting_.erase(s.hwnd);
    if (first) rect = AgainstOwner(s);
    if (sh.title != s.title) {
      XStoreName(dpy_, sh.xid, s.title.c_str());
      std::string utf8 = Utf8OfLatin1(s.title);
      XChangeProperty(dpy_, sh.xid, atoms_[kNetWmName], atoms_[kUtf8String], 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
      sh.title = s.title;
    }
    if (!EqualRect(&rect, &s.rect)) sh.hinted = SIZE{-1, -1};  // the hints carry the new place
    SetSizeHints(sh, s, rect, w, h);
    if (!EqualRect(&sh.rect, &rect)) {
      XMoveResizeWindow(dpy_, sh.xid, rect.left, rect.top, static_cast<unsigned>(w), static_cast<unsigned>(h));
      sh.rect = rect;
    }
    if (s.visible && !sh.mapped) {
      if (!sh.overrideRedirect) SetManagerHints(sh, s);
      XMapRaised(dpy_, sh.xid);
      sh.mapped = true;
      sh.everMapped = true;
      // The window system hears where the window went (unless the program
      // has moved it again meanwhile).
      if (!EqualRect(&rect, &s.rect)) FollowDisplayGeometry(s.hwnd, s.rect, rect);
    } else if (!s.visible && sh.mapped) {
      XUnmapWindow(dpy_, sh.xid);
      sh.mapped = false;
    }
    if (sh.mapped && !s.pixels.empty()) Put(s.hwnd, sh, s);
  }

  // The staging pixmap of a window, at least width x height; 0 when none
  // can be made. The server may still refuse it (BadAlloc comes later):
  // the request is remembered by its serial until it has been answered.
  Pixmap StagingFor(Shown& sh, int width, int height) {
    if (sh.stagingRefused) return 0;
    if (sh.staging && sh.stagingSize.cx >= width && sh.stagingSize.cy >= height) return sh.staging;
    if (sh.staging) XFreePixmap(dpy_, sh.staging);
    sh.stagingSize = SIZE{std::max<LONG>(sh.stagingSize.cx, width), std::max<LONG>(sh.stagingSize.cy, height)};
    const unsigned long serial = NextRequest(dpy_);
    const unsigned asked = refuseStaging_ ? kBeyondProtocol : static_cast<unsigned>(sh.stagingSize.cx);
    sh.staging = XCreatePixmap(dpy_, sh.xid, asked, static_cast<unsigned>(sh.stagingSize.cy),
                               static_cast<unsigned>(depth_));
    if (sh.staging) stagingRequests_[serial] = sh.staging;
    return sh.staging;
  }

  // A window whose staging pixmap the server refused puts its images
  // directly from now on, and shows again whole (the frame that went
  // through the refused pixmap never arrived).
  void GiveUpRefusedStaging() {
    const unsigned long answered = LastKnownRequestProcessed(dpy_);
    for (auto it = stagingRequests_.begin(); it != stagingRequests_.end() && it->first <= answered;)
      it = stagingRequests_.erase(it);
    if (refusedStaging_.empty()) return;
    for (auto& [hwnd, sh] : shown_) {
      if (!sh.staging || !refusedStaging_.count(sh.staging)) continue;
      sh.staging = 0;
      sh.stagingSize = SIZE{0, 0};
      sh.stagingRefused = true;
      Lock lock(GlobalMutex());
      pending_[hwnd].sync = true;
    }
    // Their ids stay known, for errors still on their way about them.
    if (refusedStaging_.size() > kForgottenKept) refusedStaging_.clear();
  }

  // Whatever changed in the window since the last round reaches it in one
  // request, so that no one (a screen grab, a compositor) ever sees part of
  // a frame: an image small enough goes to the window at once; a larger
  // one, which Xlib would send in pieces of a few rows that other clients
  // can see land one after the other, is put together in the window's
  // staging pixmap and copied from there.
  void Put(HWND hwnd, Shown& sh, const Snapshot& s) {
    const XWindow xid = sh.xid;
    int width = s.damage.right - s.damage.left, height = s.damage.bottom - s.damage.top;
    // Our pixels are 0x00RRGGBB words: a 24-bit true-colour visual with the
    // usual masks takes them as they are; any other visual goes pixel by pixel.
    bool direct = depth_ >= 24 && visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                  visual_->blue_mask == 0xFF;
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(width) * height * 4));
    if (!data) return;
    XImage* image = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) {
      std::free(data);
      return;
    }
    if (direct && image->bits_per_pixel == 32) {
      std::memcpy(data, s.pixels.data(), static_cast<size_t>(width) * height * 4);
    } else {
      auto scale = [](uint32_t v, unsigned long mask) -> unsigned long {
        if (!mask) return 0;
        int shift = 0, bits = 0;
        while (!((mask >> shift) & 1)) ++shift;
        while ((mask >> (shift + bits)) & 1) ++bits;
        return ((v * ((1ul << bits) - 1) + 127) / 255) << shift;
      };
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          uint32_t p = s.pixels[static_cast<size_t>(y) * width + x];
          XPutPixel(image, x, y,
                    scale((p >> 16) & 0xFF, visual_->red_mask) | scale((p >> 8) & 0xFF, visual_->green_mask) |
                        scale(p & 0xFF, visual_->blue_mask));
        }
    }
    const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    const Pixmap staging =
        static_cast<long>(image->bytes_per_line) * height > maxPutBytes_ ? StagingFor(sh, width, height) : 0;
    if (staging) {
      XPutImage(dpy_, staging, copyGc_, image, 0, 0, 0, 0, w, h);
      XCopyArea(dpy_, staging, xid, copyGc_, 0, 0, w, h, s.damage.left, s.damage.top);
    } else {
      XPutImage(dpy_, xid, copyGc_, image, 0, 0, s.damage.left, s.damage.top, w, h);
    }
    XDestroyImage(image);  // frees data
    std::lock_guard<std::mutex> l(syncMutex_);
    ++puts_[hwnd];
  }

  Cursor CursorFor(unsigned shape) {
    auto it = cursors_.find(shape);
    if (it != cursors_.end()) return it->second;
    return cursors_[shape] = XCreateFontCursor(dpy_, shape);
  }

  // While a popup (a menu, a drop-down list) holds the capture, the pointer
  // is grabbed to it: a click anywhere on the screen comes to the popup, as
  // it does on Windows, and closes it. The program's own windows still get
  // their events (owner events).
  void UpdateGrab(HWND want) {
    auto it = want ? shown_.find(want) : shown_.end();
    XWindow target = it != shown_.end() && it->second.overrideRedirect && it->second.mapped ? it->second.xid : 0;
    retryGrab_ = false;
    if (target == grabbed_) return;
    if (grabbed_) {
      XUngrabPointer(dpy_, CurrentTime);
      grabbed_ = 0;
    }
    if (!target) return;
    if (XGrabPointer(dpy_, target, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
      grabbed_ = target;
    else
      retryGrab_ = true;  // another client holds the pointer for a moment
  }

  // The X window is somewhere else, or has another size, than the window
  // system thinks: the window follows, and its procedure hears of it as usual.
  void Follow(HWND hwnd, const RECT& now) {
    Shown& sh = shown_[hwnd];
    if (EqualRect(&sh.rect, &now)) return;
    RECT before = sh.rect;
    sh.rect = now;
    FollowDisplayGeometry(hwnd, before, now);
  }

  // Where the X window's top-left corner is on the screen.
  POINT RootPosition(XWindow xid) {
    int x = 0, y = 0;
    XWindow child = 0;
    XTranslateCoordinates(dpy_, xid, root_, 0, 0, &x, &y, &child);
    return POINT{x, y};
  }

  void Handle(XEvent& e) {
    if (e.xany.window == root_) {
      if (e.type == PropertyNotify && e.xproperty.atom == atoms_[kSupportingWmCheck]) CheckWindowManager();
      return;
    }
    auto it = byX_.find(e.xany.window);
    if (it == byX_.end()) return;
    HWND hwnd = it->second;
    Shown& sh = shown_[hwnd];
    switch (e.type) {
      case Expose: {
        Lock lock(GlobalMutex());
        RectUnite(pending_[hwnd].damage, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                          e.xexpose.y + e.xexpose.height});
        break;
      }
      case ConfigureNotify: {
        // A window manager's own notice gives the position on the screen; the
        // server's is relative to the parent, which for a framed window is
        // the frame.
        const XConfigureEvent& c = e.xconfigure;
        POINT at = c.send_event ? POINT{c.x, c.y} : RootPosition(sh.xid);
        Follow(hwnd, RECT{at.x, at.y, at.x + c.width, at.y + c.height});
        break;
      }
      case MapNotify: {
        // A window manager maps a window once it has placed it: where it
        // is now is where it was put.
        sh.placed = true;
        POINT at = RootPosition(sh.xid);
        Follow(hwnd, RECT{at.x, at.y, at.x + (sh.rect.right - sh.rect.left), at.y + (sh.rect.bottom - sh.rect.top)});
        break;
      }
      case ReparentNotify: {
        POINT at = RootPosition(sh.xid);
        Follow(hwnd, RECT{at.x, at.y, at.x + (sh.rect.right - sh.rect.left), at.y + (sh.rect.bottom - sh.rect.top)});
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        UINT msg = 0;
        WPARAM keys = MouseKeys(e.xbutton.state);
        bool down = e.type == ButtonPress;
        WPARAM bit = 0;
        switch (e.xbutton.button) {
          case Button1: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; bit = MK_LBUTTON; break;
          case Button2: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; bit = MK_MBUTTON; break;
          case Button3: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; bit = MK_RBUTTON; break;
          default: return;  // wheel steps
        }
        // X reports the state before the event; messages carry the state after it.
        keys = down ? (keys | bit) : (keys & ~bit);
        DeliverMouse(msg, POINT{e.xbutton.x_root, e.xbutton.y_root}, keys);
        break;
      }
      case MotionNotify:
        DeliverMouse(WM_MOUSEMOVE, POINT{e.xmotion.x_root, e.xmotion.y_root}, MouseKeys(e.xmotion.state));
        break;
      case KeyPress:
      case KeyRelease: {
        UINT vk = VirtualKeyOf(XLookupKeysym(&e.xkey, 0));
        if (!vk) break;
        bool down = e.type == KeyPress;
        LPARAM lp = 1 | (static_cast<LPARAM>(e.xkey.keycode & 0xFF) << 16);
        if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
        DeliverKey(down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
        break;
      }
      case FocusIn:
        if (!GetFocus()) SetFocus(hwnd);
        break;
      case DestroyNotify:
        // Another client destroyed the X window (the window system forgets
        // its own before they go): it is forgotten, so that nothing is asked
        // of it again, and the window is closed as the user would close it.
        if (e.xdestroywindow.window == sh.xid) {
          Forget(shown_.find(hwnd));
          PostMessageA(hwnd, WM_CLOSE, 0, 0);
        }
        break;
      case ClientMessage:
        if (static_cast<Atom>(e.xclient.message_type) == atoms_[kWmProtocols] &&
            static_cast<Atom>(e.xclient.data.l[0]) == atoms_[kWmDelete])
          PostMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }

  void Run() {
    for (;;) {
      unsigned asked;
      {
        std::lock_guard<std::mutex> l(syncMutex_);
        asked = syncAsked_;
      }
      unsigned cursor = 0;
      HWND grab = nullptr;
      std::vector<Snapshot> work = Collect(cursor, grab);
      for (const Snapshot& s : work) Apply(s);
      if (cursor != cursorShown_) {
        cursorShown_ = cursor;
        for (auto& [h, sh] : shown_) XDefineCursor(dpy_, sh.xid, CursorFor(cursor));
      }
      UpdateGrab(grab);
      bool syncing = asked != syncReached_;
      if (syncing)
        XSync(dpy_, False);
      else
        XFlush(dpy_);
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        Handle(e);
      }
      GiveUpRefusedStaging();
      const int overdueIn = ReleaseWaiting();
      if (syncing) {
        std::lock_guard<std::mutex> l(syncMutex_);
        syncReached_ = asked;
        syncDone_.notify_all();
      }
      {
        Lock lock(GlobalMutex());
        if (!pending_.empty()) continue;  // exposures to answer
      }
      {
        std::lock_guard<std::mutex> l(syncMutex_);
        if (syncAsked_ != syncReached_) continue;
      }
      pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int timeout = retryGrab_ ? kGrabRetryMs : -1;
      if (overdueIn >= 0 && (timeout < 0 || overdueIn < timeout)) timeout = overdueIn;
      poll(fds, 2, timeout);
      char buf[64];
      while (read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
  }

  static constexpr int kGrabRetryMs = 20;
  // How long an owned window waits at most for the window manager to place
  // its owner.
  static constexpr std::chrono::milliseconds kOwnerPlacementWait{3000};
  struct Waiting {
    HWND owner;
    std::chrono::steady_clock::time_point until;
  };
  static constexpr size_t kForgottenKept = 4096;
  static constexpr int kOwnerDepthCounted = 8;
  // The X protocol's CreatePixmap request (X_CreatePixmap; Xproto.h is not
  // included, as its BOOL is not ours).
  static constexpr int kCreatePixmapRequest = 53;
  // Wider than any pixmap an X server makes (the protocol's coordinates are
  // signed 16-bit): the test switch's staging pixmaps are refused so.
  static constexpr unsigned kBeyondProtocol = 32768;

  Display* dpy_;
  SIZE screen_{0, 0};
  Visual* visual_ = nullptr;
  int depth_ = 24;
  long maxPutBytes_ = 0;  // the most one XPutImage request carries
  GC copyGc_ = nullptr;
  XWindow root_ = 0;
  Atom atoms_[kAtomCount] = {};
  int wake_[2] = {-1, -1};
  std::atomic<bool> windowManager_{false};
  std::map<HWND, Pending> pending_;  // under the global lock
  unsigned cursorShape_ = XC_left_ptr;  // under the global lock
  HWND grabWanted_ = nullptr;           // under the global lock
  unsigned cursorShown_ = XC_left_ptr;  // display thread only
  XWindow grabbed_ = 0;                 // display thread only
  bool retryGrab_ = false;              // display thread only
  std::map<HWND, Shown> shown_;         // display thread only
  std::map<HWND, Waiting> waiting_;     // display thread only: first shows held back for the owner's placement
  std::map<HWND, Placement> placements_;  // under the global lock
  std::map<unsigned long, Pixmap> stagingRequests_;  // display thread only: by request serial, until answered
  std::set<Pixmap> refusedStaging_;     // display thread only
  bool stagingNoted_ = false;           // display thread only
  bool refuseStaging_ = false;
  std::string hostName_;
  std::map<XWindow, HWND> byX_;         // display thread only
  std::map<unsigned, Cursor> cursors_;  // display thread only
  std::set<XWindow> forgotten_;         // display thread only
  std::deque<XWindow> forgottenOrder_;  // display thread only, oldest first
  std::atomic<std::thread::id> thread_{};
  std::mutex errorMutex_;
  std::set<std::pair<int, int>> reported_;  // error and request codes, under errorMutex_
  std::mutex syncMutex_;                // guards what follows
  std::condition_variable syncDone_;
  unsigned syncAsked_ = 0, syncReached_ = 0;
  bool lost_ = false;
  std::map<HWND, unsigned> puts_;
};

}  // namespace

X11Display* X11Display::Open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  return new X11DisplayImpl(dpy);
}

}  // namespace palix
