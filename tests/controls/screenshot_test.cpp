// Screenshots of a popup menu, a property sheet and a message box on a
// desktop, written to the build folder for people to look at.
#include <afxdlgs.h>

#include "ctl_msgbox.h"
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

// Draws a popup menu, a property sheet and a message box onto a desktop picture and writes each as
// a PNG; the tests check that the windows exist and the file was written, not how it looks. The
// first two need embedded templates and are skipped without them, while the message box has a
// fixture of its own. The menu and the box are drawn after their calls return, but the sheet has
// to be drawn by a script while DoModal is running.
class Screenshots : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    if (!TemplatesEmbedded()) GTEST_SKIP() << "the menu and dialog resources are not embedded in this build";
  }
};

// Message boxes need no templates.
class MessageBoxShot : public ControlTest {};

TEST_F(Screenshots, PopupMenu) {
  HWND view = ViewerWindow({20, 20, 380, 320});
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(174));
  ASSERT_NE(bar, nullptr);
  PalixScriptMenuChoice(32808);  // Fly: highlighted as it is chosen
  TrackPopupMenu(GetSubMenu(bar, 0), TPM_RIGHTBUTTON, 140, 60, 0, view, nullptr);
  HWND popup = PalixLastPopupMenuWindow();
  ASSERT_NE(popup, nullptr);
  // The list runs from bottom to top, so the popup is drawn over its owner.
  EXPECT_TRUE(WriteDesktopPng(ScreenshotPath("popup_menu.png"), 440, 460, {view, popup}));
  DestroyMenu(bar);
  DestroyWindow(view);
}

// A page made from dialog template 174, whose members hold the values that its controls show.
class PreferencePage : public CPropertyPage {
 public:
  PreferencePage() : CPropertyPage(174) {}
  int quality = 1, mode = 0, override_mode = 0, line = 1, collision = 1, sound = 1, override_collision = 0;
  CSliderCtrl slider;
  BOOL OnSetActive() override {
    BOOL r = CPropertyPage::OnSetActive();
    // The slider has a window only after DDX_Control has attached it to control 1010. The range is
    // set before the position, because a trackbar keeps its position within its range.
    slider.SetRange(0, 100, FALSE);
    slider.SetPos(30);
    return r;
  }

 protected:
  // The same list serves both directions, to the controls and back, as pDX says. Combo boxes
  // exchange a zero-based index and check boxes 0 or 1.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_CBIndex(pDX, 1119, quality);
    DDX_CBIndex(pDX, 1012, mode);
    DDX_Check(pDX, 1011, override_mode);
    DDX_Check(pDX, 1008, line);
    DDX_CBIndex(pDX, 1013, collision);
    DDX_Check(pDX, 1014, override_collision);
    DDX_Check(pDX, 1015, sound);
    DDX_Control(pDX, 1010, slider);
  }
};

TEST_F(Screenshots, PropertySheet) {
  PreferencePage page;
  CPropertySheet sheet("Preferences");
  sheet.AddPage(&page);
  bool written = false;
  // Queued before DoModal, which returns only when the sheet is closed.
  PalixScriptDialog(
      [](HWND h, void* c) {
        RECT r;
        GetWindowRect(h, &r);
        // Only the size in r is used later, so it may be taken before the move. With the corner at
        // 30, 30 and 60 added to each side length, a margin of 30 pixels remains all round.
        SetWindowPos(h, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetFocus(GetDlgItem(h, IDOK));
        *static_cast<bool*>(c) = WriteDesktopPng(ScreenshotPath("property_sheet.png"), r.right - r.left + 60,
                                                 r.bottom - r.top + 60, {h});
        // Pressed last, since this ends the sheet whose window has just been drawn.
        PalixPressDialogButton(h, IDCANCEL);
      },
      &written);
  sheet.DoModal();
  EXPECT_TRUE(written);
}

TEST_F(MessageBoxShot, MessageBox) {
  MessageBoxA(nullptr, "The world \"castle.wrl\" could not be read:\nline 12: unknown node \"Cylindr\".", "VR Palix",
              MB_OK | MB_ICONEXCLAMATION);
  HWND box = ctl::LastMessageBoxWindow();
  ASSERT_NE(box, nullptr);
  // The answered box is moved before it is measured, as the picture shows each window at its
  // screen position.
  SetWindowPos(box, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r;
  GetWindowRect(box, &r);
  EXPECT_TRUE(WriteDesktopPng(ScreenshotPath("message_box.png"), r.right - r.left + 60, r.bottom - r.top + 60, {box}));
}

}  // namespace
