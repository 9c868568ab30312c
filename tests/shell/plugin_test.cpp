// The plug-in in a page of the test's own: windows and layout, world
// streams, the popup menu and its commands, keys and drags moving the
// camera, anchors, inline worlds and replaced worlds.
#include "plugin_fixture.h"

#include <afxctrls.h>

#include <cmath>

#include "foundation/VmRegistry.h"
#include "scene/VmInlineRequest.h"
#include "shell/VmCommands.h"
#include "scene/VmMazeSettings.h"
#include "vrml/QvNodes.h"

namespace {

// A unit cube seen from 10 units away, red on black.
const char kCubeWorld[] =
    "#VRML V1.0 ascii\n"
    "Separator {\n"
    "  PerspectiveCamera { position 0 0 10 }\n"
    "  Material { diffuseColor 1 0 0 emissiveColor 1 0 0 }\n"
    "  Cube { width 2 height 2 depth 2 }\n"
    "}\n";

// Returns -999 both when the read fails and when the value is absent, so a test can tell a setting
// that was never written from a stored 0. The store is opened afresh on each call and so reads
// what is in the registry at that moment.
LONG StoredLong(const char* name) {
  VmRegistry store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, NULL);
  LONG value = -999;
  if (!store.ReadLong(name, value, -999)) return -999;
  return value;
}

// WM_KEYDOWN carries no modifier state, so Shift and Ctrl are set as key state first. SendMessageA
// returns after the view has handled the key, which makes it correct to clear both afterwards; a
// state left set would turn the next plain key into another command.
void Key(HWND view, UINT key, bool shift = false, bool ctrl = false) {
  PalixSetKeyState(VK_SHIFT, shift);
  PalixSetKeyState(VK_CONTROL, ctrl);
  SendMessageA(view, WM_KEYDOWN, key, 1);
  PalixSetKeyState(VK_SHIFT, FALSE);
  PalixSetKeyState(VK_CONTROL, FALSE);
}

// A pose that cannot be read is recorded as a failure, but the test runs on: gtest's ASSERT macros
// return without a value and cannot be used in a function that returns one.
VmCameraPose Pose(VmMazeWnd* view) {
  VmCameraPose pose;
  EXPECT_TRUE(view->GetCameraPose(pose));
  return pose;
}

// A record matches when it is a message box, contains the text anywhere and shares at least one
// bit with the flag. The same log also holds other kinds, such as beeps, which are passed over.
bool HasMessage(const std::string& text, UINT flag) {
  for (const PalixMessageRecord& r : PalixGetMessageLog()) {
    if (r.kind == PalixMessageRecord::kMessageBox && r.text.find(text) != std::string::npos && (r.flags & flag))
      return true;
  }
  return false;
}

TEST_F(PlugInTest, TheViewFillsTheWindowAndFollowsItsSize) {
  Open(NP_FULL, 640, 480);
  ASSERT_NE(View(), nullptr);
  // The full-page form has a panel that takes part of the height, so the view is expected to get
  // the full width and 480 minus the panel. The height is read once and used again after the
  // resize.
  const int panel = Wnd()->GetPanelHeight();
  RECT r;
  GetClientRect(View()->m_hWnd, &r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480 - panel);
  // The browser's window is resized with no NPP_SetWindow call, so the new size has to reach the
  // view through window messages, which the pump delivers.
  MoveWindow(m_window, 0, 0, 800, 600, TRUE);
  PalixPumpMessages();
  GetClientRect(View()->m_hWnd, &r);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600 - panel);
  // The same window again only repaints; none and then one builds anew.
  VmPlugInMazeWnd* first = View();
  EXPECT_EQ(NPP_SetWindow(&m_npp, &m_npWindow), NPERR_NO_ERROR);
  // The same pointer shows that the view was kept, not destroyed and rebuilt with its world lost.
  EXPECT_EQ(View(), first);
  NPWindow none{};
  EXPECT_EQ(NPP_SetWindow(&m_npp, &none), NPERR_NO_ERROR);
  EXPECT_EQ(Wnd(), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(m_window, GWLP_WNDPROC), (LONG_PTR)DefWindowProcA) << "the browser's procedure is back";
  EXPECT_EQ(NPP_SetWindow(&m_npp, &m_npWindow), NPERR_NO_ERROR);
  ASSERT_NE(View(), nullptr);
}

