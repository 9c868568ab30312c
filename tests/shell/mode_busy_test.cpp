// What the user sees agrees with what the viewer does: the movement mode in
// effect (a world's hint against a mode chosen by hand) in the menu, the
// panel and the navigator; and the busy meter while a large shape is built.
#include "plugin_fixture.h"

#include <afxctrls.h>
#include <afxdlgs.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "scene/VmFramePacer.h"
#include "scene/VmMazeSettings.h"
#include "shell/VmCommands.h"
#include "shell/VmControlPanel.h"
#include "shell/VmMazePrefPage.h"
#include "panel_test_util.h"

namespace {

std::string HintedWorld(const char* hint) {
  return std::string("#VRML V1.0 ascii\nSeparator {\n  DEF Viewer Info { string \"") + hint +
         "\" }\n  PerspectiveCamera { position 0 0 10 }\n  Cube { }\n}\n";
}

void CtrlKey(HWND view, UINT key) {
  PalixSetKeyState(VK_CONTROL, TRUE);
  SendMessageA(view, WM_KEYDOWN, key, 1);
  PalixSetKeyState(VK_CONTROL, FALSE);
}

VmCameraPose Pose(VmMazeWnd* view) {
  VmCameraPose pose;
  EXPECT_TRUE(view->GetCameraPose(pose));
  return pose;
}

bool UpChanged(const VmCameraPose& a, const VmCameraPose& b) {
  return std::fabs(a.up.x - b.up.x) + std::fabs(a.up.y - b.up.y) + std::fabs(a.up.z - b.up.z) > 1e-4f;
}

// The mode whose item carries the check mark, -1 for none or several.
int CheckedMode(VmPlugInWnd* wnd) {
  CMenu menu;
  if (!menu.LoadMenu(kVmMenuResource)) return -2;
  CMenu* popup = menu.GetSubMenu(0);
  SendMessageA(wnd->m_hWnd, WM_INITMENUPOPUP, (WPARAM)popup->m_hMenu, MAKELPARAM(0, FALSE));
  int mode = -1, count = 0;
  const UINT ids[] = {kVmMenuWalk, kVmMenuFly, kVmMenuExamine};
  for (int m = 0; m < 3; ++m) {
    if (popup->GetMenuState(ids[m], MF_BYCOMMAND) & MF_CHECKED) {
      mode = m;
      ++count;
    }
  }
  return count == 1 ? mode : -1;
}

// The mode whose panel button shows its selected look (pixel for pixel the
// selected strip's), -1 for none or several.
int PanelMode(VmPlugInWnd* wnd) {
  VmControlPanel* panel = wnd->GetPanel();
  if (!panel) return -2;
  PalixPumpMessages();  // the panel repaints what it was told to refresh
  static int w = 0, h = 0;
  static const std::vector<DWORD> selected = paneltest::BitmapPixels(VmControlPanel::kSelectedImage, &w, &h);
  if (selected.empty()) return -3;
  int found = -1, count = 0;
  for (int m = 0; m < 3; ++m) {
    CRect r = VmControlPanel::GetImageRect(VmControlPanel::ButtonOfMode(m));
    std::vector<DWORD> shown(size_t(r.Width()) * size_t(r.Height()));
    PalixReadWindowPixels(panel->m_hWnd, r.left + VmControlPanel::kBorder, r.top + VmControlPanel::kBorder, r.Width(),
                          r.Height(), shown.data());
    // The panel paints its last two image rows over with black.
    const int rows = std::min(r.Height(), h - 2 - r.top);
    bool same = true;
    for (int y = 0; y < rows && same; ++y)
      for (int x = 0; x < r.Width() && same; ++x)
        same = (shown[size_t(y) * size_t(r.Width()) + size_t(x)] & 0xFFFFFF) ==
               selected[size_t(r.top + y) * size_t(w) + size_t(r.left + x)];
    if (same) {
      found = m;
      ++count;
    }
  }
  return count == 1 ? found : -1;
}

TEST_F(PlugInTest, AModeChosenByHandWinsOverTheWorldsHintEverywhere) {
  Open(NP_FULL, 640, 480);
  LoadWorld("walk.wrl", HintedWorld("walk"));
  HWND view = View()->m_hWnd;
  // The world's hint is in effect: walk, in the menu and on the panel too.
  EXPECT_EQ(View()->GetMovementMode(), kVmMoveWalk);
  EXPECT_EQ(CheckedMode(Wnd()), kVmMoveWalk);
  EXPECT_EQ(PanelMode(Wnd()), kVmMoveWalk);
  VmCameraPose before = Pose(View());
  CtrlKey(view, VK_LEFT);  // roll left: nothing while walking
  EXPECT_FALSE(UpChanged(before, Pose(View())));

  // Fly from the menu, the keys, the panel or the preference page: flying,
  // and shown so.
  struct Row {
    const char* how;
    int mode;
  } rows[] = {{"prefs", kVmMoveFly}, {"panel", kVmMoveWalk}, {"menu", kVmMoveFly},
              {"panel", kVmMoveWalk}, {"keys", kVmMoveFly}};
  for (const Row& r : rows) {
    std::string how = r.how;
    if (how == "menu") {
      SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuFly, 0);
    } else if (how == "prefs") {
      // The page's movement mode set to Fly, then OK.
      PalixScriptDialog(
          [](HWND sheet, void*) {
            auto* ps = static_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            HWND page = ps && ps->GetActivePage() ? ps->GetActivePage()->GetSafeHwnd() : nullptr;
            SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, kVmMoveFly, 0);
            PalixPressDialogButton(sheet, IDOK);
          },
          nullptr);
      SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuPreferences, 0);
    } else if (how == "keys") {
      PalixSetKeyState(VK_CONTROL, TRUE);
      PalixSetKeyState(VK_SHIFT, TRUE);
      SendMessageA(view, WM_KEYDOWN, 'F', 1);
      PalixSetKeyState(VK_SHIFT, FALSE);
      PalixSetKeyState(VK_CONTROL, FALSE);
    } else {
      // The panel's Walk button, pressed and released over it.
      HWND panel = Wnd()->GetPanel()->m_hWnd;
      CRect hit = VmControlPanel::GetHitRect(VmControlPanel::ButtonOfMode(kVmMoveWalk));
      LPARAM at = MAKELPARAM(hit.CenterPoint().x, hit.CenterPoint().y);
      SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(panel, WM_LBUTTONUP, 0, at);
      Tick(10);
    }
    EXPECT_EQ(View()->m_settings.m_movementMode, r.mode) << how;
    EXPECT_EQ(View()->GetMovementMode(), r.mode) << how;
    EXPECT_EQ(CheckedMode(Wnd()), r.mode) << how;
    EXPECT_EQ(PanelMode(Wnd()), r.mode) << how;
    before = Pose(View());
    CtrlKey(view, VK_RIGHT);  // roll right: turns the camera only when flying
    EXPECT_EQ(UpChanged(before, Pose(View())), r.mode == kVmMoveFly) << how;
  }

  // The next world's hint applies again, and the menu and panel say so.
  LoadWorld("walk2.wrl", HintedWorld("walk"));
  EXPECT_EQ(View()->m_settings.m_movementMode, kVmMoveFly);
  EXPECT_EQ(View()->GetMovementMode(), kVmMoveWalk);
  EXPECT_EQ(CheckedMode(Wnd()), kVmMoveWalk);
  EXPECT_EQ(PanelMode(Wnd()), kVmMoveWalk);
  // With "Override Scene Viewer Mode" the user's mode wins from the start.
  View()->m_settings.m_movementOverride = 1;
  EXPECT_EQ(View()->GetMovementMode(), kVmMoveFly);
  EXPECT_EQ(CheckedMode(Wnd()), kVmMoveFly);
}

