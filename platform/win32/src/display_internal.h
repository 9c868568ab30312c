// What the window system tells the display about top-level windows, and
// what it asks of it.
//
// The display is chosen once, at the first top-level window: headless when
// PALIX_DISPLAY is "headless" or no X display can be opened (DISPLAY unset),
// X11 otherwise. Headless keeps the surfaces in memory only; X11 shows each
// top-level window's surface in an X window of its own.
#pragma once

#include "user_internal.h"

namespace palix {

// A top-level window was created, shown, hidden, moved, resized, retitled or
// destroyed: the display brings its own window in line. Called with the
// global lock held.
void SurfaceChanged(Window* top);
// Pixels of a top-level window's surface changed (surface coordinates).
// Called with the global lock held.
void SurfaceDamaged(Window* top, const RECT& rect);
// The cursor to show changed.
void CursorChanged(HCURSOR cursor);
// The mouse capture moved to `capture` (null: released). Called with the
// global lock held.
void CaptureChanged(HWND capture);
// On X, popups without a caption (menus, tooltips, drop-down lists) are
// shown override-redirect: no window manager frames or places them. Every
// other top-level window is the window manager's to frame.
inline bool ShownOverrideRedirect(DWORD style) {
  return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
}
// Whether a window manager frames top-level windows of this style (so that
// dialogs draw no frame and caption of their own). False headless.
bool WindowManagerFrames(DWORD style);
// The display found a top-level window elsewhere than `expected`, its
// rectangle as the display last knew it (the window manager placed or moved
// it, or the user did): the window takes the rectangle `now`, unless the
// program has moved it meanwhile, whose wish then wins.
void FollowDisplayGeometry(HWND hwnd, const RECT& expected, const RECT& now);

// The X11 display, when one is in use.
class X11Display {
 public:
  virtual ~X11Display() = default;
  static X11Display* Open();  // null when no X display can be opened
  virtual SIZE ScreenSize() const = 0;
  virtual void Changed(Window* top) = 0;
  virtual void Damaged(Window* top, const RECT& rect) = 0;
  virtual void SetCursorShape(UINT_PTR systemCursorId) = 0;
  virtual bool WindowManagerRunning() const = 0;
  // The top-level window whose child holds the capture, or null.
  virtual void SetPointerGrab(HWND top) = 0;
  // Returns once everything reported before the call is on the X server.
  virtual void Sync() = 0;
  // How many images went to the window's X window so far.
  virtual unsigned PutCount(HWND top) = 0;
};

}  // namespace palix
