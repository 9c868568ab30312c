/*
 * Checks window creation, destruction, subclassing, geometry, focus, capture, key state and the
 * routing of mouse and keyboard input. Most tests create recording windows through the fixture,
 * trigger one action, and compare the logged messages with an expected order, count or parameter.
 * Input is queued by the PalixSend functions or PostMessageA and takes effect when
 * PalixPumpMessages runs, so the pump has to come between sending and checking. Clearing the log
 * marks where the part under test begins.
 */
#include <cstring>

#include "win_test_util.h"

using namespace wintest;

namespace {

// Messages of `b` carry the extra bit 0x10000, so one list shows both the order and the receiver:
// WM_DESTROY is 2 for `a` and 0x10002 for `b`.
std::vector<UINT> LifecycleMessages(HWND a, HWND b) {
  std::vector<UINT> out;
  for (const Received& r : Log())
    if ((r.hwnd == a || r.hwnd == b) &&
        (r.msg == WM_NCCREATE || r.msg == WM_CREATE || r.msg == WM_DESTROY || r.msg == WM_NCDESTROY))
      out.push_back(r.msg | (r.hwnd == b ? 0x10000u : 0u));
  return out;
}

LRESULT CALLBACK FailCreateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, msg, wParam, lParam});
  // Answering -1 makes CreateWindowExA destroy the half-made window and return null.
  if (msg == WM_CREATE) return -1;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int g_subclassed = 0;
// Holds the replaced procedure; SubclassProc forwards every message to it, so it must be set
// before the window receives one.
WNDPROC g_original = nullptr;

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    ++g_subclassed;
    // The added 100 shows in the result that the call went through this procedure and then the
    // original.
    return 100 + CallWindowProcA(g_original, hwnd, msg, wParam, lParam);
  }
  return CallWindowProcA(g_original, hwnd, msg, wParam, lParam);
}

}  // namespace

class Windows : public WindowTest {};

TEST_F(Windows, CreateAndDestroySendTheUsualMessagesInOrder) {
  HWND parent = MakeTop();
  HWND child = MakeChild(parent, 5, RECT{1, 2, 31, 22});
  Log().clear();
  DestroyWindow(parent);
  const UINT kChild = 0x10000;
  // Destruction reaches the parent first, then the child completely, and the parent's WM_NCDESTROY
  // comes last.
  std::vector<UINT> expected = {WM_DESTROY, WM_DESTROY | kChild, WM_NCDESTROY | kChild, WM_NCDESTROY};
  EXPECT_EQ(LifecycleMessages(parent, child), expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(Windows, CreationMessagesComeBeforeSizeAndShow) {
  HWND h = MakeTop(50, 40);
  std::vector<UINT> order;
  // The log is not cleared after MakeTop, since the messages of interest are sent during creation.
  for (const Received& r : Log())
    if (r.hwnd == h && (r.msg == WM_NCCREATE || r.msg == WM_CREATE || r.msg == WM_SIZE || r.msg == WM_SHOWWINDOW))
      order.push_back(r.msg);
  std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_SHOWWINDOW};
  EXPECT_EQ(order, expected);
  auto sizes = Only(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // WM_SIZE carries the client size, width in the low word. A plain popup has no border, so this
  // equals the 50 by 40 asked for.
  EXPECT_EQ(LOWORD(sizes[0].lParam), 50);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 40);
}

TEST_F(Windows, CreateFailsWhenWmCreateAnswersMinusOne) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FailCreateProc;
  wc.lpszClassName = "FailCreate";
  // Static, so a repeated run of the test in one process does not register the name again, which
  // would fail and give 0.
  static WORD atom = RegisterClassA(&wc);
  ASSERT_NE(atom, 0);
  // Class names match without regard to case, so this finds "FailCreate".
  HWND h = CreateWindowExA(0, "failcreate", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  // Counted over all windows, because the failed creation returns no handle to filter by.
  EXPECT_EQ(Count(WM_DESTROY), 1);
  EXPECT_EQ(Count(WM_NCDESTROY), 1);
}

TEST_F(Windows, UnknownClassOrChildWithoutParentFails) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExA(0, RecordingClass(), "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(Windows, SubclassingChainsAndRestoring) {
  HWND h = MakeTop();
  g_subclassed = 0;
  g_original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  EXPECT_EQ(g_original, &RecordingProc);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
  Log().clear();
  // The default procedure answers 0 to a WM_USER message, so the result is 100 + 0.
  EXPECT_EQ(SendMessageA(h, WM_USER + 7, 0, 0), 100);
  EXPECT_EQ(g_subclassed, 1);
  EXPECT_EQ(Count(WM_USER + 7, h), 1);  // the original procedure still ran

  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
  // With the original procedure back, the result falls to 0 and the subclass counter stays at 1,
  // while the log gains a second entry.
  EXPECT_EQ(SendMessageA(h, WM_USER + 7, 0, 0), 0);
  EXPECT_EQ(g_subclassed, 1);
  EXPECT_EQ(Count(WM_USER + 7, h), 2);
}

TEST_F(Windows, TreeStylesAndIds) {
  HWND top = MakeTop(300, 200, WS_POPUP);
  HWND a = MakeChild(top, 100, RECT{0, 0, 10, 10});
  // Created without WS_VISIBLE, so it stays invisible even after its parent is shown.
  HWND b = MakeChild(top, 200, RECT{10, 0, 20, 10}, WS_CHILD);
  HWND popup = CreateWindowExA(0, RecordingClass(), "", WS_POPUP, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
  made_.push_back(popup);
  EXPECT_EQ(GetParent(a), top);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetParent(popup), top);  // a popup's parent is its owner, the top-level window
  EXPECT_EQ(GetDlgItem(top, 200), b);
  EXPECT_EQ(GetDlgItem(top, 300), nullptr);
  EXPECT_EQ(GetDlgCtrlID(a), 100);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);  // the first created child comes first
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_FALSE(IsWindowVisible(a));  // its parent is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(b));
  LONG style = GetWindowLongA(top, GWL_STYLE);
  SetWindowLongA(top, GWL_STYLE, style | WS_CLIPCHILDREN);
  // WS_POPUP is the top bit, so the signed result may be sign-extended to 64 bits; the cast keeps
  // the 32 style bits. WS_VISIBLE is there because ShowWindow set it before the style was read.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(top, GWL_STYLE)), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
}

