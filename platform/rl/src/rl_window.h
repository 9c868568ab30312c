// Copying a device's picture into its window.
#pragma once

#include "rl_objects.h"

namespace rl {

// Copies rectangle r of a width x height picture (words 0xAARRGGBB, top row
// first) to the same place in the window's client area.
void CopyToWindow(HWND window, const uint32_t* pixels, int width, int height, const Rect& r);

}  // namespace rl
