// palix in a real X window on Xvfb, driven with real X input (XTest): key
// presses and a left-button drag move the camera (the window's pixels
// change), a right click opens the popup menu, whose keyboard choice of
// "Fly" is written to the settings store at once, and the preference sheet
// opens from the menu and closes on Escape, so the modal loops of the menu
// and of the dialog run under X.
#include "XDesktop.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

TEST_F(XDesktop, KeysDragAndThePopupMenuWorkInARealXWindow) {
  viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "320x240", PALIX_EXAMPLES "/welcome.wrl"});
  Window frame = WaitForFrame();
  ASSERT_NE(frame, 0u) << "palix opened no X window";
  XWindowAttributes fa{};
  XGetWindowAttributes(dpy, frame, &fa);
  int width = 0, height = 0;
  std::vector<uint32_t> first = WorldShown(frame, width, height);
  ASSERT_FALSE(first.empty());
  Save(frame, "1_loaded");
  // The view fills the page above the panel; its middle is well inside it.
  int cx = fa.x + width / 2, cy = fa.y + height / 3;
  MoveTo(cx, cy);

  // Walking forward with the arrow key.
  Key(XK_Up, 6);
  std::vector<uint32_t> walked = Changed(frame, first, size_t(width * height / 50), width, height);
  EXPECT_GT(Differing(first, walked), size_t(width * height / 50)) << "the camera did not move on Up";
  Save(frame, "2_walked");

  // A drag to the left turns the camera.
  // The drag steps the camera on a timer while the button is held, so the
  // button stays down until the picture has changed: on a loaded machine the
  // viewer may take the press, the moves and the release all in one go.
  Button(1, true);
  for (int i = 1; i <= 8; ++i) MoveTo(cx - 6 * i, cy);
  WaitUntil([&] {
    int w = 0, h = 0;
    return Differing(walked, Grab(dpy, frame, w, h)) > size_t(width * height / 50);
  });
  Button(1, false);
  std::vector<uint32_t> turned = Changed(frame, walked, size_t(width * height / 50), width, height);
  EXPECT_GT(Differing(walked, turned), size_t(width * height / 50)) << "the camera did not turn on a drag";
  Save(frame, "3_turned");

  // The popup menu: a right click opens it, Down twice and Return choose
  // "Fly", which is written to the settings at once.
  size_t before = TopLevels(dpy).size();
  MoveTo(cx, cy);
  Button(3, true);
  Button(3, false);
  ASSERT_NE(WaitForTopLevels(before + 1), 0u) << "no popup menu window appeared";
  Save(TopLevels(dpy).back(), "4_popup");
  Key(XK_Down, 2);
  Key(XK_Return);
  EXPECT_TRUE(WaitForSetting("Viewer Mode", 1)) << "choosing Fly did not store Viewer Mode 1";

  // The preference sheet: the fourth item from the bottom (counting from
  // the top would depend on which items are greyed). The menu has gone
  // first; the second click is far enough from the first not to make a
  // double click.
  ASSERT_NE(WaitForTopLevels(before), 0u) << "the menu stayed after its choice";
  MoveTo(cx + 12, cy + 12);
  Button(3, true);
  Button(3, false);
  ASSERT_NE(WaitForTopLevels(before + 1), 0u) << "no popup menu window appeared the second time";
  Key(XK_Up, 4);
  Key(XK_Return);
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<Window> tops = TopLevels(dpy);
    return tops.size() == before + 1 && WindowType(dpy, tops.back()) == "DIALOG";
  })) << "the preference sheet did not open";
  Window sheetWindow = TopLevels(dpy).back();
  XWindowAttributes sa{};
  XGetWindowAttributes(dpy, sheetWindow, &sa);
  MoveTo(sa.x + sa.width / 2, sa.y + 8);
  // The screen's picture settles once the sheet is drawn. (The sheet,
  // centred over a small window near the screen's corner, reaches past the
  // screen, and the X server gives no image of a window that does.)
  int sw = 0, sh = 0;
  Settled(DefaultRootWindow(dpy), sw, sh, 1);
  Save(DefaultRootWindow(dpy), "5_preferences");
  // Escape ends the sheet's modal loop (Cancel): its window goes, nothing
  // is written, and the view, clicked on, takes keys again.
  Key(XK_Escape);
  EXPECT_NE(WaitForTopLevels(before), 0u) << "the preference sheet did not close on Escape";
  DWORD mode = 0;
  EXPECT_TRUE(ReadSetting("Viewer Mode", mode) && mode == 1) << "Cancel changed the settings";
  MoveTo(cx, cy);
  Button(1, true);
  Button(1, false);
  std::vector<uint32_t> still = Settled(frame, width, height);
  Key(XK_Up, 6);
  EXPECT_GT(Differing(still, Changed(frame, still, size_t(width * height / 50), width, height)),
            size_t(width * height / 50))
      << "the view took no keys after the sheet";
}

}  // namespace
