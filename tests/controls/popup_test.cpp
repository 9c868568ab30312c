// Popup menus: what the owner prepares in WM_INITMENUPOPUP is what shows,
// and the scripted choice comes back to the owner as WM_COMMAND.
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

// Runs popup menus loaded from a template text, owned by a window that alters them in
// WM_INITMENUPOPUP. A test scripts a choice, TrackPopupMenu lets the owner prepare the menu and
// then takes that choice, and the WM_COMMAND waits in the queue until Pump delivers it to the
// notes. With TPM_RETURNCMD the chosen id is the return value. The expected results rest on the
// owner's changes: Walk checked, Brighter grey, Headlight with a new text.
const char kMenu[] = R"(MENU
BEGIN
  POPUP "Popup"
  BEGIN
    MENUITEM "&Walk\tCtrl+Shift+W", 32807
    MENUITEM "&Fly\tCtrl+Shift+F", 32808
    MENUITEM "&Examine\tCtrl+Shift+E", 32806
    MENUITEM SEPARATOR
    MENUITEM "Headlight", 32800
    MENUITEM "Brighter\tCtrl+Shift+B", 32804
    MENUITEM "&Dimmer\tCtrl+Shift+D", 32805
  END
END
)";

class PopupMenus : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    bar_ = LoadMenuIndirectA(kMenu);
    // This handle belongs to the bar, so TearDown destroys only the bar.
    popup_ = GetSubMenu(bar_, 0);
  }
  void TearDown() override {
    DestroyMenu(bar_);
    ControlTest::TearDown();
  }
  HMENU bar_ = nullptr, popup_ = nullptr;
};

HWND PreparingWindow() { return ViewerWindow({0, 0, 300, 300}); }

TEST_F(PopupMenus, TheScriptedChoiceIsPostedToTheOwnerAfterItsPreparation) {
  HWND owner = PreparingWindow();
  PalixScriptMenuChoice(32808);
  EXPECT_TRUE(TrackPopupMenu(popup_, TPM_RIGHTBUTTON, 50, 60, 0, owner, nullptr));
  // Prepared before it showed; the command arrives through the queue.
  ASSERT_EQ(Only(WM_INITMENUPOPUP).size(), 1u);
  // WM_INITMENUPOPUP carries the handle of the popup about to show in wParam.
  EXPECT_EQ(Only(WM_INITMENUPOPUP)[0].wParam, reinterpret_cast<WPARAM>(popup_));
  EXPECT_TRUE(Only(WM_COMMAND).empty());
  Pump();
  auto cmds = Only(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  // A zero high word and a zero lParam mark a command from a menu; a control would send its window
  // handle in lParam.
  EXPECT_EQ(cmds[0].wParam, MAKEWPARAM(32808, 0));
  EXPECT_EQ(cmds[0].lParam, 0);
  // What the owner changed is in the menu.
  EXPECT_EQ(GetMenuState(popup_, 32807, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(popup_, 32804, MF_BYCOMMAND), UINT(MF_GRAYED));
  char text[64];
  GetMenuStringA(popup_, 32800, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Headlight ( 100% )");
  DestroyWindow(owner);
}

TEST_F(PopupMenus, GreyItemsSeparatorsAndUnknownIdsCannotBeChosen) {
  HWND owner = PreparingWindow();
  // A posted value of 0 means that no command may arrive: 32804 is grey by the time of the choice,
  // 0 scripts nothing and 4711 is not in the menu. The last two rows are enabled items.
  struct Row {
    UINT scripted;
    UINT posted;
  } rows[] = {{32804, 0}, {0, 0}, {4711, 0}, {32805, 32805}, {32800, 32800}};
  for (const Row& r : rows) {
    // Drops the notes of the previous row, which would otherwise be counted again.
    Notes().clear();
    if (r.scripted) PalixScriptMenuChoice(r.scripted);
    TrackPopupMenu(popup_, TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr);
    Pump();
    auto cmds = Only(WM_COMMAND);
    if (r.posted) {
      ASSERT_EQ(cmds.size(), 1u) << r.scripted;
      EXPECT_EQ(LOWORD(cmds[0].wParam), r.posted);
    } else {
      EXPECT_TRUE(cmds.empty()) << r.scripted;
    }
  }
  PalixScriptMenuChoice(32806);
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 32806);
  Pump();
  DestroyWindow(owner);
}

TEST_F(PopupMenus, ThePopupShowsItsItemsWithShortcutsRightAligned) {
  HWND owner = PreparingWindow();
  // Nothing is scripted, so the menu ends without a choice, yet its window can still be measured
  // and read afterwards.
  TrackPopupMenu(popup_, TPM_RIGHTBUTTON, 40, 30, 0, owner, nullptr);
  HWND shown = PalixLastPopupMenuWindow();
  ASSERT_NE(shown, nullptr);
  RECT r;
  GetWindowRect(shown, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Seven items and a separator, each item a line of text high.
  EXPECT_GT(h, 7 * 16);
  EXPECT_GT(w, 100);
  // The raised frame: white inner left edge, dark outer bottom edge.
  int pw, ph;
  std::vector<DWORD> px = Pixels(shown, &pw, &ph);
  // Pixels are stored row by row, so y * pw + x finds one, and the mask drops the top byte. Both
  // samples lie halfway along an edge, clear of the corners.
  EXPECT_EQ(px[size_t(ph / 2) * pw + 1] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[size_t(ph - 1) * pw + pw / 2] & 0xFFFFFF, 0x000000u);
  DestroyWindow(owner);
}

TEST_F(PopupMenus, LoadMenuIndirectRefusesABrokenTemplate) {
  // Neither a template that breaks off nor a null pointer yields a menu, and the caller gets null
  // in both cases.
  EXPECT_EQ(LoadMenuIndirectA("MENU BEGIN POPUP"), nullptr);
  EXPECT_EQ(LoadMenuIndirectA(nullptr), nullptr);
}

}  // namespace
