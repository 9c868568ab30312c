// Helpers of the control panel and about sheet tests: pixels of bitmap
// resources, for comparing what a window shows with the pictures.
#pragma once

#include <afxwin.h>

#include <vector>

namespace paneltest {

// The pixels (0x00RRGGBB, top row first) of bitmap resource `id`, or an
// empty vector when it does not load.
std::vector<DWORD> BitmapPixels(UINT id, int* width, int* height);

}  // namespace paneltest