TEST_F(Windows, RectanglesAndCoordinates) {
  HWND top = MakeTop(300, 200);
  HWND child = MakeChild(top, 1, RECT{15, 25, 115, 75});
  RECT r;
  // A client rectangle starts at (0, 0), so right is the width: 115 - 15 = 100.
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 10 + 15);
  EXPECT_EQ(r.top, 20 + 25);
  // The child's origin on the screen is (10 + 15, 20 + 25) = (25, 45), so (30, 50) becomes (5, 5).
  POINT p{30, 50};
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 30);
  Log().clear();
  // SWP_NOMOVE makes the call ignore the position 0, 0 and change the size alone.
  SetWindowPos(child, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
  auto sizes = Only(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(40, 30));
  MoveWindow(child, 5, 6, 40, 30, TRUE);
  GetWindowRect(child, &r);
  // The new offset counts from the parent's client origin: 10 + 5 = 15.
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(Count(WM_SIZE), 1);  // the size did not change the second time
  EXPECT_EQ(Count(WM_MOVE), 1);
}

TEST_F(Windows, TextExtraBytesAndClassData) {
  HWND h = MakeTop();
  char buf[16];
  EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "top");
  SetWindowTextA(h, "a longer title than fits");
  EXPECT_EQ(GetWindowTextLengthA(h), 24);
  // The size includes the terminating null, so 6 bytes hold 5 characters, and the return value
  // leaves the null out.
  EXPECT_EQ(GetWindowTextA(h, buf, 6), 5);
  EXPECT_STREQ(buf, "a lon");

  int marker = 0;
  // Offset 8 uses the second half of the 16 extra bytes that RecordingClass reserves: an 8-byte
  // pointer there ends exactly at 16, and one at offset 9 would end at 17.
  SetWindowLongPtrA(h, 8, reinterpret_cast<LONG_PTR>(&marker));
  EXPECT_EQ(GetWindowLongPtrA(h, 8), reinterpret_cast<LONG_PTR>(&marker));
  EXPECT_EQ(GetWindowLongPtrA(h, 9), 0);  // would run past the 16 extra bytes
  SetWindowLongPtrA(h, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 77);

  EXPECT_EQ(GetClassLongPtrA(h, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)));
  // This value belongs to the class and is shared by its windows; it fits the 8 class bytes
  // reserved at registration.
  SetClassLongPtrA(h, 0, 1234);
  EXPECT_EQ(GetClassLongPtrA(h, 0), 1234u);
  char name[32];
  GetClassNameA(h, name, sizeof name);
  EXPECT_STREQ(name, RecordingClass());
}