TEST_F(PlugInTest, AStoredExamineGivesWayToTheWorldsHintUntilChosen) {
  Open(NP_FULL, 640, 480);
  View()->m_settings.m_movementMode = kVmMoveExamine;
  LoadWorld("fly.wrl", HintedWorld("fly"));
  // Flying: the keys fly (Ctrl+Left rolls, no orbit), as the menu shows.
  EXPECT_FALSE(View()->IsExamineSelected());
  EXPECT_EQ(CheckedMode(Wnd()), kVmMoveFly);
  EXPECT_EQ(PanelMode(Wnd()), kVmMoveFly);
  VmCameraPose before = Pose(View());
  CtrlKey(View()->m_hWnd, VK_LEFT);
  VmCameraPose after = Pose(View());
  EXPECT_TRUE(UpChanged(before, after));
  EXPECT_NEAR(after.position.x, before.position.x, 1e-5);
  SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuExamine, 0);
  EXPECT_TRUE(View()->IsExamineSelected());
  EXPECT_EQ(CheckedMode(Wnd()), kVmMoveExamine);
  // Examining: Ctrl+Left orbits about the scene.
  before = Pose(View());
  CtrlKey(View()->m_hWnd, VK_LEFT);
  EXPECT_GT(std::fabs(Pose(View()).position.x - before.position.x), 1e-3);
}

