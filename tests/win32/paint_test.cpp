/*
 * Checks when and where a window repaints. Painter makes a window whose procedure logs each
 * message and, on WM_PAINT, fills the update rectangle with the window's own colour; a test then
 * pumps messages and reads pixels back to see who drew last. The message log, shared with the
 * recording windows, supplies the WM_PAINT and WM_ERASEBKGND counts. A test has to pump, or call
 * UpdateWindow, before it reads pixels that painting should produce, and it clears the log when
 * creation messages would disturb a count.
 */
#include "win_test_util.h"

using namespace wintest;

namespace {

// Paints its update region with the brush kept in its user data.
LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before handling, so Count sees these windows just as it sees those of RecordingProc.
  Log().push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const char* PaintClass() {
  // A second registration of the same name would fail, so the flag limits it to one per process.
  static bool done = false;
  if (!done) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintProc;
    // A class takes a system colour as its index plus one in place of a brush handle; without the
    // one, colour index 0 would look like no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Painter";
    RegisterClassA(&wc);
    done = true;
  }
  return "Painter";
}

// If the read stores nothing the result is 0, black, which matches none of the colours the tests
// expect.
DWORD Pixel(HWND hwnd, int x, int y) {
  DWORD p = 0;
  PalixReadWindowPixels(hwnd, x, y, 1, 1, &p);
  return p;
}

// Pixels read back as 0xRRGGBB, while COLORREF keeps red in the low byte: RGB(255, 0, 0) is
// 0x0000FF but is compared with 0xFF0000 here.
constexpr DWORD kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

}  // namespace

class Painting : public WindowTest {
 protected:
  // The rectangle's right and bottom are exclusive edges, so {20, 20, 60, 50} makes a window 40 by
  // 30. The brush is stored after creation, so messages sent during CreateWindowExA still find
  // user data 0.
  HWND Painter(HWND parent, RECT r, DWORD style, COLORREF color) {
    HWND h = CreateWindowExA(0, PaintClass(), "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                             nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    HBRUSH brush = CreateSolidBrush(color);
    brushes_.push_back(brush);
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(brush));
    made_.push_back(h);
    return h;
  }
  void TearDown() override {
    // The windows go first, because they hold the brushes in their user data and the base class
    // still pumps messages.
    WindowTest::TearDown();
    for (HBRUSH b : brushes_) DeleteObject(b);
  }
  std::vector<HBRUSH> brushes_;
};

TEST_F(Painting, ChildrenAreClippedOnlyUnderClipChildren) {
  struct Row {
    DWORD parentStyle;
    DWORD childAreaAfterParentDraws;
  } rows[] = {{WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kBlue}, {WS_POPUP | WS_VISIBLE, kRed}};
  for (const Row& row : rows) {
    HWND parent = Painter(nullptr, RECT{0, 0, 100, 80}, row.parentStyle, RGB(255, 0, 0));
    HWND child = Painter(parent, RECT{20, 20, 60, 50}, WS_CHILD | WS_VISIBLE, RGB(0, 0, 255));
    PalixPumpMessages();
    EXPECT_EQ(Pixel(parent, 5, 5), kRed);
    EXPECT_EQ(Pixel(parent, 30, 30), kBlue);  // the child painted after its parent
    // The child's (0, 0) is the parent's (20, 20).
    EXPECT_EQ(Pixel(child, 0, 0), kBlue);

    // Drawing on the parent outside painting: the child's pixels survive
    // only when the parent clips its children.
    HDC dc = GetDC(parent);
    RECT all{0, 0, 100, 80};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(parent, dc);
    EXPECT_EQ(Pixel(parent, 30, 30), row.childAreaAfterParentDraws) << "style " << std::hex << row.parentStyle;
    DestroyWindow(parent);
  }
}