// The frame and child are made by hand instead of through Open, because the child must already be
// held by another object when the plug-in first sees it.
TEST_F(PlugInTest, AWindowThatCannotBeTakenOverIsLeftAsItWas) {
  m_frame = CreateWindowExA(0, "ShellTestPage", "page", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, NULL, NULL, NULL, NULL);
  m_window = CreateWindowExA(0, "ShellTestPage", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, m_frame, NULL, NULL, NULL);
  const LONG parentStyle = GetWindowLongA(m_frame, GWL_STYLE);
  // The frame has to start without WS_CLIPCHILDREN, or the later checks could not show that the
  // takeover adds the style and the teardown removes it.
  ASSERT_FALSE(parentStyle & WS_CLIPCHILDREN);
  // Another object holds the window already: subclassing fails.
  CWnd other;
  ASSERT_TRUE(other.Attach(m_window));
  ASSERT_EQ(NPP_New(nullptr, &m_npp, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
  m_npWindow.window = m_window;
  EXPECT_EQ(NPP_SetWindow(&m_npp, &m_npWindow), NPERR_GENERIC_ERROR);
  EXPECT_EQ(Wnd(), nullptr);
  EXPECT_EQ(GetWindowLongA(m_frame, GWL_STYLE), parentStyle);
  // A failed takeover must leave no saved style behind; zero stands here for nothing to restore.
  EXPECT_EQ(Instance()->m_dwSavedParentStyle, 0u);
  // Detach lets go of the handle without destroying the window. Without it the second attempt
  // would fail like the first, and the CWnd destructor would destroy the window while the test
  // still uses it.
  other.Detach();
  // Once free, the window is taken over, and given back at teardown with
  // its parent's style.
  EXPECT_EQ(NPP_SetWindow(&m_npp, &m_npWindow), NPERR_NO_ERROR);
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(GetWindowLongA(m_frame, GWL_STYLE) & WS_CLIPCHILDREN);
  NPP_Destroy(&m_npp, nullptr);
  EXPECT_EQ(GetWindowLongA(m_frame, GWL_STYLE), parentStyle);
  EXPECT_EQ(GetWindowLongPtrA(m_window, GWLP_WNDPROC), (LONG_PTR)DefWindowProcA);
}

TEST_F(PlugInTest, EmbeddedTheViewFillsTheWindow) {
  Open(NP_EMBED, 320, 240);
  ASSERT_NE(View(), nullptr);
  // An embedded plug-in has no panel, so unlike the full-page case nothing is taken off the height
  // of 240.
  EXPECT_EQ(Wnd()->GetPanel(), nullptr);
  RECT r;
  GetClientRect(View()->m_hWnd, &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
}

TEST_F(PlugInTest, AWorldStreamIsLoadedAndDrawn) {
  Open(NP_EMBED, 200, 200);
  LoadWorld("cube.wrl", kCubeWorld);
  ASSERT_NE(View()->GetScene(), nullptr);
  EXPECT_EQ(View()->m_sceneGeneration, 1);
  EXPECT_STREQ((LPCSTR)View()->GetWorldURL(), Url("cube.wrl").c_str());
  // The cube's front face is 9 units from the camera. At VRML's default height angle of 45 degrees
  // half the view is about 3.7 units there, so the face reaches some 27 pixels either side of the
  // centre of this 200 pixel window. The centre is therefore red and the pixel at (2, 2) is
  // background.
  EXPECT_EQ(Pixel(100, 100) & 0xFF0000, 0xFF0000u) << std::hex << Pixel(100, 100);
  EXPECT_EQ(Pixel(2, 2), 0u);
  LoadWorld("cube2.wrl", kCubeWorld);
  // The generation goes up by one for each world that is attached, which is how later tests tell a
  // replaced world from the current one.
  EXPECT_EQ(View()->m_sceneGeneration, 2);
}

TEST_F(PlugInTest, AStreamEndingWithoutItsFileSaysSo) {
  Open(NP_EMBED, 100, 100);
  // The stream reports success but brings no file path, and that combination is what the message
  // box is for.
  Stream(Url("gone.wrl"), "", "x-world/x-vrml", false, NPRES_DONE);
  EXPECT_TRUE(HasMessage("Failed to get URL : " + Url("gone.wrl"), MB_ICONINFORMATION));
  PalixClearMessageLog();
  // A network error and a stop by the user are ended silently. The log was cleared just before, so
  // an empty log speaks for these two streams alone.
  Stream(Url("broken.wrl"), "", "x-world/x-vrml", false, NPRES_NETWORK_ERR);
  Stream(Url("stopped.wrl"), "", "x-world/x-vrml", false, NPRES_USER_BREAK);
  EXPECT_TRUE(PalixGetMessageLog().empty());
}

TEST_F(PlugInTest, AWorldThatFailsToReadShowsItsErrorAndThePageGoesOn) {
  Open(NP_EMBED, 100, 100);
  LoadWorld("bad.wrl", "#VRML V1.0 ascii\nSeparator { Cube { width } \n");
  EXPECT_TRUE(HasMessage("VRML read error", MB_ICONEXCLAMATION));
  LoadWorld("cube.wrl", kCubeWorld);
  EXPECT_NE(View()->GetScene(), nullptr);
  // The count is 1, not 2: a world that fails to read is never attached and does not use up a
  // generation.
  EXPECT_EQ(View()->m_sceneGeneration, 1);
}

TEST_F(PlugInTest, OtherStreamTypesAreNotWorlds) {
  Open(NP_EMBED, 100, 100);
  std::string path = Write("page.htm", "<html></html>");
  Stream(Url("page.htm"), path, "text/html");
  // Pending work is run to its end before the check, so a load started by mistake would have had
  // time to show its scene.
  Settle();
  EXPECT_EQ(View()->GetScene(), nullptr);
}

TEST_F(PlugInTest, KeysMoveTheCameraByTheKeyStep) {
  Open(NP_EMBED, 200, 200);
  // Before a world: consumed, nothing moves.
  Key(View()->m_hWnd, VK_UP);
  LoadWorld("cube.wrl", kCubeWorld);
  HWND view = View()->m_hWnd;
  const float k = View()->GetKeyStep();
  // The step is 2 percent of the world's diagonal. A cube with sides of 2 has a diagonal of 2 *
  // sqrt(3), about 3.464, which gives a step of about 0.069.
  EXPECT_NEAR(k, 2 * std::sqrt(3.0f) * 0.02f, 1e-4);
  // The deltas are counted in key steps. Plain Up and Down move along z, while Shift turns the
  // arrows into sideways and vertical moves.
  struct Row {
    UINT key;
    bool shift, ctrl;
    float dx, dy, dz;
  } rows[] = {
      {VK_UP, false, false, 0, 0, -1},  {VK_DOWN, false, false, 0, 0, 1},
      {VK_LEFT, true, false, -1, 0, 0}, {VK_RIGHT, true, false, 1, 0, 0},
      {VK_UP, true, false, 0, 1, 0},    {VK_DOWN, true, false, 0, -1, 0},
  };
  for (const Row& r : rows) {
    // The pose is taken anew for each row, so a row is measured from where the one before it left
    // the camera.
    VmCameraPose before = Pose(View());
    Key(view, r.key, r.shift, r.ctrl);
    VmCameraPose after = Pose(View());
    EXPECT_NEAR(after.position.x - before.position.x, r.dx * k, 1e-4) << r.key << " " << r.shift;
    EXPECT_NEAR(after.position.y - before.position.y, r.dy * k, 1e-4) << r.key << " " << r.shift;
    EXPECT_NEAR(after.position.z - before.position.z, r.dz * k, 1e-4) << r.key << " " << r.shift;
  }
  // Ctrl+Shift+Up has no binding; the numeric keypad's + speeds up.
  VmCameraPose before = Pose(View());
  Key(view, VK_UP, true, true);
  EXPECT_EQ(Pose(View()).position.z, before.position.z);
  Key(view, VK_ADD);
  EXPECT_EQ(View()->GetSpeedLevel(), 2);
  // The level starts at 1 and the plus key made it 2. The first minus brings it back to 1 and the
  // second must leave it there, as 1 is the lowest level.
  Key(view, VK_SUBTRACT);
  Key(view, VK_SUBTRACT);
  EXPECT_EQ(View()->GetSpeedLevel(), 1);
}

TEST_F(PlugInTest, CollisionStopsAForwardMoveAndBeeps) {
  Open(NP_EMBED, 200, 200);
  LoadWorld("near.wrl",
            "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 1.3 } Cube { width 2 height 2 depth 2 } }\n");
  // The camera stands at z 1.3 and the cube's front face at z 1, so 0.3 units are free ahead. A
  // step at the first speed level is about 0.07 and would fit in, which is why the speed is raised
  // next.
  View()->m_settings.m_collisionMode = kVmCollideForward;
  View()->m_settings.m_collisionAlarm = 1;
  for (int i = 0; i < 15; ++i) Key(View()->m_hWnd, VK_ADD);  // a step longer than the way ahead
  PalixClearMessageLog();
  VmCameraPose before = Pose(View());
  Key(View()->m_hWnd, VK_UP);
  // The comparison is exact: a blocked step is dropped whole, not shortened to end at the cube.
  EXPECT_EQ(Pose(View()).position.z, before.position.z);
  bool beeped = false;
  for (const PalixMessageRecord& r : PalixGetMessageLog()) beeped |= r.kind == PalixMessageRecord::kBeep;
  EXPECT_TRUE(beeped);
  // Backward is never tested; without collision forward goes through.
  Key(View()->m_hWnd, VK_DOWN);
  EXPECT_GT(Pose(View()).position.z, before.position.z);
  View()->m_settings.m_collisionMode = kVmCollideNone;
  VmCameraPose back = Pose(View());
  Key(View()->m_hWnd, VK_UP);
  EXPECT_LT(Pose(View()).position.z, back.position.z);
}

TEST_F(PlugInTest, CtrlShiftKeysAreMenuCommandsAndWriteTheirSetting) {
  Open(NP_EMBED, 100, 100);
  HWND view = View()->m_hWnd;
  Key(view, 'F', true, true);
  EXPECT_EQ(View()->m_settings.m_movementMode, kVmMoveFly);
  // The mode is written as the key is handled: fly is stored as 1 and, further down, walk as 0.
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 1);
  Key(view, 0x65, true, true);  // numeric keypad 5: examine
  EXPECT_EQ(View()->m_settings.m_movementMode, kVmMoveExamine);
  Key(view, 0x77, true, true);  // F8: walk
  EXPECT_EQ(View()->m_settings.m_movementMode, kVmMoveWalk);
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 0);
  // Set in memory without being stored, so the value found in the registry afterwards can come
  // from the key's command alone. One step is 0.05, so 0.5 becomes 0.45.
  View()->m_settings.m_headlightBrightness = 0.5f;
  Key(view, 'D', true, true);
  EXPECT_FLOAT_EQ(View()->m_settings.m_headlightBrightness, 0.45f);
  // Stored as a percentage, truncated.
  EXPECT_EQ(StoredLong(kVmKeyBrightness), (LONG)((double)View()->m_settings.m_headlightBrightness * 100.0));
  Key(view, 0x62, true, true);  // numeric keypad 2: brighter
  EXPECT_FLOAT_EQ(View()->m_settings.m_headlightBrightness, 0.5f);
  // Ctrl alone goes to the key map.
  Key(view, 'B', false, true);
  EXPECT_FLOAT_EQ(View()->m_settings.m_headlightBrightness, 0.5f);
}

TEST_F(PlugInTest, MenuCommandsWriteEachSettingAtOnce) {
  Open(NP_EMBED, 100, 100);
  HWND wnd = Wnd()->m_hWnd;
  VmMazeSettings& s = View()->m_settings;
  // Walk while walking writes nothing.
  SendMessageA(wnd, WM_COMMAND, kVmMenuWalk, 0);
  // The view starts in walk mode, so the command changes nothing. The -999 shows that the value
  // does not exist, not merely that it holds the walk mode's 0.
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), -999);
  // The first two rows run into the limits: 0.98 + 0.05 is held at 1.0 and 0.03 - 0.05 at 0.0. The
  // other two are plain steps of 0.05 in each direction.
  struct Row {
    UINT command;
    float brightness;
    float expected;
  } rows[] = {{kVmMenuBrighter, 0.98f, 1.0f}, {kVmMenuDimmer, 0.03f, 0.0f}, {kVmMenuBrighter, 0.5f, 0.55f},
              {kVmMenuDimmer, 0.5f, 0.45f}};
  for (const Row& r : rows) {
    s.m_headlightBrightness = r.brightness;
    SendMessageA(wnd, WM_COMMAND, r.command, 0);
    EXPECT_NEAR(s.m_headlightBrightness, r.expected, 1e-6) << r.brightness;
    // The expected number is computed from the float itself, since truncation makes it hard to
    // write down: 0.45f lies slightly below 0.45, so it is stored as 44 and not 45.
    EXPECT_EQ(StoredLong(kVmKeyBrightness), (LONG)((double)s.m_headlightBrightness * 100.0)) << r.brightness;
  }
  const int on = s.m_headlightOn;
  SendMessageA(wnd, WM_COMMAND, kVmMenuHeadlight, 0);
  EXPECT_EQ(s.m_headlightOn, !on);
  VmRegistry store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, NULL);
  // Starts at -1, which is neither TRUE nor FALSE, so a value that was not really read cannot pass
  // for the toggled one.
  BOOL stored = -1;
  EXPECT_TRUE(store.ReadBool(kVmKeyHeadlightOn, stored, -1));
  EXPECT_EQ(stored, !on);
}

