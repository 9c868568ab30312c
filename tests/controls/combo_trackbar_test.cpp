// Drop-down list combo boxes and trackbars.
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

class ComboBoxes : public ControlTest {};
class Trackbars : public ControlTest {};

TEST_F(ComboBoxes, StringsSelectionAndErrors) {
  HWND c = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST, 1012, {10, 10, 140, 100});
  // Without CBS_SORT the strings stay in the order added: Walk is 0, Fly 1 and Examine 2.
  for (const char* s : {"Walk", "Fly", "Examine"}) SendMessageA(c, CB_ADDSTRING, 0, LPARAM(s));
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);  // nothing selected yet
  // An index past the end and -1 both answer CB_ERR and also clear the selection. The last row has
  // to leave 1 selected, because the key press further down starts from there.
  struct Row {
    WPARAM set;
    LRESULT answer, selected;
  } rows[] = {{2, 2, 2}, {0, 0, 0}, {3, CB_ERR, CB_ERR}, {WPARAM(-1), CB_ERR, CB_ERR}, {1, 1, 1}};
  for (const Row& r : rows) {
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, r.set, 0), r.answer) << r.set;
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), r.selected) << r.set;
  }
  char buf[32];
  // The answer is the text's length without its terminator, 7 for "Examine".
  EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 2, LPARAM(buf)), 7);
  EXPECT_STREQ(buf, "Examine");
  EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 5, LPARAM(buf)), CB_ERR);
  // Starting at -1 searches from the first item; the match is by prefix and ignores case, so "fl"
  // finds "Fly".
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRING, WPARAM(-1), LPARAM("fl")), 1);
  // A programmatic selection does not notify; the user's (keys) does.
  EXPECT_TRUE(Only(WM_COMMAND).empty());
  Key(c, VK_DOWN);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  auto cmds = Only(WM_COMMAND);
  ASSERT_FALSE(cmds.empty());
  // Looks at the last note only, so other notifications may come before the selection change.
  EXPECT_EQ(cmds.back().wParam, MAKEWPARAM(1012, CBN_SELCHANGE));
}

TEST_F(ComboBoxes, TheClosedBoxIsOneLineHighAndTheListDropsBelow) {
  HWND c = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST, 1, {10, 10, 140, 100});
  RECT r;
  GetWindowRect(c, &r);
  // The 90 pixels asked for at creation include the dropped list; the closed box itself has to
  // come out between 15 and 29.
  EXPECT_LT(r.bottom - r.top, 30);
  EXPECT_GT(r.bottom - r.top, 14);
  for (const char* s : {"None", "Forward"}) SendMessageA(c, CB_ADDSTRING, 0, LPARAM(s));
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(Trackbars, PositionIsKeptInsideTheRange) {
  HWND t = Child(TRACKBAR_CLASSA, "", TBS_VERT | TBS_NOTICKS, 1010, {10, 10, 36, 137});
  // The low word is the minimum and the high word the maximum, here 0 to 100.
  SendMessageA(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  struct Row {
    LPARAM set;
    LRESULT pos;
  } rows[] = {{70, 70}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
  for (const Row& r : rows) {
    SendMessageA(t, TBM_SETPOS, TRUE, r.set);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), r.pos) << r.set;
  }
  SendMessageA(t, TBM_SETPOS, TRUE, 80);
  SendMessageA(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 50));
  // Narrowing the range pulls the position along: 80 no longer fits in 0 to 50 and becomes 50.
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 50);
  // Setting the line size answers the previous one, so this also checks the default of 1.
  EXPECT_EQ(SendMessageA(t, TBM_SETLINESIZE, 0, 2), 1);
  EXPECT_EQ(SendMessageA(t, TBM_GETLINESIZE, 0, 0), 2);
  SendMessageA(t, TBM_SETPAGESIZE, 0, 20);
  EXPECT_EQ(SendMessageA(t, TBM_GETPAGESIZE, 0, 0), 20);
}

