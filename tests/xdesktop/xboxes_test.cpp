// Boxes, sheets and the menu on a desktop with a window manager (openbox),
// used as a person would: a read-error box belongs to palix's window
// (transient for it, centred on it wherever it was moved, above it after
// a click on the window, modal, Return on its OK) and closing palix while
// it is up ends the box, then palix, in order; boxes and sheets ask for a
// close box alone; the menu at the screen's corner opens beside the pointer
// and the release of the click that opened it chooses nothing; after a
// sheet closes, however it is closed, the arrow keys turn the view again;
// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up turn a sheet's
// pages, round from the last to the first.
#include <fstream>
#include <map>
#include <sstream>

#include "XWindows.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

// A world too small to be read on a thread of its own, with a fault: its
// read errors come in the system's box while the parse waits for it.
const char kBrokenWorld[] = "#VRML V1.0 ascii\nSeparator { Cube { colour 1 } }\n";

// A world whose one big anchor leads to the broken world.
const char kAnchorToBroken[] =
    "#VRML V1.0 ascii\n"
    "Separator { PerspectiveCamera { position 0 0 6 }\n"
    "  WWWAnchor { name \"broken.wrl\" description \"To the broken world\"\n"
    "    Cube { width 6 height 6 depth 1 } } }\n";

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The viewer's settings store, as text (every value it holds).
std::string Store(const std::string& settings) {
  std::string all;
  std::string dir = settings + "/palix";
  if (!std::filesystem::exists(dir)) return all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) all += e.path().filename().string() + ":" + FileText(e.path().string());
  return all;
}

// Whether `upper` is stacked above `lower` (both palix's clients; compared by
// the top-level windows that hold them, the window manager's frames).
bool StackedAbove(Display* dpy, Window upper, Window lower) {
  auto frameOf = [&](Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    for (;;) {
      if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return w;
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
  };
  std::vector<Window> tops = TopLevels(dpy);
  auto u = std::find(tops.begin(), tops.end(), frameOf(upper));
  auto l = std::find(tops.begin(), tops.end(), frameOf(lower));
  return u != tops.end() && l != tops.end() && u > l;
}

struct XBoxes : XWindows {
  // The read-error box (a dialog captioned "Error"), or 0.
  Window WaitForErrorBox() {
    return WaitForClient(
        [&](Window w) { return WindowType(dpy, w) == "DIALOG" && TextProperty(dpy, w, "WM_NAME") == "Error"; });
  }

  // Clicks the anchor at `at` until the broken world's read-error box
  // shows; the box, or 0. The world with the anchor may still be loading
  // when its window first looks settled (the panel is drawn, the view not
  // yet): a click then meets no anchor, and a person would click again.
  // The clicks are seconds apart, never a double click.
  Window FollowAnchorToErrorBox(POINT at) {
    auto last = std::chrono::steady_clock::now() - 1h;
    return WaitForClient([&](Window w) {
      if (WindowType(dpy, w) == "DIALOG" && TextProperty(dpy, w, "WM_NAME") == "Error") return true;
      if (std::chrono::steady_clock::now() - last > 2s) {
        MoveTo(at.x, at.y);
        Button(1, true);
        Button(1, false);
        last = std::chrono::steady_clock::now();
      }
      return false;
    });
  }

  // Presses `key` while `held` (modifier keys) are down, as one chord.
  void Chord(const std::vector<KeySym>& held, KeySym key) {
    for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, 0);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), True, 0);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, key), False, 0);
    for (KeySym k : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, 0);
    XFlush(dpy);
  }

  // Opens a sheet from the menu (P "Preferences...", V "About VR Palix...",
  // with Return as V is shared) with a right click at `at`; the sheet, drawn,
  // or 0.
  Window OpenSheet(KeySym letter, POINT at) {
    RightClick(at);
    if (!WaitForType("POPUP_MENU")) return 0;
    Key(letter);
    if (letter == XK_v) Key(XK_Return);
    Window sheet = WaitForType("DIALOG");
    if (!sheet) return 0;
    int w = 0, h = 0;
    Settled(sheet, w, h, 1);
    return sheet;
  }

  // palix's exit status once it has ended (viewer then forgotten), or -1.
  int ExitStatus() {
    int status = WaitForExit(viewer);
    if (status != -1) viewer = 0;
    return status;
  }
};