TEST_F(PlugInTest, PopupMenuStatesFollowTheSettings) {
  Open(NP_EMBED, 100, 100);
  VmMazeSettings& s = View()->m_settings;
  CMenu menu;
  // The test loads a copy of the menu of its own and sends WM_INITMENUPOPUP for it below, so the
  // states can be checked without a menu being opened on screen.
  ASSERT_TRUE(menu.LoadMenu(kVmMenuResource));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  // The rows cover both brightness limits, where the command that would go past the limit is
  // grayed, and a headlight that is off, whose text drops the percentage. A brightness of 0.285 is
  // shown as 28%.
  struct Row {
    int mode;
    float brightness;
    int headlight;
    UINT checked;
    bool brighter, dimmer;
    const char* headlightText;
  } rows[] = {
      {kVmMoveWalk, 1.0f, 1, kVmMenuWalk, false, true, "Headlight ( 100% )"},
      {kVmMoveFly, 0.0f, 1, kVmMenuFly, true, false, "Headlight ( 0% )"},
      {kVmMoveExamine, 0.55f, 0, kVmMenuExamine, true, true, "Headlight"},
      {kVmMoveWalk, 0.285f, 1, kVmMenuWalk, true, true, "Headlight ( 28% )"},
  };
  for (const Row& r : rows) {
    s.m_movementMode = r.mode;
    s.m_headlightBrightness = r.brightness;
    s.m_headlightOn = r.headlight;
    SendMessageA(Wnd()->m_hWnd, WM_INITMENUPOPUP, (WPARAM)popup->m_hMenu, MAKELPARAM(0, FALSE));
    // All three modes are checked in each row, so a mark left over from the previous row's mode is
    // caught as well.
    for (UINT id : {kVmMenuWalk, kVmMenuFly, kVmMenuExamine})
      EXPECT_EQ((popup->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == r.checked) << id;
    EXPECT_EQ((popup->GetMenuState(kVmMenuBrighter, MF_BYCOMMAND) & MF_GRAYED) == 0, r.brighter) << r.brightness;
    EXPECT_EQ((popup->GetMenuState(kVmMenuDimmer, MF_BYCOMMAND) & MF_GRAYED) == 0, r.dimmer) << r.brightness;
    CString text;
    popup->GetMenuString(kVmMenuHeadlight, text, MF_BYCOMMAND);
    EXPECT_STREQ((LPCSTR)text, r.headlightText);
    EXPECT_EQ((popup->GetMenuState(kVmMenuHeadlight, MF_BYCOMMAND) & MF_CHECKED) != 0, r.headlight != 0);
  }
}

TEST_F(PlugInTest, SheetsOpenModallyAndACancelChangesNothing) {
  Open(NP_FULL, 640, 480);
  // This is a copy, while the settings read after the sheets are a reference to the live ones. Two
  // references would compare the settings with themselves.
  VmMazeSettings before = View()->m_settings;
  PalixHelpLogClear();
  // Nothing scripted: each sheet is cancelled as soon as it shows.
  SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuPreferences, 0);
  SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuAbout, 0);
  // No help folder is stored: the help index does nothing.
  SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuHelpIndex, 0);
  EXPECT_EQ(PalixHelpLogCount(), 0u);
  const VmMazeSettings& after = View()->m_settings;
  EXPECT_EQ(after.m_movementMode, before.m_movementMode);
  EXPECT_EQ(after.m_headlightBrightness, before.m_headlightBrightness);
  EXPECT_EQ(after.m_collisionMode, before.m_collisionMode);
  // The maker's page replaces the current page.
  m_gets.clear();
  SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuMakersPage, 0);
  ASSERT_EQ(m_gets.size(), 1u);
  EXPECT_EQ(m_gets[0].target, "_current");
}

