// Window-system calls that not every build of the window system provides
// (string and bitmap resources). They are declared here once more, weak, so
// that the framework links and runs without them: the framework's wrappers
// then report failure (no string or bitmap is found).
#pragma once

#include <windows.h>

WIN32_API int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) __attribute__((weak));
WIN32_API HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) __attribute__((weak));