TEST_F(XBoxes, ClosingPalixWhileAReadErrorBoxIsUpEndsTheBoxThenPalix) {
  // The close box of palix's window (or Alt+F4 on it: the window manager
  // sends the same request), and SIGTERM, which closes palix as its window
  // does; an orderly exit either way, with the status palix gives for it.
  struct Row {
    const char* how;
    bool signal;
  } rows[] = {{"the window's close box", false}, {"SIGTERM", true}};
  std::string world = World("b.wrl", kBrokenWorld);
  for (const Row& r : rows) {
    viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "320x240", world});
    Window main = WaitForType("NORMAL");
    ASSERT_NE(main, 0u) << r.how;
    ASSERT_NE(WaitForErrorBox(), 0u) << r.how << ": no read-error box";
    if (r.signal)
      kill(viewer, SIGTERM);
    else
      CloseAsTheWindowManagerDoes(dpy, main);
    int status = ExitStatus();
    ASSERT_NE(status, -1) << r.how << ": palix still runs";
    ASSERT_TRUE(WIFEXITED(status)) << r.how << ": palix ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), r.signal ? 128 + SIGTERM : 0) << r.how;
  }
}

// A world opened at start-up that has read errors: its box comes while the
// window manager is still placing palix's new window, and is centred on the
// window where the window manager put it, at either size (openbox puts the
// large one in the screen's corner, the small one elsewhere).
TEST_F(XBoxes, TheErrorBoxOfAWorldOpenedAtStartUpIsCentredOnTheWindowWhereTheWindowManagerPutIt) {
  std::string world = World("b.wrl", kBrokenWorld);
  for (const char* size : {"640x480", "320x240"}) {
    viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", size, world});
    Window main = WaitForType("NORMAL");
    ASSERT_NE(main, 0u) << size;
    Window box = WaitForErrorBox();
    ASSERT_NE(box, 0u) << size << ": no read-error box";
    // Once both are mapped, neither moves on its own: the box is where it
    // was put, and must be centred.
    int bw = 0, bh = 0;
    Settled(box, bw, bh, 1);
    POINT page = Centre(RootRect(dpy, main)), c = Centre(RootRect(dpy, box));
    EXPECT_TRUE(std::abs(c.x - page.x) <= 3 && std::abs(c.y - page.y) <= 3)
        << size << ": box centred at " << c.x << "," << c.y << ", window at " << page.x << "," << page.y;
    Save(DefaultRootWindow(dpy), (std::string("openbox_error_box_at_start_up_") + size).c_str());
    CloseAsTheWindowManagerDoes(dpy, main);
    int status = ExitStatus();
    ASSERT_NE(status, -1) << size << ": palix still runs";
  }
}