TEST_F(Windows, FocusAndCaptureNotifyTheWindowsConcerned) {
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, RECT{0, 0, 10, 10});
  HWND b = MakeChild(top, 2, RECT{10, 0, 20, 10});
  SetFocus(a);
  Log().clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  ASSERT_EQ(Only(WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(Only(WM_KILLFOCUS)[0].hwnd, a);
  // Each focus message names the other window: WM_KILLFOCUS the one gaining the focus, WM_SETFOCUS
  // the one losing it.
  EXPECT_EQ(Only(WM_KILLFOCUS)[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(Only(WM_SETFOCUS)[0].wParam, reinterpret_cast<WPARAM>(a));

  SetCapture(a);
  EXPECT_EQ(SetCapture(b), a);
  // Just one so far, since the first SetCapture took the capture from no window.
  ASSERT_EQ(Only(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Only(WM_CAPTURECHANGED)[0].hwnd, a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Count(WM_CAPTURECHANGED, b), 1);
  DestroyWindow(b);
  // Destroying the window that has the focus leaves the focus with none.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, KeyStateFollowsRetrievedKeyMessages) {
  HWND h = MakeTop();
  PostMessageA(h, WM_KEYDOWN, VK_SHIFT, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);  // not yet retrieved
  PalixPumpMessages();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  // The down state is the top bit of a 16-bit signed value, so a pressed key reads as negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  PostMessageA(h, WM_KEYUP, VK_SHIFT, 0);
  PalixPumpMessages();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Windows, DefaultSetCursorSetsTheClassCursor) {
  HWND h = MakeTop();
  // Starts from no cursor, so the check below proves that the message set it.
  SetCursor(nullptr);
  EXPECT_EQ(SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

class Input : public WindowTest {};

TEST_F(Input, MouseGoesToTheWindowUnderItInClientCoordinates) {
  HWND top = MakeTop(200, 100);  // at (10, 20)
  HWND child = MakeChild(top, 1, RECT{50, 10, 150, 60});
  PalixPumpMessages();
  Log().clear();
  struct Row {
    POINT screen;
    HWND expected;
    POINT client;
  } rows[] = {{{15, 25}, top, {5, 5}}, {{70, 40}, child, {10, 10}}, {{159, 79}, child, {99, 49}}};
  for (const Row& r : rows) {
    Log().clear();
    PalixSendMouse(WM_MOUSEMOVE, r.screen.x, r.screen.y, 0);
    PalixPumpMessages();
    auto moves = Only(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u) << r.screen.x << "," << r.screen.y;
    EXPECT_EQ(moves[0].hwnd, r.expected);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(r.client.x, r.client.y));
    EXPECT_EQ(Count(WM_SETCURSOR, r.expected), 1);  // the window under the mouse sets the cursor
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, r.screen.x);
  }
  // With capture, everything goes to the capturing window, even outside it.
  SetCapture(child);
  Log().clear();
  PalixSendMouse(WM_LBUTTONUP, 15, 25, 0);
  PalixPumpMessages();
  ASSERT_EQ(Only(WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(Only(WM_LBUTTONUP)[0].hwnd, child);
  // Outside the capturing window the coordinates go negative: 15 - 60 = -45 and 25 - 30 = -5, each
  // packed as a signed 16-bit word.
  EXPECT_EQ(Only(WM_LBUTTONUP)[0].lParam, MAKELPARAM(-45, -5));
  ReleaseCapture();
  // A disabled window takes no mouse input.
  EnableWindow(child, FALSE);
  Log().clear();
  PalixSendMouse(WM_LBUTTONDOWN, 70, 40, MK_LBUTTON);
  PalixPumpMessages();
  EXPECT_EQ(Count(WM_LBUTTONDOWN, child), 0);
}

// A window that lets the mouse through (a group box answers WM_NCHITTEST
// with HTTRANSPARENT) hands the point on to what lies beneath it, for
// WindowFromPoint and for mouse input alike.
TEST_F(Input, TheMousePassesThroughAGroupBoxToTheWindowUnderIt) {
  HWND top = MakeTop(200, 100);  // at (10, 20)
  HWND under = MakeChild(top, 1, RECT{50, 10, 150, 60});
  HWND group = CreateWindowExA(0, "Button", "Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 40, 0, 120, 80, top,
                               reinterpret_cast<HMENU>(INT_PTR(2)), nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  // Among siblings the first created comes first, so the group box would start below `under` and
  // never be asked; raising it makes the hit test pass through it.
  SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PalixPumpMessages();
  EXPECT_EQ(WindowFromPoint(POINT{70, 40}), under);
  // The group box covers (50, 20) to (170, 100) on the screen and the child begins at x = 60, so x
  // = 55 falls between their left edges.
  EXPECT_EQ(WindowFromPoint(POINT{55, 25}), top);  // inside the group box, beside the child
  Log().clear();
  PalixSendMouse(WM_LBUTTONDOWN, 70, 40, MK_LBUTTON);
  PalixPumpMessages();
  ASSERT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].hwnd, under);
  EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(10, 10));
  DestroyWindow(group);
}

// Mouse input waiting in the queue goes where the capture is when it is
// taken out: a press that takes the capture gets the drag and the release
// that followed it, even when they were queued over another window before
// the press was handled.
TEST_F(Input, APressThatTakesTheCaptureGetsWhatFollowedItInTheQueue) {
  HWND top = MakeTop(200, 100);  // at (10, 20)
  HWND button = CreateWindowExA(0, "Button", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 10, 100, 50, top,
                                reinterpret_cast<HMENU>(INT_PTR(3)), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  PalixPumpMessages();
  Log().clear();
  // All three are queued before any is handled. The press lies on the button, which covers (60,
  // 30) to (160, 80); the move and the release lie over `top`.
  PalixSendMouse(WM_LBUTTONDOWN, 70, 40, MK_LBUTTON);
  PalixSendMouse(WM_MOUSEMOVE, 15, 25, MK_LBUTTON);
  PalixSendMouse(WM_LBUTTONUP, 15, 25, 0);
  PalixPumpMessages();
  // The button's own procedure does not write to the log, so the test checks that `top` received
  // neither message.
  EXPECT_EQ(Count(WM_MOUSEMOVE, top), 0);
  EXPECT_EQ(Count(WM_LBUTTONUP, top), 0);
  EXPECT_EQ(GetCapture(), nullptr);  // the button had the release, and let go
  // A click would have sent WM_COMMAND to `top`, which records it.
  EXPECT_EQ(Only(WM_COMMAND).size(), 0u);  // released outside: no click
  DestroyWindow(button);
}

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem) {
  struct Row {
    UINT style;
    int doubles;
  } rows[] = {{0, 0}, {CS_DBLCLKS, 1}};
  for (const Row& r : rows) {
    HWND h = CreateWindowExA(0, RecordingClass(r.style), "", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50, nullptr,
                             nullptr, nullptr, nullptr);
    made_.push_back(h);
    PalixPumpMessages();
    Log().clear();
    for (int i = 0; i < 2; ++i) {
      PalixSendMouse(WM_LBUTTONDOWN, 310, 310, MK_LBUTTON);
      PalixSendMouse(WM_LBUTTONUP, 310, 310, 0);
    }
    PalixPumpMessages();
    EXPECT_EQ(Count(WM_LBUTTONDBLCLK, h), r.doubles) << "style " << r.style;
    // With CS_DBLCLKS the second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN,
    // leaving one plain press; without it both stay plain.
    EXPECT_EQ(Count(WM_LBUTTONDOWN, h), 2 - r.doubles);
    // The next row puts its window at the same place, so this one has to be gone first.
    DestroyWindow(h);
  }
}

TEST_F(Input, KeysGoToTheFocusWindowAndSetTheKeyState) {
  HWND top = MakeTop();
  HWND child = MakeChild(top, 1, RECT{0, 0, 10, 10});
  // PalixSendKey names no window, so the focus decides who receives the keys.
  SetFocus(child);
  Log().clear();
  PalixSendKey(WM_KEYDOWN, VK_CONTROL);
  PalixSendKey(WM_KEYDOWN, 'B');
  PalixPumpMessages();
  auto downs = Only(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[1].hwnd, child);
  EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>('B'));
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  PalixSendKey(WM_KEYUP, 'B');
  PalixSendKey(WM_KEYUP, VK_CONTROL);
  PalixPumpMessages();
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  // A key release sets bit 31 for the transition and bit 30 because the key was down before.
  EXPECT_EQ(Only(WM_KEYUP)[0].lParam & 0xC0000000, 0xC0000000);
}
