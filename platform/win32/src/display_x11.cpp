// The X11 display: one X window per top-level window, showing its surface
// with XPutImage; X input turned into window messages; exposure and
// resizing by the window manager handled.
//
// One thread owns the X connection and makes every X call. The window
// system only records what changed (under its lock) and wakes the thread,
// which copies the changed pixels under the lock and talks to the X server
// without it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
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
  RECT rect{0, 0, 0, 0};  // as last given to X (screen coordinates)
  std::string title;
  bool overrideRedirect = false;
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
  bool popup = false;
  RECT damage{0, 0, 0, 0};
  std::vector<uint32_t> pixels;  // the damaged rectangle, row by row
};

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

class X11DisplayImpl : public X11Display {
 public:
  explicit X11DisplayImpl(Display* dpy) : dpy_(dpy) {
    int s = DefaultScreen(dpy_);
    screen_ = SIZE{DisplayWidth(dpy_, s), DisplayHeight(dpy_, s)};
    visual_ = DefaultVisual(dpy_, s);
    depth_ = DefaultDepth(dpy_, s);
    root_ = RootWindow(dpy_, s);
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    if (pipe(wake_) == 0) {
      fcntl(wake_[0], F_SETFL, O_NONBLOCK);
      fcntl(wake_[1], F_SETFL, O_NONBLOCK);
    }
    std::thread([this] { Run(); }).detach();
  }

  SIZE ScreenSize() const override { return screen_; }

  void Changed(Window* top) override {
    pending_[top->handle].sync = true;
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

 private:
  void Wake() {
    char c = 1;
    ssize_t n = write(wake_[1], &c, 1);
    (void)n;
  }

  // Takes what changed since the last round, with the pixels to show.
  std::vector<Snapshot> Collect(unsigned& cursor) {
    Lock lock(GlobalMutex());
    cursor = cursorShape_;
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
        s.popup = (w->style & WS_POPUP) && w->owner;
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
    return out;
  }

  void Apply(const Snapshot& s) {
    auto it = shown_.find(s.hwnd);
    if (!s.alive) {
      if (it != shown_.end()) {
        XDestroyWindow(dpy_, it->second.xid);
        byX_.erase(it->second.xid);
        shown_.erase(it);
      }
      return;
    }
    int w = std::max(1, static_cast<int>(s.rect.right - s.rect.left));
    int h = std::max(1, static_cast<int>(s.rect.bottom - s.rect.top));
    if (it == shown_.end()) {
      XSetWindowAttributes a{};
      a.override_redirect = s.popup ? True : False;
      a.background_pixel = BlackPixel(dpy_, DefaultScreen(dpy_));
      a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
      XWindow xid = XCreateWindow(dpy_, root_, s.rect.left, s.rect.top, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
      XSetWMProtocols(dpy_, xid, &wmDelete_, 1);
      XDefineCursor(dpy_, xid, CursorFor(cursorShown_));
      Shown sh;
      sh.xid = xid;
      sh.rect = s.rect;
      sh.overrideRedirect = s.popup;
      it = shown_.emplace(s.hwnd, sh).first;
      byX_[xid] = s.hwnd;
    }
    Shown& sh = it->second;
    if (sh.title != s.title) {
      XStoreName(dpy_, sh.xid, s.title.c_str());
      sh.title = s.title;
    }
    if (!EqualRect(&sh.rect, &s.rect)) {
      XMoveResizeWindow(dpy_, sh.xid, s.rect.left, s.rect.top, static_cast<unsigned>(w), static_cast<unsigned>(h));
      sh.rect = s.rect;
    }
    if (s.visible && !sh.mapped) {
      XMapRaised(dpy_, sh.xid);
      sh.mapped = true;
    } else if (!s.visible && sh.mapped) {
      XUnmapWindow(dpy_, sh.xid);
      sh.mapped = false;
    }
    if (sh.mapped && !s.pixels.empty()) Put(sh.xid, s);
  }

  void Put(XWindow xid, const Snapshot& s) {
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
    XPutImage(dpy_, xid, DefaultGC(dpy_, DefaultScreen(dpy_)), image, 0, 0, s.damage.left, s.damage.top,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    XDestroyImage(image);  // frees data
  }

  Cursor CursorFor(unsigned shape) {
    auto it = cursors_.find(shape);
    if (it != cursors_.end()) return it->second;
    return cursors_[shape] = XCreateFontCursor(dpy_, shape);
  }

  void Handle(XEvent& e) {
    auto it = byX_.find(e.xany.window);
    if (it == byX_.end()) return;
    HWND hwnd = it->second;
    const Shown& sh = shown_[hwnd];
    switch (e.type) {
      case Expose: {
        Lock lock(GlobalMutex());
        RectUnite(pending_[hwnd].damage, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                          e.xexpose.y + e.xexpose.height});
        break;
      }
      case ConfigureNotify: {
        // The window manager resized the window: the window follows, and
        // its procedure hears of it as usual.
        int w = e.xconfigure.width, h = e.xconfigure.height;
        if (w != sh.rect.right - sh.rect.left || h != sh.rect.bottom - sh.rect.top) {
          shown_[hwnd].rect.right = sh.rect.left + w;
          shown_[hwnd].rect.bottom = sh.rect.top + h;
          SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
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
        DeliverMouse(msg, POINT{sh.rect.left + e.xbutton.x, sh.rect.top + e.xbutton.y}, keys);
        break;
      }
      case MotionNotify:
        DeliverMouse(WM_MOUSEMOVE, POINT{sh.rect.left + e.xmotion.x, sh.rect.top + e.xmotion.y},
                     MouseKeys(e.xmotion.state));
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
      case ClientMessage:
        if (static_cast<Atom>(e.xclient.message_type) == wmProtocols_ &&
            static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_)
          PostMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }

  void Run() {
    for (;;) {
      unsigned cursor = 0;
      std::vector<Snapshot> work = Collect(cursor);
      for (const Snapshot& s : work) Apply(s);
      if (cursor != cursorShown_) {
        cursorShown_ = cursor;
        for (auto& [h, sh] : shown_) XDefineCursor(dpy_, sh.xid, CursorFor(cursor));
      }
      XFlush(dpy_);
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        Handle(e);
      }
      {
        Lock lock(GlobalMutex());
        if (!pending_.empty()) continue;  // exposures to answer
      }
      pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      poll(fds, 2, -1);
      char buf[64];
      while (read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
  }

  Display* dpy_;
  SIZE screen_{0, 0};
  Visual* visual_ = nullptr;
  int depth_ = 24;
  XWindow root_ = 0;
  Atom wmProtocols_ = 0, wmDelete_ = 0;
  int wake_[2] = {-1, -1};
  std::map<HWND, Pending> pending_;  // under the global lock
  unsigned cursorShape_ = XC_left_ptr;  // under the global lock
  unsigned cursorShown_ = XC_left_ptr;  // display thread only
  std::map<HWND, Shown> shown_;         // display thread only
  std::map<XWindow, HWND> byX_;         // display thread only
  std::map<unsigned, Cursor> cursors_;  // display thread only
};

}  // namespace

X11Display* X11Display::Open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  return new X11DisplayImpl(dpy);
}

}  // namespace palix