// The help index asks for the help document in the help folder the
// installation registered, by a path this platform's programs can open.
TEST_F(PlugInTest, TheHelpIndexAsksForTheDocumentInTheHelpFolder) {
  // The folder is given with and without its final slash, and both must lead to the same path with
  // one slash before the file name.
  for (const char* folder : {"/opt/palix/help", "/opt/palix/help/"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Velmire\\VR Palix Plug-In\\1.2\\path", &key),
              ERROR_SUCCESS);
    // The length includes the terminating zero, as REG_SZ data requires.
    RegSetValueExA(key, "HelpFiles", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), DWORD(strlen(folder) + 1));
    RegCloseKey(key);
    Open(NP_FULL, 320, 240);  // the folder is read as the plug-in window is made
    PalixHelpLogClear();
    SendMessageA(Wnd()->m_hWnd, WM_COMMAND, kVmMenuHelpIndex, 0);
    PALIXHELPRECORD asked{};
    ASSERT_TRUE(PalixHelpLogEntry(0, &asked)) << folder;
    EXPECT_STREQ(asked.file, "/opt/palix/help/NPPalix.hlp") << folder;
    EXPECT_EQ(asked.command, UINT(HELP_FINDER));
    // Closing here lets the next round's Open make a new window, which is when the changed folder
    // is read.
    Destroy();
  }
  PalixHelpLogClear();
}