TEST_F(Trackbars, KeysAndClicksMoveTheThumbAndTellTheParent) {
  HWND t = Child(TRACKBAR_CLASSA, "", TBS_VERT | TBS_NOTICKS, 1010, {10, 10, 36, 137});
  SendMessageA(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  SendMessageA(t, TBM_SETLINESIZE, 0, 2);
  SendMessageA(t, TBM_SETPAGESIZE, 0, 20);
  SendMessageA(t, TBM_SETPOS, TRUE, 50);
  // The rows build on each other, starting from 50: a line down gives 52, a line up 50, a page
  // down 70, a page up 50, then the two ends. Reordering them changes the expected positions.
  struct Row {
    UINT key;
    WORD code;
    LRESULT pos;
  } rows[] = {{VK_DOWN, TB_LINEDOWN, 52}, {VK_UP, TB_LINEUP, 50}, {VK_NEXT, TB_PAGEDOWN, 70},
              {VK_PRIOR, TB_PAGEUP, 50},  {VK_END, TB_BOTTOM, 100}, {VK_HOME, TB_TOP, 0}};
  for (const Row& r : rows) {
    Notes().clear();
    Key(t, r.key);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), r.pos) << r.key;
    auto scrolls = Only(WM_VSCROLL);
    // Key sends a press and a release: the press reports the movement, the release TB_ENDTRACK.
    ASSERT_EQ(scrolls.size(), 2u) << r.key;
    EXPECT_EQ(LOWORD(scrolls[0].wParam), r.code) << r.key;
    EXPECT_EQ(LOWORD(scrolls[1].wParam), TB_ENDTRACK) << r.key;
    EXPECT_EQ(scrolls[0].lParam, reinterpret_cast<LPARAM>(t));
  }
  // A vertical trackbar reports through WM_VSCROLL only.
  EXPECT_TRUE(Only(WM_HSCROLL).empty());
  // A click below the thumb pages down.
  RECT thumb;
  // The rectangle is asked for after the keys because the last one, VK_HOME, moved the thumb to
  // position 0.
  SendMessageA(t, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  Notes().clear();
  Click(t, (thumb.left + thumb.right) / 2, thumb.bottom + 10);
  // One page of 20 up from 0, however far below the thumb the click lies.
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 20);
  EXPECT_EQ(LOWORD(Only(WM_VSCROLL).front().wParam), TB_PAGEDOWN);
  // A quick second click (a double click to the window system) pages on.
  SendMessageA(t, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  // Sent by hand because Click sends WM_LBUTTONDOWN. The thumb's rectangle was fetched again
  // first, since the thumb has moved to 20 and the point has to be below it.
  SendMessageA(t, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM((thumb.left + thumb.right) / 2, thumb.bottom + 10));
  SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM((thumb.left + thumb.right) / 2, thumb.bottom + 10));
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 40);
  // The capture taken for the mouse press must be given back by the release.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Trackbars, TheThumbFollowsThePositionAlongTheChannel) {
  HWND t = Child(TRACKBAR_CLASSA, "", TBS_VERT | TBS_NOTICKS, 1010, {10, 10, 36, 137});
  SendMessageA(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  RECT channel, top, middle, bottom;
  SendMessageA(t, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
  SendMessageA(t, TBM_SETPOS, TRUE, 0);
  SendMessageA(t, TBM_GETTHUMBRECT, 0, LPARAM(&top));
  SendMessageA(t, TBM_SETPOS, TRUE, 50);
  SendMessageA(t, TBM_GETTHUMBRECT, 0, LPARAM(&middle));
  SendMessageA(t, TBM_SETPOS, TRUE, 100);
  SendMessageA(t, TBM_GETTHUMBRECT, 0, LPARAM(&bottom));
  // Only the order of the three thumb positions is compared, which leaves the exact pixels to the
  // control.
  EXPECT_LT(top.top, middle.top);
  EXPECT_LT(middle.top, bottom.top);
  // At both ends of the range the middle of the thumb, not its edge, has to stay within the
  // channel.
  EXPECT_LE(channel.top, (top.top + top.bottom) / 2);
  EXPECT_GE(channel.bottom, (bottom.top + bottom.bottom) / 2);
  EXPECT_LE(bottom.bottom, 127);  // inside the control
  // Dragging the thumb tracks, then reports the final position.
  Notes().clear();
  int x = (middle.left + middle.right) / 2;
  // Puts the thumb back where the middle rectangle was measured; the position was left at 100.
  SendMessageA(t, TBM_SETPOS, TRUE, 50);
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, middle.top + 2));
  // Press and move both lie 2 pixels below the thumb's top, so the drag covers exactly the way
  // from position 50 to position 0.
  SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, top.top + 2));
  SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(x, top.top + 2));
  EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 0);
  auto scrolls = Only(WM_VSCROLL);
  ASSERT_GE(scrolls.size(), 3u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), TB_THUMBTRACK);
  // Counted from the end, because the number of TB_THUMBTRACK messages before it is left open.
  EXPECT_EQ(LOWORD(scrolls[scrolls.size() - 2].wParam), TB_THUMBPOSITION);
  // The high word carries the thumb's position, here the final 0.
  EXPECT_EQ(HIWORD(scrolls[scrolls.size() - 2].wParam), 0);
  EXPECT_EQ(LOWORD(scrolls.back().wParam), TB_ENDTRACK);
}

}  // namespace
