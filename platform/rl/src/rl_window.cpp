// Window output through GDI.
#include "rl_window.h"

namespace rl {

void CopyToWindow(HWND window, const uint32_t* pixels, int width, int height, const Rect& r) {
  (void)window;
  (void)pixels;
  (void)width;
  (void)height;
  (void)r;
}

}  // namespace rl
