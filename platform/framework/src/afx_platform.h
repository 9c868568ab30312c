// Window-system calls that not every build of the window system provides
// (string and bitmap resources, fonts and text). They are declared here
// once more, weak, so that the framework links and runs without them: the
// framework's wrappers then report failure (no string is found, no text is
// drawn).
#pragma once

#include <windows.h>

WIN32_API int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) __attribute__((weak));
WIN32_API HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) __attribute__((weak));
WIN32_API HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                            LPCSTR) __attribute__((weak));
WIN32_API HFONT CreateFontIndirectA(const LOGFONTA*) __attribute__((weak));
WIN32_API BOOL ExtTextOutA(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*) __attribute__((weak));
WIN32_API BOOL TextOutA(HDC, int, int, LPCSTR, int) __attribute__((weak));
WIN32_API BOOL GetTextExtentPoint32A(HDC, LPCSTR, int, LPSIZE) __attribute__((weak));
WIN32_API BOOL GetTextMetricsA(HDC, LPTEXTMETRICA) __attribute__((weak));