TEST_F(PlugInTest, TheRightButtonOpensThePopupMenuAndItsChoiceRuns) {
  Open(NP_EMBED, 100, 100);
  // The choice is set up before the click, because an open menu runs its own message loop until
  // something is picked.
  PalixScriptMenuChoice(kVmMenuFly);
  SendMessageA(View()->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  // Picking an item posts its command to the owner window, so the mode changes once the queue has
  // been pumped.
  PalixPumpMessages();
  EXPECT_EQ(View()->m_settings.m_movementMode, kVmMoveFly);
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 1);
  EXPECT_NE(PalixLastPopupMenuWindow(), (HWND)NULL);
}

TEST_F(PlugInTest, DragsMoveTheCameraOnEveryTick) {
  Open(NP_EMBED, 200, 200);
  LoadWorld("cube.wrl", kCubeWorld);
  VmPlugInMazeWnd* view = View();
  POINT press{100, 100};
  POINT screen{100, 60};  // 40 pixels above: two drag units
  ClientToScreen(view->m_hWnd, &screen);
  // The key state is set along with the message because a tick checks whether the button is really
  // down, and a drag without it would end at once.
  PalixSetKeyState(VK_LBUTTON, TRUE);
  SendMessageA(view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
  EXPECT_TRUE(view->IsDragging());
  SetCursorPos(screen.x, screen.y);
  // 40 pixels make two drag units, so one unit is 20 pixels and the step is asked for 2.0 units.
  const float step = view->GetDragStep(2.0f);
  for (int i = 1; i <= 3; ++i) {
    // Each tick is measured on its own: with the cursor at rest the camera moves the same step
    // every time, towards negative z because the cursor is above the press point.
    VmCameraPose before = Pose(view);
    Tick();
    EXPECT_NEAR(Pose(view).position.z - before.position.z, -step, 1e-4) << "tick " << i;
  }
  SendMessageA(view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 60));
  PalixSetKeyState(VK_LBUTTON, FALSE);
  EXPECT_FALSE(view->IsDragging());
  VmCameraPose after = Pose(view);
  Tick(3);
  EXPECT_EQ(Pose(view).position.z, after.position.z);
}

