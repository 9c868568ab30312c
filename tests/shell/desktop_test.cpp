// What the plug-in puts on the desktop besides its view, headless: the
// tooltip over an anchor (a window of its own with the anchor's text), the
// popup menu over a world and a read-error box with its tab expanded, the
// last two compared with reference pictures in tests/data/pictures.
#include "plugin_fixture.h"

#include <algorithm>

#include "controls/ctl_test_util.h"
#include "pictures/reference_picture.h"
#include "shell/VmCommands.h"

namespace {

const char kAnchorWorld[] =
    "#VRML V1.0 ascii\n"
    "Separator { PerspectiveCamera { position 0 0 10 }\n"
    "  Material { diffuseColor 0.8 0.6 0.2 }\n"
    "  WWWAnchor { name \"castle.wrl\" description \"Into the castle\"\n"
    "    Cube { width 4 height 4 depth 4 } } }\n";

// A lit red cube, turned so three faces show.
const char kCubeWorld[] =
    "#VRML V1.0 ascii\n"
    "Separator {\n"
    "  PerspectiveCamera { position 0 0 8 }\n"
    "  Rotation { rotation 1 1 0 0.6 }\n"
    "  Material { diffuseColor 0.9 0.2 0.1 }\n"
    "  Cube { width 2 height 2 depth 2 }\n"
    "}\n";

// The visible top-level windows of a class.
std::vector<HWND> ShownOfClass(const char* cls) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == cls && IsWindowVisible(w)) out.push_back(w);
  }
  return out;
}

TEST_F(PlugInTest, AnAnchorsDescriptionShowsInATooltipWindow) {
  Open(NP_EMBED, 200, 200);
  LoadWorld("anchor.wrl", kAnchorWorld);
  HWND view = View()->m_hWnd;
  EXPECT_TRUE(ShownOfClass(TOOLTIPS_CLASSA).empty());
  // The mouse comes onto the anchor and rests there.
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(98, 100));
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  Tick();
  std::vector<HWND> tips = ShownOfClass(TOOLTIPS_CLASSA);
  ASSERT_EQ(tips.size(), 1u) << "no tooltip over the anchor";
  EXPECT_EQ(ctltest::Text(tips[0]), "Into the castle");
  RECT tip, v;
  GetWindowRect(tips[0], &tip);
  GetWindowRect(view, &v);
  EXPECT_EQ(tip.left, v.left + 100);
  EXPECT_GT(tip.top, v.top + 100) << "below the mouse point";
  // Its pixels are the pale tip face with the text on it.
  EXPECT_GT(ctltest::CountColour(tips[0], {0, 0, tip.right - tip.left, tip.bottom - tip.top}, 0xFFFFE1), 20);
  EXPECT_GT(ctltest::CountColour(tips[0], {2, 2, tip.right - tip.left - 2, tip.bottom - tip.top - 2}, 0x000000), 20);
  // Off the anchor it goes, and it comes back on the next anchor visit.
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  Tick();
  EXPECT_TRUE(ShownOfClass(TOOLTIPS_CLASSA).empty());
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(110, 90));
  Tick();
  EXPECT_EQ(ShownOfClass(TOOLTIPS_CLASSA).size(), 1u);
}

TEST_F(PlugInTest, PictureOfThePopupMenuOverAWorld) {
  Open(NP_EMBED, 200, 150);
  LoadWorld("cube.wrl", kCubeWorld);
  // Opened at the cursor, over the view; the user chooses nothing.
  RECT v;
  GetWindowRect(View()->m_hWnd, &v);
  SetCursorPos(v.left + 120, v.top + 30);
  SendMessageA(View()->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(120, 30));
  PalixPumpMessages();
  HWND popup = PalixLastPopupMenuWindow();
  ASSERT_NE(popup, (HWND)NULL);
  RECT m;
  GetWindowRect(popup, &m);
  EXPECT_EQ(m.left, v.left + 120);
  EXPECT_EQ(m.top, v.top + 30);
  std::string made = ctltest::ScreenshotPath("popup_menu_over_world.png");
  ASSERT_TRUE(ctltest::WriteDesktopPng(made, std::max(m.right, v.right) + 20, std::max(m.bottom, v.bottom) + 20,
                                       {m_frame, popup}));
  ExpectMatchesReference(made, "popup_menu_over_world");
}

TEST_F(PlugInTest, PictureOfAReadErrorBoxWithItsTabExpanded) {
  Open(NP_EMBED, 100, 100);
  LoadWorld("bad.wrl", "#VRML V1.0 ascii\nSeparator {\n  Cube { width }\n");
  HWND box = PalixLastMessageBoxWindow();
  ASSERT_NE(box, (HWND)NULL);
  // The text's second line, "\tOccurred at line ...", starts at the first
  // tab stop, eight average characters in, and no box glyph stands there.
  HWND label = NULL;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[32] = "";
    GetClassNameA(c, name, sizeof name);
    if (std::string(name) == "Static") label = c;
  }
  ASSERT_NE(label, (HWND)NULL);
  EXPECT_NE(ctltest::Text(label).find("\n\tOccurred at line"), std::string::npos) << ctltest::Text(label);
  int w = 0, h = 0;
  std::vector<DWORD> px = ctltest::Pixels(label, &w, &h);
  TEXTMETRICA tm{};
  HDC dc = GetDC(label);
  SelectObject(dc, (HGDIOBJ)SendMessageA(label, WM_GETFONT, 0, 0));
  GetTextMetricsA(dc, &tm);
  ReleaseDC(label, dc);
  auto firstInk = [&](int top, int bottom) {
    int first = w;
    for (int y = top; y < std::min(bottom, h); ++y)
      for (int x = 0; x < w; ++x)
        if ((px[size_t(y) * w + x] & 0xFFFFFF) == 0) first = std::min(first, x);
    return first;
  };
  int line = tm.tmHeight;
  int first = firstInk(0, line), second = firstInk(line, 2 * line);
  EXPECT_LT(first, 3);
  EXPECT_GE(second - first, 8 * tm.tmAveCharWidth - 2) << "the tab is not expanded";
  EXPECT_LT(second - first, 8 * tm.tmAveCharWidth + 8);
  SetWindowPos(box, NULL, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r;
  GetWindowRect(box, &r);
  std::string made = ctltest::ScreenshotPath("read_error_box.png");
  ASSERT_TRUE(ctltest::WriteDesktopPng(made, r.right + 20, r.bottom + 20, {box}));
  ExpectMatchesReference(made, "read_error_box");
}

}  // namespace
