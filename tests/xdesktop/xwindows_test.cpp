// palix on an X desktop with a window manager (openbox) that places and
// frames its windows, driven with real X input (XTest) as a person would:
// menus, sheets and tooltips open where the window really is after the
// window manager placed it and the user dragged it; menu letters choose
// their item and a click elsewhere closes the menu; every window carries
// its class, name and kind, and says whose it is (process and machine);
// message boxes are framed once. And, in a
// process of its own, one frame of the engine kit reaches X in one image.
#include "XWindows.h"
#include "rl/RlScene.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

const char kAnchorWorld[] =
    "#VRML V1.0 ascii\n"
    "Separator { PerspectiveCamera { position 0 0 10 }\n"
    "  WWWAnchor { name \"castle.wrl\" description \"Into the castle\"\n"
    "    Cube { width 3 height 3 depth 3 } } }\n";

TEST_F(XWindows, MenusAndSheetsOpenWhereTheWindowReallyIs) {
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u) << "palix opened no window";
  ASSERT_NE(RootRect(dpy, main).left + RootRect(dpy, main).top, 0) << "the window manager did not frame palix";
  // The user moves the window by its title bar.
  RECT placed = RootRect(dpy, main);
  DragTitle(main, 150, -90);
  RECT moved = RootRect(dpy, main);
  ASSERT_NEAR(moved.left - placed.left, 150, 3) << "the window did not move";
  ASSERT_NEAR(moved.top - placed.top, -90, 3);

  // The menu opens at the pointer (high enough in the view for the menu to
  // fit on the screen below it).
  POINT at{moved.left + (moved.right - moved.left) / 2, moved.top + 30};
  RightClick(at);
  Window menu = WaitForType("POPUP_MENU");
  ASSERT_NE(menu, 0u) << "no popup menu";
  RECT m = RootRect(dpy, menu);
  EXPECT_LE(std::abs(m.left - at.x), 3) << "menu at " << m.left << "," << m.top << ", pointer at " << at.x << "," << at.y;
  EXPECT_LE(std::abs(m.top - at.y), 3) << "menu at " << m.left << "," << m.top << ", pointer at " << at.x << "," << at.y;
  Save(DefaultRootWindow(dpy), "openbox_menu");

  // Preferences (its letter P) and About (V, shared with "About Velmire":
  // the first press highlights it, Return chooses it): each sheet is centred
  // on the viewer's window, its owner.
  POINT page = Centre(moved);
  for (KeySym letter : {XK_p, XK_v}) {
    if (letter == XK_v) {
      RightClick(POINT{at.x + 12, at.y});  // far enough from the last not to be a double click
      ASSERT_NE(WaitForType("POPUP_MENU"), 0u);
    }
    Key(letter);
    if (letter == XK_v) Key(XK_Return);
    Window sheet = WaitForType("DIALOG");
    ASSERT_NE(sheet, 0u) << "no sheet for letter " << XKeysymToString(letter);
    // Centred once the window manager has placed it.
    WaitUntil([&] {
      POINT c = Centre(RootRect(dpy, sheet));
      return std::abs(c.x - page.x) <= 3 && std::abs(c.y - page.y) <= 3;
    });
    POINT c = Centre(RootRect(dpy, sheet));
    EXPECT_LE(std::abs(c.x - page.x), 3) << XKeysymToString(letter) << ": sheet centred at " << c.x << "," << c.y
                                        << ", page at " << page.x << "," << page.y;
    EXPECT_LE(std::abs(c.y - page.y), 3) << XKeysymToString(letter) << ": sheet centred at " << c.x << "," << c.y
                                        << ", page at " << page.x << "," << page.y;
    Save(DefaultRootWindow(dpy), letter == XK_p ? "openbox_preferences" : "openbox_about");
    // Escape cancels the preferences; the about sheet has no Cancel, and
    // Return presses its Close.
    Key(letter == XK_p ? XK_Escape : XK_Return);
    EXPECT_TRUE(WaitUntilGone("DIALOG")) << "the sheet did not close";
  }
}

