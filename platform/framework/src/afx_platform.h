// Window-system calls that not every build of the window system provides
// (bitmap resources). They are declared here once more, weak, so that the
// framework links and runs without them: the framework's wrappers then
// report failure (no bitmap is found).
#pragma once

#include <windows.h>

WIN32_API HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) __attribute__((weak));
