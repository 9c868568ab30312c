// Buttons: clicks, check boxes, radio groups, owner drawing.
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

// Child makes the recording parent on first use, so the tests read what a button told its parent
// from Notes and Only.
class Buttons : public ControlTest {};

TEST_F(Buttons, AClickNotifiesTheParentAndAutoCheckBoxesToggle) {
  // The expected check state after the first and after the second click. The three-state box would
  // need a third click to come back to unchecked, which is not sent.
  struct Row {
    DWORD style;
    UINT after_one, after_two;
  } rows[] = {
      {BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},
      {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},  // a plain check box leaves it to the parent
      {BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
      {BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE},
  };
  for (const Row& r : rows) {
    // Emptied for each row, so that the count of two below covers this button's clicks alone.
    Notes().clear();
    HWND b = Child(WC_BUTTONA, "Button", r.style, 100, {10, 10, 110, 30});
    Click(b, 5, 5);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), LRESULT(r.after_one)) << "style " << r.style;
    Click(b, 5, 5);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), LRESULT(r.after_two)) << "style " << r.style;
    // Each of the two clicks must notify, also for the styles whose check state does not change.
    auto cmds = Only(WM_COMMAND);
    ASSERT_EQ(cmds.size(), 2u) << "style " << r.style;
    EXPECT_EQ(cmds[0].wParam, MAKEWPARAM(100, BN_CLICKED));
    EXPECT_EQ(cmds[0].lParam, reinterpret_cast<LPARAM>(b));
    DestroyWindow(b);
  }
}

TEST_F(Buttons, AReleaseOutsideTheButtonIsNoClick) {
  HWND b = Child(WC_BUTTONA, "OK", BS_PUSHBUTTON, 1, {10, 10, 85, 33});
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The button is 75 pixels wide (10 to 85), so x = 200 in its own coordinates is well outside;
  // the pushed look has to go before the release.
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_TRUE(Only(WM_COMMAND).empty());
}

TEST_F(Buttons, AnAutoRadioButtonClearsTheOthersOfItsGroup) {
  HWND a = Child(WC_BUTTONA, "A", BS_AUTORADIOBUTTON | WS_GROUP, 1, {10, 10, 100, 26});
  HWND b = Child(WC_BUTTONA, "B", BS_AUTORADIOBUTTON, 2, {10, 30, 100, 46});
  HWND c = Child(WC_BUTTONA, "C", BS_AUTORADIOBUTTON, 3, {10, 50, 100, 66});
  HWND other = Child(WC_BUTTONA, "Other group", BS_AUTORADIOBUTTON | WS_GROUP, 4, {10, 70, 100, 86});
  // Each window goes to the bottom in turn, which leaves the order a, b, c, other from the top.
  // WS_GROUP on a and on other then bounds the first group to a, b and c.
  for (HWND w : {a, b, c, other})
    SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Checked beforehand, so that the last expectation shows the clicks in the first group do not
  // reach into this one.
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  // Checks a first, so that the click on c has something to clear.
  Click(a, 3, 3);
  Click(c, 3, 3);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Buttons, OwnerDrawnButtonsAreDrawnByTheParent) {
  HWND b = Child(WC_BUTTONA, "", BS_OWNERDRAW, 1060, {10, 10, 60, 50});
  UpdateWindow(b);
  auto draws = Only(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().wParam, 1060u);
  int w, h;
  std::vector<DWORD> px = Pixels(b, &w, &h);
  ASSERT_EQ(w, 50);
  // The pixel at (25, 20), the middle of the 50 by 40 button; the mask drops the byte above the
  // colour.
  EXPECT_EQ(px[size_t(20) * w + 25] & 0xFFFFFF, 0xFF00FFu);  // the parent's magenta
  // Pressed, the parent is told so.
  SendMessageA(b, BM_SETSTATE, TRUE, 0);
  UpdateWindow(b);
  // For WM_DRAWITEM the recorded lParam is the item state, not the pointer that was sent.
  EXPECT_TRUE(Only(WM_DRAWITEM).back().lParam & ODS_SELECTED);
}

TEST_F(Buttons, TheDefaultPushButtonHasABlackFrame) {
  HWND def = Child(WC_BUTTONA, "OK", BS_DEFPUSHBUTTON, 1, {10, 10, 85, 33});
  HWND plain = Child(WC_BUTTONA, "Cancel", BS_PUSHBUTTON, 2, {100, 10, 175, 33});
  int w, h;
  // Reads the leftmost column at half height. C++17 evaluates the Pixels call before the
  // subscript, so w and h are already set when the index uses them.
  EXPECT_EQ(Pixels(def, &w, &h)[size_t(h / 2) * w] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(Pixels(plain, &w, &h)[size_t(h / 2) * w] & 0xFFFFFF, 0xFFFFFFu);  // the light edge
}

}  // namespace