// Runs everything that waits but the view's progress notices, which are
// kept back into `held`, as a busy machine keeps them waiting.
void RunAllButProgress(std::vector<MSG>& held) {
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
    if (m.message == kVmMsgProgress) {
      held.push_back(m);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void Repost(const std::vector<MSG>& held) {
  for (const MSG& h : held) PostMessageA(h.hwnd, h.message, h.wParam, h.lParam);
}

// A world whose build ends before the view hears it began (its "computing"
// and "complete" reach the view as one notice, and the busy meter never
// runs): the panel, drawn for the empty page before, shows the world's
// hint all the same.
TEST_F(PlugInTest, ThePanelShowsTheWorldsHintWhenItsBuildEndsBeforeTheViewHearsOfIt) {
  Open(NP_FULL, 640, 480);
  ASSERT_EQ(PanelMode(Wnd()), kVmMoveWalk);  // drawn, for the page without a world
  Stream(Url("fly.wrl"), Write("fly.wrl", HintedWorld("fly")), "x-world/x-vrml");
  std::vector<MSG> held;
  RunAllButProgress(held);
  ASSERT_NE(View()->GetScene(), nullptr) << "the world was not set";
  View()->m_renderContext.WaitForBuilds();
  Repost(held);
  Settle();
  EXPECT_EQ(View()->GetMovementMode(), kVmMoveFly);
  EXPECT_EQ(PanelMode(Wnd()), kVmMoveFly);
}

// The page is busy until the end of its build has been said: palix takes
// its snapshot once the page is idle, and by then the status line and the
// panel's meter must be as the build leaves them, however late the build
// thread's notice comes. Here it comes after the build's frame was drawn.
TEST_F(PlugInTest, ThePageIsBusyUntilTheEndOfItsBuildIsSaid) {
  Open(NP_FULL, 640, 480);
  m_status.clear();
  Stream(Url("fly.wrl"), Write("fly.wrl", HintedWorld("fly")), "x-world/x-vrml");
  std::vector<MSG> held;
  RunAllButProgress(held);
  ASSERT_NE(View()->GetScene(), nullptr) << "the world was not set";
  VmRenderContext& context = View()->m_renderContext;
  context.WaitForBuilds();
  for (int i = 0; i < 10 && context.m_dirty.load(); ++i) {
    PalixAdvanceClock(33);
    RunAllButProgress(held);
  }
  ASSERT_EQ(context.m_dirty.load(), 0) << "the built frame was not drawn";
  ASSERT_FALSE(held.empty()) << "the build said nothing";
  EXPECT_TRUE(View()->IsBusy()) << "idle before the build's end was said";
  EXPECT_TRUE(m_status.empty() || m_status.back() != kVmTextComplete);
  Repost(held);
  Settle();
  EXPECT_FALSE(View()->IsBusy());
  ASSERT_FALSE(m_status.empty());
  EXPECT_EQ(m_status.back(), kVmTextComplete);
  EXPECT_FALSE(Wnd()->GetPanel()->IsBusy());
}

// One IndexedFaceSet of n x n quads: a shape that takes its build thread a
// while, all under the render lock.
std::string GridWorld(int n) {
  std::ostringstream w;
  w << "#VRML V1.0 ascii\nSeparator {\n PerspectiveCamera { position " << n / 2 << " " << n << " " << n * 2
    << " }\n Coordinate3 { point [\n";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) w << i << " " << ((i * 7 + j * 3) % 5) * 0.1 << " " << j << ",\n";
  w << "] }\n IndexedFaceSet { coordIndex [\n";
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = j * (n + 1) + i;
      w << a << ", " << a + 1 << ", " << a + n + 2 << ", " << a + n + 1 << ", -1,\n";
    }
  w << "] }\n}\n";
  return w.str();
}

TEST_F(PlugInTest, TheBusyMeterRunsWhileALargeShapeIsBuilt) {
  Open(NP_FULL, 320, 240);
  VmControlPanel* panel = Wnd()->GetPanel();
  ASSERT_NE(panel, nullptr);
  std::string path = Write("grid.wrl", GridWorld(260));
  Stream(Url("grid.wrl"), path, "x-world/x-vrml");
  // The world is parsed on a load thread; its build starts once it is set.
  VmRenderContext& context = View()->m_renderContext;
  auto begin = std::chrono::steady_clock::now();
  while (View()->GetPendingLoadCount() > 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(60)) {
    PalixPumpMessages();
    std::this_thread::yield();
  }
  ASSERT_EQ(View()->GetPendingLoadCount(), 0);
  // While the build thread makes the shape, the render tick and the busy
  // timer keep coming: the meter shows and moves.
  int steps = 0, busyTicks = 0;
  int last = panel->GetBusyMeter().GetPosition();
  auto start = std::chrono::steady_clock::now();
  while (context.GetBusyCount() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    PalixAdvanceClock(VmControlPanel::kBusyPeriod);
    PalixPumpMessages();
    if (context.GetBusyCount() == 0) break;
    ++busyTicks;
    if (panel->IsBusy() && panel->GetBusyMeter().GetPosition() != last) {
      ++steps;
      last = panel->GetBusyMeter().GetPosition();
    }
  }
  EXPECT_GE(steps, 2) << "ticks while building: " << busyTicks;
  Settle();
  EXPECT_FALSE(panel->IsBusy());
  ASSERT_FALSE(m_status.empty());
  EXPECT_EQ(m_status.back(), "Geometry computation complete");
}

}  // namespace

