// Tooltips: the tip of a tool shows after the initial delay when the mouse
// rests on the tool, and goes after the auto-pop delay.
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

class Tooltips : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    view_ = Parent(300, 200);
    tip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, view_, nullptr, nullptr, nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = view_;
    ti.uId = 1;
    ti.rect = {0, 0, 300, 200};
    ti.lpszText = const_cast<char*>(" ");
    SendMessageA(tip_, TTM_ADDTOOLA, 0, LPARAM(&ti));
    SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 5000);
    SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
    SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_RESHOW, 10);
  }
  void TearDown() override {
    DestroyWindow(tip_);
    ControlTest::TearDown();
  }
  void SetText(const char* text) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = view_;
    ti.uId = 1;
    ti.lpszText = const_cast<char*>(text);
    SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, LPARAM(&ti));
  }
  void Move(int x, int y) {
    MSG m{view_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {x, y}};
    SendMessageA(tip_, TTM_RELAYEVENT, 0, LPARAM(&m));
  }
  HWND view_ = nullptr, tip_ = nullptr;
};

TEST_F(Tooltips, ATipShowsTheToolsTextAfterTheInitialDelay) {
  SetText("Go to the castle");
  SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
  Move(50, 40);
  EXPECT_FALSE(IsWindowVisible(tip_));
  Advance(10);
  ASSERT_TRUE(IsWindowVisible(tip_));
  RECT r, view;
  GetWindowRect(tip_, &r);
  GetWindowRect(view_, &view);
  EXPECT_EQ(r.left, view.left + 50);
  EXPECT_GT(r.top, view.top + 40);  // below the mouse point
  SIZE text = {0, 0};
  EXPECT_GT(r.right - r.left, 40);
  (void)text;
  // Its face is the pale yellow of tips, framed in black.
  RECT inside{4, 2, 8, 4};
  EXPECT_GT(CountColour(tip_, inside, 0xFFFFE1), 0);
  EXPECT_EQ(CountColour(tip_, {0, 0, 1, 1}, 0x000000), 1);
  CHAR buf[64] = "";
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = view_;
  ti.uId = 1;
  ti.lpszText = buf;
  SendMessageA(tip_, TTM_GETTEXTA, 0, LPARAM(&ti));
  EXPECT_STREQ(buf, "Go to the castle");
  // The auto-pop delay puts it away.
  Advance(5000);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(Tooltips, AnInactiveTipNeverShowsAndDeactivatingHidesIt) {
  SetText("Hidden");
  SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
  Move(20, 20);
  Advance(100);
  EXPECT_FALSE(IsWindowVisible(tip_));
  // Activated while the mouse rests on the tool, as the view activates its
  // tip once the mouse is over an anchor: the tip shows after the initial
  // delay, though the mouse stays on the same tool.
  SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
  Move(30, 30);
  Move(31, 30);
  EXPECT_FALSE(IsWindowVisible(tip_));
  Advance(10);
  ASSERT_TRUE(IsWindowVisible(tip_));
  EXPECT_EQ(Text(tip_), "Hidden") << "the tip's window carries its text";
  SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(tip_));
  SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
  Move(400, 400);  // off the tool
  Move(30, 30);
  Advance(10);
  ASSERT_TRUE(IsWindowVisible(tip_));
  SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(Tooltips, AClickPutsTheTipAway) {
  SetText("Click me");
  Move(10, 10);
  Advance(10);
  ASSERT_TRUE(IsWindowVisible(tip_));
  MSG down{view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), 0, {10, 10}};
  SendMessageA(tip_, TTM_RELAYEVENT, 0, LPARAM(&down));
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
}

}  // namespace
