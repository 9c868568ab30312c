// Helpers for the controls tests: a parent window that records the
// notifications its controls send, the manual clock, pixels and PNG files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace ctltest {

struct Note {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// What the recording parent received: WM_COMMAND, WM_NOTIFY (the code in
// lParam), WM_HSCROLL/WM_VSCROLL, WM_DRAWITEM (the item state in lParam),
// WM_INITMENUPOPUP and WM_INITMENU.
std::vector<Note>& Notes();
std::vector<Note> Only(UINT msg);

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A visible top-level window of the recording class.
  HWND Parent(int width = 400, int height = 300);
  HWND Child(const char* cls, const char* text, DWORD style, int id, RECT r, HWND parent = nullptr);
  HWND parent_ = nullptr;
};

// A top-level window that prepares its popup menu as the viewer does in
// WM_INITMENUPOPUP (Walk checked, Brighter grey, "Headlight ( 100% )"
// checked), records WM_COMMAND and WM_INITMENUPOPUP, and fills itself dark.
HWND ViewerWindow(RECT r);

// Whether the module's menu and dialog templates can be loaded (menu 174).
bool TemplatesEmbedded();

void Click(HWND hwnd, int x, int y);
void Key(HWND hwnd, UINT vk);
// Runs what is waiting (posted messages, timers due, paints).
void Pump();
void Advance(DWORD ms);

std::vector<DWORD> Pixels(HWND hwnd, int* width, int* height);
// Pixels of `rect` of the window that are exactly `colour` (0x00RRGGBB).
int CountColour(HWND hwnd, RECT rect, DWORD colour);
std::string Text(HWND hwnd);

// Top-level windows drawn onto a teal desktop of the given size, each at
// its screen position, bottom of the list first; written as PNG.
bool WriteDesktopPng(const std::string& path, int width, int height, const std::vector<HWND>& windows);
// Where tests put their screenshots (the build folder).
std::string ScreenshotPath(const std::string& name);

}  // namespace ctltest