TEST_F(PlugInTest, ADragEndsWhenTheButtonIsFoundUpOrTheCaptureIsLost) {
  Open(NP_EMBED, 200, 200);
  LoadWorld("cube.wrl", kCubeWorld);
  VmPlugInMazeWnd* view = View();
  POINT screen{100, 50};
  ClientToScreen(view->m_hWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  // The button went up where the view did not see it.
  PalixSetKeyState(VK_LBUTTON, TRUE);
  SendMessageA(view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  // The state changes with no WM_LBUTTONUP sent. The next tick has to notice this and end the drag
  // before it moves the camera, so the pose stays exactly the same.
  PalixSetKeyState(VK_LBUTTON, FALSE);
  VmCameraPose before = Pose(view);
  Tick();
  EXPECT_FALSE(view->IsDragging());
  EXPECT_EQ(Pose(view).position.z, before.position.z);
  // Another window took the mouse (a modal box, a menu).
  PalixSetKeyState(VK_LBUTTON, TRUE);
  SendMessageA(view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  ASSERT_TRUE(view->IsDragging());
  // SetCapture tells the window that held the mouse at once, with WM_CAPTURECHANGED, so the drag
  // is over without a tick in between.
  SetCapture(Wnd()->m_hWnd);
  EXPECT_FALSE(view->IsDragging());
  ReleaseCapture();
  PalixSetKeyState(VK_LBUTTON, FALSE);
}

TEST_F(PlugInTest, AnchorsShowTheirTextAndAreFollowed) {
  Open(NP_EMBED, 200, 200);
  LoadWorld("anchor.wrl",
            "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n"
            "WWWAnchor { name \"next.wrl\" description \"Next %s%n\" Cube { width 4 height 4 depth 4 } } }\n");
  HWND view = View()->m_hWnd;
  // Loading has written to the status line too, so it is emptied before the texts of the anchor
  // are counted.
  m_status.clear();
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(101, 100));
  ASSERT_EQ(m_status.size(), 1u) << "the same text reaches the status line once";
  // The description contains printf directives and must arrive character for character, so it may
  // not pass through a formatting call on its way.
  EXPECT_EQ(m_status[0], "Next %s%n");
  // Moving off the anchor sends one empty text, which takes the description off the status line
  // again.
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  ASSERT_EQ(m_status.size(), 2u);
  EXPECT_EQ(m_status[1], "");
  m_gets.clear();
  PalixSetKeyState(VK_LBUTTON, TRUE);
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  PalixSetKeyState(VK_LBUTTON, FALSE);
  SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  ASSERT_EQ(m_gets.size(), 1u);
  // The anchor names a relative file, and the request carries it resolved against the world's own
  // URL.
  EXPECT_EQ(m_gets[0].url, Url("next.wrl"));
  EXPECT_EQ(m_gets[0].target, "_current");
  // Pressed on the anchor, released off it: nothing followed.
  m_gets.clear();
  PalixSetKeyState(VK_LBUTTON, TRUE);
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  PalixSetKeyState(VK_LBUTTON, FALSE);
  SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(m_gets.empty());
}

// A request that records what its file handler is given.
struct RecordingRequest : VmUrlRequest {
  RecordingRequest(VmRenderHost* view, int kind, int* deleted) : VmUrlRequest(view, kind, "x"), m_deleted(deleted) {}
  // A counter rather than a flag, held outside the request: exactly 1 after delivery means the
  // request was deleted, and deleted once.
  ~RecordingRequest() override { ++*m_deleted; }
  int OnFile(const char* path, const char*) override {
    // Path and type code are copied out during the call, since the request itself is gone when the
    // test looks at them.
    m_files.push_back(path);
    m_codes.push_back(m_mimeType);
    return 1;
  }
  int* m_deleted;
  // These are static so that they outlive the request, which is deleted during delivery. They are
  // shared by all requests of this type, so each case clears what it checks.
  static inline std::vector<std::string> m_files;
  static inline std::vector<int> m_codes;
};

TEST_F(PlugInTest, DeliveredFilesAreRoutedByRequestKind) {
  Open(NP_EMBED, 100, 100);
  LoadWorld("cube.wrl", kCubeWorld);
  const int current = View()->m_sceneGeneration;
  // For textures the extension decides, in either case of letters: a .gif gives 2 even with the
  // world type, and a .tmp with that type gives -1. For inline worlds the stream type decides, 6
  // or 0 for the same file. A generation other than the current one, older or newer, keeps the
  // handler from running.
  struct Row {
    int kind;
    int generation;
    const char* file;
    const char* type;
    int code;  // what the handler sees; -2: the handler must not run
  } rows[] = {
      {kVmKindTexture, current, "c/a.GIF", "image/gif", 2},
      {kVmKindTexture, current, "c/a.gif", "x-world/x-vrml", 2},
      {kVmKindTexture, current, "c/a.tmp", "x-world/x-vrml", -1},
      {kVmKindTexture, current, "c/a.jpg", "image/jpeg", 5},
      {kVmKindTexture, current - 1, "c/a.gif", "image/gif", -2},
      {kVmKindInline, current, "c/i.wrl", "x-world/x-vrml", 6},
      {kVmKindInline, current, "c/i.wrl", "text/plain", 0},
      {kVmKindInline, current + 1, "c/i.wrl", "x-world/x-vrml", -2},
  };
  for (const Row& r : rows) {
    int deleted = 0;
    RecordingRequest::m_files.clear();
    RecordingRequest::m_codes.clear();
    // OnStreamFile takes the request over and deletes it whether or not its handler runs, so the
    // test must not touch or delete it after the call.
    auto* request = new RecordingRequest(View(), r.kind, &deleted);
    request->m_sceneGeneration = r.generation;
    Wnd()->OnStreamFile(r.file, "http://h/x", r.type, request);
    EXPECT_EQ(deleted, 1) << r.file << " " << r.type;
    if (r.code == -2) {
      EXPECT_TRUE(RecordingRequest::m_codes.empty()) << r.file;
    } else {
      // This has to be an ASSERT: the lines after it read element 0, which does not exist when the
      // handler did not run.
      ASSERT_EQ(RecordingRequest::m_codes.size(), 1u) << r.file << " " << r.type;
      EXPECT_EQ(RecordingRequest::m_codes[0], r.code) << r.file << " " << r.type;
      EXPECT_EQ(RecordingRequest::m_files[0], r.file);
    }
  }
  // A gzip inline world reaches its handler unpacked, as a ".wrl" file.
  int deleted = 0;
  RecordingRequest::m_files.clear();
  auto* request = new RecordingRequest(View(), kVmKindInline, &deleted);
  request->m_sceneGeneration = current;
  Wnd()->OnStreamFile(SHELL_TEST_DATA "/cube.wrl.gz", "http://h/c.wrl.gz", "x-world/x-vrml", request);
  ASSERT_EQ(RecordingRequest::m_files.size(), 1u);
  // A path other than the one passed in shows that the handler gets an unpacked file and not the
  // archive.
  EXPECT_NE(RecordingRequest::m_files[0], SHELL_TEST_DATA "/cube.wrl.gz");
  EXPECT_EQ(RecordingRequest::m_files[0].substr(RecordingRequest::m_files[0].size() - 4), ".wrl");
}

// Searches depth first and returns the first inline node it meets, without looking inside it. A
// null node or one without a child list ends that branch, so null means there is no inline node in
// the whole tree.
QvNode* FindInline(QvNode* node) {
  CString name;
  if (!node) return nullptr;
  if (node->getNodeType(name) == QV_WWW_INLINE) return node;
  QvNodeChildren* children = node->getChildList();
  if (!children) return nullptr;
  for (int i = 0; i < children->getLength(); ++i)
    if (QvNode* found = FindInline((*children)[i])) return found;
  return nullptr;
}

TEST_F(PlugInTest, InlineWorldsAreFetchedAndBuilt) {
  Open(NP_EMBED, 200, 200);
  Write("inner.wrl", "#VRML V1.0 ascii\nCube { }\n");
  LoadWorld("outer.wrl",
            "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 } WWWInline { name \"inner.wrl\" } }\n");
  // Attaching the outer world has queued the request, but nothing is delivered until the test does
  // it. That gap is what the tests of late files rely on.
  ASSERT_EQ(m_queue.size(), 1u);
  EXPECT_EQ(m_queue[0].url, Url("inner.wrl"));
  SettleWithFiles();
  // The cast relies on FindInline returning an inline node, which is a group; a null result stays
  // null and is caught by the next line.
  QvGroup* inl = static_cast<QvGroup*>(FindInline(View()->GetScene()));
  ASSERT_NE(inl, nullptr);
  EXPECT_EQ(inl->childCount(), 1);
}

TEST_F(PlugInTest, LateFilesOfAReplacedWorldAreDropped) {
  Open(NP_EMBED, 200, 200);
  Write("inner.wrl", "#VRML V1.0 ascii\nCube { }\n");
  LoadWorld("outer.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"inner.wrl\" } }\n");
  ASSERT_EQ(m_queue.size(), 1u);
  // The second world's inline names a file that is never written, so a child found in it could
  // have come only from the first world's late file.
  LoadWorld("other.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"none.wrl\" } }\n");
  EXPECT_EQ(View()->m_sceneGeneration, 2);
  DeliverRequested();
  Settle();
  QvGroup* inl = static_cast<QvGroup*>(FindInline(View()->GetScene()));
  ASSERT_NE(inl, nullptr);
  EXPECT_EQ(inl->childCount(), 0) << "the old world's inline must not land in the new one";
}

TEST_F(PlugInTest, AWorldThatInlinesItselfIsFetchedToABoundedDepth) {
  Open(NP_EMBED, 100, 100);
  LoadWorld("self.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"self.wrl\" } }\n");
  SettleWithFiles();
  int requests = 0;
  for (const Get& g : m_gets) requests += g.url == Url("self.wrl") ? 1 : 0;
  // An exact count checks both sides: the chain stops at the bound, and it is not cut short before
  // it.
  EXPECT_EQ(requests, VmInlineRequest::kMaxDepth);
}

TEST_F(PlugInTest, RequestsOfADestroyedWindowAreDropped) {
  Open(NP_EMBED, 100, 100);
  Write("inner.wrl", "#VRML V1.0 ascii\nCube { }\n");
  LoadWorld("outer.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"inner.wrl\" } }\n");
  ASSERT_EQ(m_queue.size(), 1u);
  NPWindow none{};
  // The window is closed and made again while the inline request is still out, so the request
  // outlives the view it was made for.
  NPP_SetWindow(&m_npp, &none);
  NPP_SetWindow(&m_npp, &m_npWindow);
  LoadWorld("outer2.wrl", "#VRML V1.0 ascii\nSeparator { Cube { } }\n");
  // The late inline belongs to the window that went: it is neither built
  // nor taken for a world.
  DeliverRequested();
  Settle();
  // The new view counts from the start, so its one world makes 1. A late file taken for a world
  // would make it 2 and also change the URL checked next.
  EXPECT_EQ(View()->m_sceneGeneration, 1);
  EXPECT_STREQ((LPCSTR)View()->GetWorldURL(), Url("outer2.wrl").c_str());
}

// A world of n cubes in a row, big enough to be read on a load thread.
std::string ManyCubes(int n) {
  // The cubes stand 3 units apart and are 2 wide by default, so they do not touch. The text grows
  // with n, which sets how long reading and building take.
  std::string text = "#VRML V1.0 ascii\nSeparator {\n";
  for (int i = 0; i < n; ++i)
    text += "  Separator { Translation { translation " + std::to_string(i * 3) + " 0 0 } Cube { } Sphere { } }\n";
  return text + "}\n";
}

TEST_F(PlugInTest, AWorldReplacedWhileItIsReadOrBuilt) {
  Open(NP_EMBED, 200, 200);
  PalixClearMessageLog();
  const std::string big = ManyCubes(200);
  // 200 lines of about 70 characters make some 14,000 bytes. The check keeps the text from being
  // shrunk below the size this test needs for reading on a load thread.
  ASSERT_GE(big.size(), 2048u);
  // Replaced while its parse runs on a load thread: only the second shows.
  std::string first = Write("first.wrl", big), second = Write("second.wrl", big);
  // The second stream follows with no messages pumped by the test in between, so the first result
  // cannot have been handled yet.
  Stream(Url("first.wrl"), first, "x-world/x-vrml");
  Stream(Url("second.wrl"), second, "x-world/x-vrml");
  Settle();
  // The count of 1 shows that the first world was never attached, not that it was attached and
  // then replaced.
  EXPECT_EQ(View()->m_sceneGeneration, 1);
  EXPECT_STREQ((LPCSTR)View()->GetWorldURL(), Url("second.wrl").c_str());
  // Replaced as soon as it is attached, with its build still running.
  std::string third = Write("third.wrl", big);
  // The loop after this stops as soon as the third world is attached, so its build can still be
  // running. It also stops when no load is pending, so a failed load ends in a failed check and
  // not in an endless wait.
  Stream(Url("third.wrl"), third, "x-world/x-vrml");
  while (View()->m_sceneGeneration < 2 && View()->GetPendingLoadCount() > 0) PalixPumpMessages();
  LoadWorld("small.wrl", kCubeWorld);
  EXPECT_EQ(View()->m_sceneGeneration, 3);
  EXPECT_STREQ((LPCSTR)View()->GetWorldURL(), Url("small.wrl").c_str());
  // Two small worlds before the first one's result is handled.
  Stream(Url("a.wrl"), Write("a.wrl", kCubeWorld), "x-world/x-vrml");
  Stream(Url("b.wrl"), Write("b.wrl", kCubeWorld), "x-world/x-vrml");
  Settle();
  // Two streams raised the count by one, from 3 to 4: the result of the first was dropped when the
  // second came in.
  EXPECT_EQ(View()->m_sceneGeneration, 4);
  EXPECT_STREQ((LPCSTR)View()->GetWorldURL(), Url("b.wrl").c_str());
  // Parses called off report no read error of their own.
  EXPECT_FALSE(HasMessage("VRML read error", MB_ICONEXCLAMATION));
  // Destroyed with a load still running.
  Stream(Url("last.wrl"), Write("last.wrl", big), "x-world/x-vrml");
}

TEST_F(PlugInTest, ProgressReachesTheStatusLine) {
  Open(NP_EMBED, 100, 100);
  m_status.clear();
  LoadWorld("cube.wrl", kCubeWorld);
  bool complete = false;
  // Loading sends several texts, so the whole list is searched and not just its last entry.
  for (const std::string& s : m_status) complete |= s == "Geometry computation complete";
  EXPECT_TRUE(complete);
  m_status.clear();
  // The clear message is sent directly, and it must reach the browser as one empty status text.
  SendMessageA(View()->m_hWnd, kVmMsgProgress, kVmProgressClear, 0);
  ASSERT_EQ(m_status.size(), 1u);
  EXPECT_EQ(m_status[0], "");
}

// A world whose build ends at once (only its header) is drawn when that end
// is said, the paint its scene asked for taken first: nothing is owed to the
// next render tick, so the page is idle without the clock moving.
TEST_F(PlugInTest, AWorldBuiltAtOnceOwesNoFrameAfterItsFirst) {
  Open(NP_EMBED, 100, 100);
  Stream(Url("empty.wrl"), Write("empty.wrl", "#VRML V1.0 ascii\n"), "x-world/x-vrml");
  // Pumps until no message is left, with the work done by the condition itself. The limit of 100
  // rounds makes a page that keeps asking for paints fail the busy check instead of hanging the
  // test.
  for (int i = 0; i < 100 && PalixPumpMessages() > 0; ++i) {
  }
  ASSERT_NE(View()->GetScene(), nullptr);
  EXPECT_FALSE(Wnd()->IsBusy()) << "dirty " << View()->m_renderContext.m_dirty.load();
}

}  // namespace