TEST_F(XBoxes, TheSmallWorldsErrorBoxBelongsToItsWindowWhereverItWasMoved) {
  World("broken.wrl", kBrokenWorld);
  Window main = Start(World("anchor.wrl", kAnchorToBroken));
  ASSERT_NE(main, 0u);
  DragTitle(main, 140, 80);
  RECT moved = RootRect(dpy, main);
  // The anchor fills the view: a click follows it, and the broken world,
  // read at once on palix's own thread, reports its error.
  POINT view{(moved.left + moved.right) / 2, moved.top + (moved.bottom - moved.top) / 3};
  Window box = FollowAnchorToErrorBox(view);
  ASSERT_NE(box, 0u) << "no read-error box after the anchor";
  EXPECT_EQ(TransientFor(dpy, box), main) << "the box is not transient for palix's window";
  EXPECT_EQ(AtomList(dpy, box, "_NET_WM_STATE", "_NET_WM_STATE_").count("MODAL"), 1u) << "the box is not modal";
  POINT page = Centre(RootRect(dpy, main));
  EXPECT_TRUE(WaitUntil([&] {
    POINT c = Centre(RootRect(dpy, box));
    return std::abs(c.x - page.x) <= 3 && std::abs(c.y - page.y) <= 3;
  })) << "box centred at " << Centre(RootRect(dpy, box)).x << "," << Centre(RootRect(dpy, box)).y
      << ", window at " << page.x << "," << page.y;
  int bw = 0, bh = 0;
  Settled(box, bw, bh, 1);
  Save(DefaultRootWindow(dpy), "openbox_error_box_over_moved_window");

  // A click on palix's window leaves the box above it, and Return, the
  // box's default button, still closes it (and any box the parse shows
  // after it).
  MoveTo(moved.left + 10, moved.top + 10);
  Button(1, true);
  Button(1, false);
  XSync(dpy, False);
  EXPECT_TRUE(WaitUntil([&] { return StackedAbove(dpy, box, main); })) << "the box went behind the window";
  EXPECT_TRUE(WaitUntil([&] {
    XSync(dpy, False);
    for (Window w : ClientsOf(dpy, "Palix"))
      if (WindowType(dpy, w) == "DIALOG") {
        Key(XK_Return);
        return false;
      }
    return true;
  })) << "Return did not close the box";
  CloseAsTheWindowManagerDoes(dpy, main);
  int status = ExitStatus();
  ASSERT_NE(status, -1) << "palix still runs";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(XBoxes, BoxesAndSheetsAskForACloseBoxAlone) {
  World("broken.wrl", kBrokenWorld);
  Window main = Start(World("anchor.wrl", kAnchorToBroken));
  ASSERT_NE(main, 0u);
  RECT r = RootRect(dpy, main);
  auto check = [&](Window w, const char* what) {
    std::set<std::string> actions = AtomList(dpy, w, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_");
    EXPECT_EQ(actions.count("CLOSE"), 1u) << what;
    EXPECT_EQ(actions.count("MAXIMIZE_HORZ") + actions.count("MAXIMIZE_VERT"), 0u) << what;
    EXPECT_EQ(actions.count("RESIZE"), 0u) << what;
    // The buttons asked for (Motif hints: flags, functions, decorations):
    // move and close; border, title and the close box's menu; no minimise
    // or maximise button.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom hints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    ASSERT_EQ(XGetWindowProperty(dpy, w, hints, 0, 5, False, hints, &type, &format, &count, &after, &data), Success);
    ASSERT_EQ(count, 5u) << what << ": no Motif hints";
    const long* h = reinterpret_cast<const long*>(data);
    EXPECT_EQ(h[1], 4 | 32) << what << ": functions";
    EXPECT_EQ(h[2], 2 | 8 | 16) << what << ": decorations";
    XFree(data);
  };
  RightClick(POINT{(r.left + r.right) / 2, r.top + 30});
  ASSERT_NE(WaitForType("POPUP_MENU"), 0u);
  Key(XK_p);
  Window sheet = WaitForType("DIALOG");
  ASSERT_NE(sheet, 0u);
  WaitUntil([&] { return !AtomList(dpy, sheet, "_NET_WM_ALLOWED_ACTIONS", "").empty(); });
  check(sheet, "the preference sheet");
  Save(DefaultRootWindow(dpy), "openbox_sheet_close_box_only");
  Key(XK_Escape);
  ASSERT_TRUE(WaitUntilGone("DIALOG"));
  Window box = FollowAnchorToErrorBox(POINT{r.left + (r.right - r.left) / 2 + 12, r.top + (r.bottom - r.top) / 3});
  ASSERT_NE(box, 0u);
  WaitUntil([&] { return !AtomList(dpy, box, "_NET_WM_ALLOWED_ACTIONS", "").empty(); });
  check(box, "the read-error box");
  int bw = 0, bh = 0;
  Settled(box, bw, bh, 1);
  Save(DefaultRootWindow(dpy), "openbox_box_close_box_only");
}

TEST_F(XBoxes, ARightClickAtTheScreensCornerOpensTheMenuBesideThePointerAndChoosesNothing) {
  // The window dragged so far down and right that its view covers the
  // screen's corner (the panel and the status line are off the screen).
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
  POINT corner{sw - 20, sh - 20};
  constexpr int kBelowView = kStatusHeight + 36;  // the status line and the panel
  RECT r = RootRect(dpy, main);
  DragTitle(main, sw + 20 - r.right, sh + 20 - (r.bottom - kBelowView));
  r = RootRect(dpy, main);
  RECT view{r.left, r.top, r.right, r.bottom - kBelowView};
  ASSERT_TRUE(PtInRect(&view, corner)) << "the view does not reach the corner: " << view.left << "," << view.top
                                       << " to " << view.right << "," << view.bottom;
  std::string stored = Store(settings);
  RightClick(corner);
  Window menu = WaitForType("POPUP_MENU");
  ASSERT_NE(menu, 0u) << "no menu";
  RECT m = RootRect(dpy, menu);
  EXPECT_LE(std::abs(m.right - corner.x), 3) << "menu " << m.left << "," << m.top << " to " << m.right << ","
                                             << m.bottom;
  EXPECT_LE(std::abs(m.bottom - corner.y), 3) << "menu " << m.left << "," << m.top << " to " << m.right << ","
                                              << m.bottom;
  int w = 0, h = 0;
  std::vector<uint32_t> shown = Settled(menu, w, h, 1);
  Save(DefaultRootWindow(dpy), "openbox_menu_at_the_corner");
  // The release has been taken once Down, the key after it, highlights an
  // item: the menu is still up, and nothing was chosen.
  Key(XK_Down);
  EXPECT_GT(Differing(shown, Changed(menu, shown, 20, w, h, 1)), 20u) << "the menu closed on the release";
  Key(XK_Escape);
  EXPECT_TRUE(WaitUntilGone("POPUP_MENU"));
  EXPECT_EQ(Store(settings), stored) << "a setting changed";
  // palix ends cleanly (nothing of the menu is left behind at exit).
  CloseAsTheWindowManagerDoes(dpy, main);
  int status = WaitForExit(viewer);
  ASSERT_NE(status, -1);
  viewer = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(XBoxes, AfterASheetClosesTheArrowKeysTurnTheViewAgain) {
  // Each sheet and each way of closing it; About has no Cancel, yet Escape
  // and the window manager's close box close it too.
  enum How { kEscape, kReturn, kCloseBox };
  struct Row {
    KeySym letter;  // in the menu: P "Preferences...", V "About VR Palix..." (with Return, as V is shared)
    How how;
    const char* what;
  } rows[] = {
      {XK_p, kEscape, "Preferences, Escape"},
      {XK_p, kReturn, "Preferences, OK"},
      {XK_p, kCloseBox, "Preferences, close box"},
      {XK_v, kEscape, "About, Escape"},
      {XK_v, kReturn, "About, Close"},
      {XK_v, kCloseBox, "About, close box"},
  };
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  RECT r = RootRect(dpy, main);
  int step = 0;
  for (const Row& row : rows) {
    // Each click a little away from the last, so no two make a double click.
    RightClick(POINT{r.left + 40 + 12 * (step++ % 16), r.top + 30});
    ASSERT_NE(WaitForType("POPUP_MENU"), 0u) << row.what;
    Key(row.letter);
    if (row.letter == XK_v) Key(XK_Return);
    Window sheet = WaitForType("DIALOG");
    ASSERT_NE(sheet, 0u) << row.what << ": no sheet";
    int sw = 0, sh = 0;
    Settled(sheet, sw, sh, 1);
    if (row.how == kEscape) Key(XK_Escape);
    if (row.how == kReturn) Key(XK_Return);
    if (row.how == kCloseBox) CloseAsTheWindowManagerDoes(dpy, sheet);
    ASSERT_TRUE(WaitUntilGone("DIALOG")) << row.what << ": the sheet did not close";
    int w = 0, h = 0;
    std::vector<uint32_t> before = Settled(main, w, h);
    Key(XK_Left, 3);
    EXPECT_GT(Differing(before, Changed(main, before, size_t(w * h / 50), w, h)), size_t(w * h / 50))
        << row.what << ": Left did not turn the view";
  }
}

TEST_F(XBoxes, CtrlTabAndCtrlPageKeysTurnTheAboutSheetsPagesRoundAndRound) {
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  RECT r = RootRect(dpy, main);
  Window sheet = OpenSheet(XK_v, POINT{r.left + 40, r.top + 30});
  ASSERT_NE(sheet, 0u) << "no About sheet";
  // Its three pages, each picture seen first as a page is reached and
  // compared with each time it is reached again.
  struct Row {
    std::vector<KeySym> held;
    KeySym key;
    int page;  // the page it leads to
    const char* what;
  } rows[] = {
      {{XK_Control_L}, XK_Next, 1, "Ctrl+Page Down"},
      {{XK_Control_L}, XK_Next, 2, "Ctrl+Page Down"},
      {{XK_Control_L}, XK_Next, 0, "Ctrl+Page Down on the last page"},
      {{XK_Control_L}, XK_Prior, 2, "Ctrl+Page Up on the first page"},
      {{XK_Control_L}, XK_Prior, 1, "Ctrl+Page Up"},
      {{XK_Control_L}, XK_Tab, 2, "Ctrl+Tab"},
      {{XK_Control_L}, XK_Tab, 0, "Ctrl+Tab on the last page"},
      {{XK_Control_L, XK_Shift_L}, XK_Tab, 2, "Ctrl+Shift+Tab on the first page"},
      {{XK_Control_L, XK_Shift_L}, XK_Tab, 1, "Ctrl+Shift+Tab"},
  };
  int w = 0, h = 0;
  std::map<int, std::vector<uint32_t>> pages;
  pages[0] = Settled(sheet, w, h, 1);
  int page = 0;
  for (const Row& row : rows) {
    Chord(row.held, row.key);
    // Another page is hundreds of pixels apart, well beyond a focus mark.
    std::vector<uint32_t> now = Changed(sheet, pages[page], 400, w, h, 1);
    ASSERT_GT(Differing(now, pages[page]), 400u) << row.what << ": the page did not change";
    auto seen = pages.find(row.page);
    if (seen != pages.end()) {
      EXPECT_EQ(Differing(now, seen->second), 0u) << row.what << " did not lead to page " << row.page;
    } else {
      for (const auto& [other, picture] : pages)
        EXPECT_GT(Differing(now, picture), 400u) << row.what << " led to page " << other << ", not " << row.page;
      pages[row.page] = now;
    }
    page = row.page;
  }
  Save(DefaultRootWindow(dpy), "openbox_about_sheet_turned");
  Key(XK_Escape);
  EXPECT_TRUE(WaitUntilGone("DIALOG"));
}

// The preference sheet has one page: the page keys keep it, and Ctrl+Tab
// is no Tab (the keyboard stays where it was). Seen by what Tab does after
// each, against Tab alone in the sheet opened afresh.
TEST_F(XBoxes, ThePageKeysKeepThePreferenceSheetsOnePageAndMoveNoFocus) {
  Window main = Start(PALIX_EXAMPLES "/welcome.wrl");
  ASSERT_NE(main, 0u);
  RECT r = RootRect(dpy, main);
  int step = 0;
  auto afterTab = [&](const std::vector<KeySym>& held, KeySym key) {
    Window sheet = OpenSheet(XK_p, POINT{r.left + 40 + 12 * (step++ % 16), r.top + 30});
    if (!sheet) return std::vector<uint32_t>();
    int w = 0, h = 0;
    std::vector<uint32_t> opened = Settled(sheet, w, h, 1);
    if (key) Chord(held, key);
    Chord({}, XK_Tab);
    std::vector<uint32_t> now = Changed(sheet, opened, 20, w, h, 1);
    Key(XK_Escape);
    WaitUntilGone("DIALOG");
    return now;
  };
  const std::vector<uint32_t> tab = afterTab({}, 0);
  ASSERT_FALSE(tab.empty()) << "no preference sheet";
  struct Row {
    std::vector<KeySym> held;
    KeySym key;
    const char* what;
  } rows[] = {
      {{XK_Control_L}, XK_Tab, "Ctrl+Tab"},
      {{XK_Control_L, XK_Shift_L}, XK_Tab, "Ctrl+Shift+Tab"},
      {{XK_Control_L}, XK_Next, "Ctrl+Page Down"},
      {{XK_Control_L}, XK_Prior, "Ctrl+Page Up"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Differing(afterTab(row.held, row.key), tab), 0u) << row.what << " then Tab is not Tab alone";
}

}  // namespace
