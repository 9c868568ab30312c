/*
 * Keeps one process-wide message log that window procedures append to and the tests query through
 * Only and Count. The fixture empties it before and after each test, and destroys the windows
 * listed in made_, so a window created by hand should be added there.
 */
#include "win_test_util.h"

#include <map>

namespace wintest {

std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, msg, wParam, lParam});
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::vector<Received> Only(UINT msg) {
  std::vector<Received> out;
  for (const Received& r : Log())
    if (r.msg == msg) out.push_back(r);
  return out;
}

int Count(UINT msg, HWND hwnd) {
  int n = 0;
  // A null window counts the message for all windows.
  for (const Received& r : Log())
    if (r.msg == msg && (!hwnd || r.hwnd == hwnd)) ++n;
  return n;
}

const char* RecordingClass(UINT style, HBRUSH background) {
  // One class per style and brush pair, named Recording0, Recording1 and so on. The returned
  // pointers stay valid because map nodes do not move and entries are not removed.
  static std::map<std::pair<UINT, HBRUSH>, std::string> names;
  auto key = std::make_pair(style, background);
  auto it = names.find(key);
  if (it != names.end()) return it->second.c_str();
  std::string name = "Recording" + std::to_string(names.size());
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 16;
  wc.cbClsExtra = 8;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name.c_str();
  EXPECT_NE(RegisterClassA(&wc), 0);
  return (names[key] = name).c_str();
}

void WindowTest::SetUp() {
  PalixUseManualClock();
  Log().clear();
}

void WindowTest::TearDown() {
  // Newest first, so children go before their parents; IsWindow skips those a test has already
  // destroyed.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if (IsWindow(*it)) DestroyWindow(*it);
  PalixPumpMessages();
  Log().clear();
}

HWND WindowTest::MakeTop(int width, int height, DWORD style) {
  HWND h = CreateWindowExA(0, RecordingClass(), "top", style, 10, 20, width, height, nullptr, nullptr, nullptr,
                           nullptr);
  EXPECT_NE(h, nullptr);
  made_.push_back(h);
  return h;
}

HWND WindowTest::MakeChild(HWND parent, int id, RECT r, DWORD style) {
  // For a child window the menu parameter carries its id.
  HWND h = CreateWindowExA(0, RecordingClass(), "child", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  EXPECT_NE(h, nullptr);
  made_.push_back(h);
  return h;
}

}  // namespace wintest