TEST_F(XWindows, AMenuLetterChoosesItsItemAndAClickElsewhereClosesTheMenu) {
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  RECT r = RootRect(dpy, main);
  POINT at{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3};
  RightClick(at);
  ASSERT_NE(WaitForType("POPUP_MENU"), 0u);
  Key(XK_f);  // "&Fly"
  EXPECT_TRUE(WaitForSetting("Viewer Mode", 1)) << "the letter of Fly did not choose it";
  EXPECT_TRUE(WaitUntilGone("POPUP_MENU"));

  // A click on the desktop, off every window of palix, closes the menu and
  // chooses nothing. (Away from the first click: two clicks close together
  // in time and place make a double click.)
  RightClick(POINT{at.x + 12, at.y});
  ASSERT_NE(WaitForType("POPUP_MENU"), 0u);
  ASSERT_TRUE(WaitForPointerGrab()) << "the menu does not hold the pointer";
  POINT off{r.right + 40 < 800 ? r.right + 40 : 5, 595};
  MoveTo(off.x, off.y);
  Button(1, true);
  Button(1, false);
  EXPECT_TRUE(WaitUntilGone("POPUP_MENU")) << "a click elsewhere did not close the menu";
  DWORD mode = 0;
  EXPECT_TRUE(ReadSetting("Viewer Mode", mode) && mode == 1);
  // The letter of Walk, now that no menu is up, chooses nothing: once the
  // key after it has turned the view, the mode is still Fly.
  int w = 0, h = 0;
  std::vector<uint32_t> before = Settled(main, w, h);
  Key(XK_w);
  Key(XK_Left, 3);
  EXPECT_GT(Differing(before, Changed(main, before, size_t(w * h / 50), w, h)), size_t(w * h / 50));
  EXPECT_TRUE(ReadSetting("Viewer Mode", mode) && mode == 1);
}

TEST_F(XWindows, HoveringAnAnchorShowsItsDescriptionInATooltip) {
  Window main = Start(World("anchor.wrl", kAnchorWorld));
  ASSERT_NE(main, 0u);
  RECT r = RootRect(dpy, main);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom - kStatusHeight) / 2};
  // The mouse comes onto the anchor and stays there, moving a little, as a
  // hand does (the world may still be being built when it first arrives).
  Window tip = 0;
  int moves = 0;
  WaitUntil([&] {
    MoveTo(centre.x - 1 - moves++ % 2, centre.y);
    return (tip = WaitForType("TOOLTIP", 100ms)) != 0;
  });
  if (!tip) Save(DefaultRootWindow(dpy), "openbox_no_tooltip");
  ASSERT_NE(tip, 0u) << "no tooltip over the anchor";
  EXPECT_EQ(TextProperty(dpy, tip, "WM_NAME"), "Into the castle");
  RECT t = RootRect(dpy, tip);
  EXPECT_LE(std::abs(t.left - centre.x), 4) << "tip at " << t.left << "," << t.top;
  EXPECT_GT(t.top, centre.y) << "the tip lies below the pointer";
  EXPECT_LT(t.top, centre.y + 40);
  Save(DefaultRootWindow(dpy), "openbox_tooltip");
  // Off the anchor the tip goes.
  MoveTo(r.left + 4, r.top + 4);
  MoveTo(r.left + 5, r.top + 5);
  EXPECT_TRUE(WaitUntilGone("TOOLTIP")) << "the tip stayed off the anchor";
}

// The process that made a window (_NET_WM_PID), or 0.
long ProcessOf(Display* dpy, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// Whose a window says it is: "pid@machine" (_NET_WM_PID, WM_CLIENT_MACHINE),
// as a window manager reads it to offer to end a program that hangs.
std::string WhoseIs(Display* dpy, Window w) {
  return std::to_string(ProcessOf(dpy, w)) + "@" + TextProperty(dpy, w, "WM_CLIENT_MACHINE");
}

// What every window of the palix with process id `pid` must say.
std::string PalixOf(pid_t pid) {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  return std::to_string(pid) + "@" + host;
}

TEST_F(XWindows, EveryWindowCarriesItsClassNameKindAndProcess) {
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  const std::string palix = PalixOf(viewer);
  EXPECT_EQ(WhoseIs(dpy, main), palix) << "the main window";
  EXPECT_EQ(ClassOf(dpy, main), "palix/Palix");
  std::string name = TextProperty(dpy, main, "WM_NAME");
  EXPECT_NE(name.find("welcome.wrl"), std::string::npos) << name;
  EXPECT_EQ(TextProperty(dpy, main, "_NET_WM_NAME"), name);
  RECT r = RootRect(dpy, main);
  RightClick(POINT{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3});
  Window menu = WaitForType("POPUP_MENU");
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(ClassOf(dpy, menu), "palix/Palix");
  EXPECT_EQ(WhoseIs(dpy, menu), palix) << "the menu";
  Key(XK_p);
  Window sheet = WaitForType("DIALOG");
  ASSERT_NE(sheet, 0u);
  EXPECT_EQ(ClassOf(dpy, sheet), "palix/Palix");
  EXPECT_EQ(WhoseIs(dpy, sheet), palix) << "the preference sheet";
  EXPECT_EQ(TextProperty(dpy, sheet, "WM_NAME"), "Preferences");
  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(dpy, sheet, &owner));
  EXPECT_EQ(owner, main) << "the sheet is transient for the viewer's window";
  Key(XK_Escape);
  EXPECT_TRUE(WaitUntilGone("DIALOG"));
}