namespace {

// `n` cubes in a row, each a shape of its own: a build of many short steps,
// each under the render lock.
std::string CubesWorld(int n) {
  std::ostringstream w;
  w << "#VRML V1.0 ascii\nSeparator {\n PerspectiveCamera { position 0 0 40 }\n";
  for (int i = 0; i < n; ++i) w << " Separator { Translation { translation " << i % 100 << " " << i / 100 << " 0 } Cube { } }\n";
  w << "}\n";
  return w.str();
}

bool Moved(const VmCameraPose& a, const VmCameraPose& b) {
  return std::fabs(a.direction.x - b.direction.x) + std::fabs(a.direction.z - b.direction.z) > 1e-4f;
}

}  // namespace

// A key pressed while a build thread makes shape after shape moves the
// camera at once: the build, which takes the render lock again as soon as a
// shape is done, lets the key's camera move in before its next shape, so
// that only a shape or two are built while the key waits, not the rest of
// the world (shapes counted, not time: the build runs at a lower priority
// than the user-interface thread, on a machine however loaded).
TEST_F(PlugInTest, AKeyTurnsTheCameraBetweenTwoShapesOfABuild) {
  constexpr int kShapes = 20000;
  Open(NP_FULL, 320, 240);
  std::string path = Write("cubes.wrl", CubesWorld(kShapes));
  Stream(Url("cubes.wrl"), path, "x-world/x-vrml");
  VmRenderContext& context = View()->m_renderContext;
  // The world is parsed on a load thread, set (its instances made on this
  // thread), then built on a build thread: the key comes once that thread
  // has made a few shapes. No render tick comes meanwhile (the clock is the
  // test's), so no frame asks the build to step aside.
  auto begin = std::chrono::steady_clock::now();
  while ((View()->GetPendingLoadCount() > 0 || context.m_progressCount.load() < 100) &&
         std::chrono::steady_clock::now() - begin < std::chrono::seconds(120)) {
    PalixPumpMessages();
    std::this_thread::yield();
  }
  ASSERT_GE(context.m_progressCount.load(), 100);
  ASSERT_GT(context.GetBusyCount(), 0) << "the build ended before the key";
  const VmCameraPose before = Pose(View());
  // Shapes are counted from the moment the key starts to wait for the
  // lock, which a watcher sees: on a loaded machine this thread may lose the
  // processor between reading the count and pressing the key, and the build
  // runs on freely until someone waits.
  std::atomic<bool> keyDone{false};
  std::atomic<int> builtBefore{-1};
  std::thread watcher([&] {
    while (!keyDone.load() && context.m_lockWaiting.load() == 0) std::this_thread::yield();
    if (context.m_lockWaiting.load() > 0) builtBefore = context.m_progressCount.load();
  });
  SendMessageA(View()->m_hWnd, WM_KEYDOWN, VK_LEFT, 1);
  const int builtAfter = context.m_progressCount.load();
  keyDone = true;
  watcher.join();
  // A key that found the lock free waited for no shape.
  const int builtDuring = builtBefore.load() < 0 ? 0 : builtAfter - builtBefore.load();
  EXPECT_TRUE(Moved(before, Pose(View())));
  EXPECT_LT(builtDuring, kShapes / 1000) << "shapes built while the key waited for the render lock";
  Settle(300);
}

// While a world is built, a picture after one of 100 ms waits 400 ms more;
// one of a view the user moved waits only 100 ms, once.
TEST(FramePacer, AViewTheUserMovedWaitsOnlyAsLongAsTheLastPictureTook) {
  struct Case {
    const char* name;
    bool prompted;
    int64_t now;
    bool mayDraw;
  };
  const Case cases[] = {
      {"a progress picture during the rest", false, 1150, false},
      {"a progress picture after the rest", false, 1500, true},
      {"a moved view within the last picture's length", true, 1050, false},
      {"a moved view after the last picture's length", true, 1100, true},
      {"a moved view during the rest", true, 1300, true},
  };
  for (const Case& c : cases) {
    VmFramePacer pacer;
    pacer.Reset();
    EXPECT_TRUE(pacer.MayDraw(0)) << c.name << ": the first picture";
    pacer.Drawn(900, 1000);
    if (c.prompted) pacer.Prompt();
    EXPECT_EQ(pacer.MayDraw(c.now), c.mayDraw) << c.name;
    // Once drawn, the next picture is paced again until the user moves.
    pacer.Drawn(c.now, c.now + 100);
    EXPECT_FALSE(pacer.MayDraw(c.now + 300)) << c.name << ": the picture after";
  }
}
