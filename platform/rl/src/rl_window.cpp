// Window output through GDI: the changed rectangles of a device's picture
// go to the window's client area as a top-down 32-bit DIB.
#include "rl_window.h"

#include <windows.h>

namespace rl {

void CopyToWindow(HWND window, const uint32_t* pixels, int width, int height, const Rect& r) {
  HDC dc = GetDC(window);
  if (!dc) return;  // the window has gone; the picture stays in the device
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, r.left, r.top, DWORD(r.right - r.left), DWORD(r.bottom - r.top), r.left, r.top, 0,
                    UINT(height), pixels, &info, DIB_RGB_COLORS);
  ReleaseDC(window, dc);
}

}  // namespace rl
