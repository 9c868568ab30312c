/*
 * Loads a bitmap resource and has GDI convert it, whatever its colour depth, to 32-bit pixels.
 */
#include "panel_test_util.h"

namespace paneltest {

std::vector<DWORD> BitmapPixels(UINT id, int* width, int* height) {
  *width = *height = 0;
  CBitmap bitmap;
  BITMAP bm;
  // On failure both sizes stay 0, matching the empty vector.
  if (!bitmap.LoadBitmap(id) || !bitmap.GetBitmap(&bm)) return {};
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  // Rows of 32-bit pixels need no padding, so GetDIBits fills exactly width * height DWORDs.
  std::vector<DWORD> px(size_t(bm.bmWidth) * bm.bmHeight);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(NULL);
  ::GetDIBits(screen, (HBITMAP)bitmap.GetSafeHandle(), 0, UINT(bm.bmHeight), px.data(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(NULL, screen);
  // The top byte carries no colour in BI_RGB; clearing it lets equal colours compare equal.
  for (DWORD& p : px) p &= 0xFFFFFF;
  return px;
}

}  // namespace paneltest