TEST_F(Painting, InvalidateUpdateAndEraseMessages) {
  HWND h = Painter(nullptr, RECT{0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, RGB(0, 255, 0));
  PalixPumpMessages();
  RECT r;
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  // Drops the creation messages and the first paint, so the counts below start at zero.
  Log().clear();

  RECT part{10, 10, 20, 30};
  InvalidateRect(h, &part, FALSE);
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_TRUE(EqualRect(&r, &part));
  UpdateWindow(h);  // paints at once, not through the queue
  EXPECT_EQ(Count(WM_PAINT, h), 1);
  // The rectangle was invalidated with erase FALSE, so BeginPaint sends no erase message.
  EXPECT_EQ(Count(WM_ERASEBKGND, h), 0);
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  UpdateWindow(h);
  EXPECT_EQ(Count(WM_PAINT, h), 1);  // nothing left to paint

  // The two regions merge, and the erase request of the first call survives the FALSE of the
  // second.
  InvalidateRect(h, nullptr, TRUE);
  InvalidateRect(h, &part, FALSE);
  EXPECT_EQ(PalixPumpMessages(), 1);  // one WM_PAINT for both
  EXPECT_EQ(Count(WM_PAINT, h), 2);
  EXPECT_EQ(Count(WM_ERASEBKGND, h), 1);
}

TEST_F(Painting, DefaultEraseUsesTheClassBrush) {
  HWND p = Painter(nullptr, RECT{0, 0, 40, 30}, WS_POPUP, RGB(0, 255, 0));
  ShowWindow(p, SW_SHOW);
  HDC dc = GetDC(p);
  // PaintProc leaves this message to DefWindowProcA, which fills with the class brush and answers
  // nonzero for an erased background. Nothing is pumped before the pixel is read, so no green
  // WM_PAINT fill is dispatched over it.
  EXPECT_EQ(SendMessageA(p, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  ReleaseDC(p, dc);
  EXPECT_EQ(Pixel(p, 3, 3), 0xC0C0C0u);  // COLOR_BTNFACE
}

TEST_F(Painting, PaintContextClipsToTheUpdateRegion) {
  HWND h = Painter(nullptr, RECT{0, 0, 60, 60}, WS_POPUP | WS_VISIBLE, RGB(0, 0, 255));
  PalixPumpMessages();
  RECT part{10, 10, 20, 20};
  InvalidateRect(h, &part, FALSE);
  PAINTSTRUCT ps;
  // BeginPaint is called from the test itself, so the pending region is consumed here and not by
  // PaintProc.
  HDC dc = BeginPaint(h, &ps);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_TRUE(EqualRect(&box, &part));
  RECT all{0, 0, 60, 60};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  EndPaint(h, &ps);
  // The fill asked for the whole window, yet x = 25 lies outside the 10 to 20 region and keeps its
  // blue.
  EXPECT_EQ(Pixel(h, 15, 15), kGreen);
  EXPECT_EQ(Pixel(h, 25, 15), kBlue);

  dc = GetDC(h);
  // Cutting off columns 0 to 29 leaves a clip box starting at 30, so the next fill misses x = 25
  // and reaches x = 35.
  ExcludeClipRect(dc, 0, 0, 30, 60);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 30);
  FillRect(dc, &all, green);
  ReleaseDC(h, dc);
  EXPECT_EQ(Pixel(h, 25, 40), kBlue);
  EXPECT_EQ(Pixel(h, 35, 40), kGreen);
  DeleteObject(green);
}

TEST_F(Painting, OwnDcStaysTheSame) {
  HWND h = CreateWindowExA(0, RecordingClass(CS_OWNDC | CS_DBLCLKS), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                           nullptr, nullptr, nullptr, nullptr);
  made_.push_back(h);
  HDC a = GetDC(h);
  // A shared DC would come back with default attributes; an own DC keeps the colour across
  // ReleaseDC and GetDC.
  SetTextColor(a, RGB(1, 2, 3));
  ReleaseDC(h, a);
  HDC b = GetDC(h);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetTextColor(b), RGB(1, 2, 3));
  EXPECT_EQ(GetClassLongPtrA(h, GCL_STYLE), static_cast<ULONG_PTR>(CS_OWNDC | CS_DBLCLKS));
}

TEST_F(Painting, HiddenAndMovedWindowsRepaintWhatTheyUncover) {
  HWND parent = Painter(nullptr, RECT{0, 0, 100, 100}, WS_POPUP | WS_VISIBLE, RGB(255, 0, 0));
  HWND child = Painter(parent, RECT{0, 0, 20, 20}, WS_CHILD | WS_VISIBLE, RGB(0, 0, 255));
  PalixPumpMessages();
  EXPECT_EQ(Pixel(parent, 5, 5), kBlue);
  // Moving the child away from (0, 0) uncovers the parent's (5, 5), which has to turn red again.
  MoveWindow(child, 50, 50, 20, 20, TRUE);
  PalixPumpMessages();
  EXPECT_EQ(Pixel(parent, 5, 5), kRed);
  EXPECT_EQ(Pixel(parent, 55, 55), kBlue);
  ShowWindow(child, SW_HIDE);
  PalixPumpMessages();
  EXPECT_EQ(Pixel(parent, 55, 55), kRed);
}