// Another client destroys palix's window (as `xdotool windowclose` does):
// palix closes as if the user had closed it, instead of running on without
// a window.
TEST_F(XWindows, AWindowDestroyedByAnotherClientClosesPalix) {
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  XDestroyWindow(dpy, main);
  XSync(dpy, False);
  int status = WaitForExit(viewer);
  ASSERT_NE(status, -1) << "palix still runs after its window was destroyed";
  viewer = 0;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Both kinds of read-error box (the system's, without owner, for a small
// world read at once; the framework's, owned, for a larger world read on a
// thread) are framed by the window manager, and only by it: no caption bar
// of their own inside the frame.
TEST_F(XWindows, ReadErrorBoxesAreFramedOnceByTheWindowManager) {
  std::string big = "#VRML V1.0 ascii\n";
  while (big.size() < 4096) big += "# padding to be read on a load thread\n";
  const std::string broken = "Separator {\n  Cube { width }\n}\n";  // a field without its value
  for (const std::string& text : {std::string("#VRML V1.0 ascii\n") + broken, big + broken}) {
    Stop(viewer);
    viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "320x240", World("broken.wrl", text)});
    Window box = WaitForClient(
        [&](Window w) { return WindowType(dpy, w) == "DIALOG" && TextProperty(dpy, w, "WM_NAME") != ""; });
    ASSERT_NE(box, 0u) << "no read-error box for a world of " << text.size() << " bytes";
    EXPECT_EQ(WhoseIs(dpy, box), PalixOf(viewer)) << "the read-error box";
    auto framed = [&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(dpy, box, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      return parent != root;
    };
    EXPECT_TRUE(WaitUntil(framed)) << "the box is not framed by the window manager";
    int bw = 0, bh = 0;
    Settled(box, bw, bh, 1);
    int w = 0, h = 0;
    std::vector<uint32_t> px = Grab(dpy, box, w, h);
    ASSERT_FALSE(px.empty());
    // A caption bar of its own would be a navy band along the top.
    size_t navy = 0;
    for (int y = 0; y < std::min(h, 24); ++y)
      for (int x = 0; x < w; ++x) navy += px[size_t(y) * w + x] == 0x000080;
    EXPECT_LT(navy, size_t(w)) << "the box draws a caption of its own inside the frame";
    Save(DefaultRootWindow(dpy), text.size() > 2048 ? "openbox_error_owned" : "openbox_error_system");
    Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone("DIALOG")) << "the box did not close on Return";
  }
}

// The engine kit's device over a window, in a process of its own (the
// window system keeps its X connection for the life of the process): a frame
// that changes in several places reaches the X window in one image.
TEST_F(XDesktop, AFrameOfTheEngineReachesXInOneImage) {
  ExpectPassesInAChild([](ChildCheck& check) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EngineWindow";
    RegisterClassA(&wc);
    constexpr int kSize = 96;
    HWND window = CreateWindowExA(0, "EngineWindow", "engine", WS_POPUP | WS_VISIBLE, 20, 20, kSize, kSize, nullptr,
                                  nullptr, nullptr, nullptr);
    check(window != nullptr, "a window");
    RlScene s(kSize, kSize);
    s.UseWindow(window);
    RLFrame corners[2];
    s.AddCornerSquares(corners);
    auto frame = [&] {
      s.Render();
      rl_device_update(s.device);
      PalixDisplaySync();
    };
    frame();
    unsigned before = PalixDisplayPutCount(window);
    check(before >= 1, "the first frame was shown");
    for (int step = 0; step < 5; ++step) {
      for (RLFrame f : corners) rl_frame_add_translation(f, RL_COMBINE_AFTER, 0.1f, 0, 0);
      frame();
      RECT rects[8];
      int changed = rl_test_device_last_update(s.device, rects, 8);
      check(changed >= 2, "the frame changed in two places");
      unsigned now = PalixDisplayPutCount(window);
      if (now != before + 1) std::fprintf(stderr, "frame %d: %u images\n", step, now - before);
      check(now == before + 1, "one image for the frame");
      before = now;
    }
  });
}

}  // namespace
