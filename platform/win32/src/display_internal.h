// What the window system tells the display about top-level windows.
#pragma once

#include "user_internal.h"

namespace palix {

// A top-level window was created, shown, hidden, moved, resized, retitled or
// destroyed: the display brings its own window in line.
void SurfaceChanged(Window* top);
// Pixels of a top-level window's surface changed (surface coordinates).
void SurfaceDamaged(Window* top, const RECT& rect);

}  // namespace palix
