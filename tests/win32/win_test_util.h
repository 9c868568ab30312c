// Helpers for the window-system tests: a window class whose procedure
// records what it receives, and a fixture on the manual clock.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintest {

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message reaching RecordingProc is appended here.
std::vector<Received>& Log();
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The messages of one kind the log holds, in order.
std::vector<Received> Only(UINT msg);
int Count(UINT msg, HWND hwnd = nullptr);

// Registers a class (once per process) with RecordingProc.
const char* RecordingClass(UINT style = 0, HBRUSH background = nullptr);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A visible top-level window of the recording class.
  HWND MakeTop(int width = 200, int height = 100, DWORD style = WS_POPUP | WS_VISIBLE);
  HWND MakeChild(HWND parent, int id, RECT rect, DWORD style = WS_CHILD | WS_VISIBLE);
  std::vector<HWND> made_;
};

}  // namespace wintest
