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

// The X11 display, when one is in use.
class X11Display {
 public:
  virtual ~X11Display() = default;
  static X11Display* Open();  // null when no X display can be opened
  virtual SIZE ScreenSize() const = 0;
  virtual void Changed(Window* top) = 0;
  virtual void Damaged(Window* top, const RECT& rect) = 0;
  virtual void SetCursorShape(UINT_PTR systemCursorId) = 0;
};

}  // namespace palix
