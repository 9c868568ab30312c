// X errors and a lost X connection do not end palix by Xlib's own hand:
// an image sent to a window another client has just destroyed is an error
// the window system expects (the window closes, as the user would close
// it), and a display that goes away closes palix as closing its window
// does.
#include "XDesktop.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

// In a process of its own (the window system keeps its X connection for
// the life of the process): a window is drawn while another client holds
// the server, so that its image is on its way when that client destroys
// the window; the image then meets a window that is gone.
TEST_F(XDesktop, AnImageForAWindowAnotherClientDestroyedDoesNotEndTheProgram) {
  ExpectPassesInAChild([](ChildCheck& check) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "DoomedWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "DoomedWindow", "doomed", WS_POPUP | WS_VISIBLE, 30, 30, 120, 90, nullptr,
                                  nullptr, nullptr, nullptr);
    check(window != nullptr, "a window");
    UpdateWindow(window);
    PalixDisplaySync();
    // Another client: finds the window, holds the server.
    Display* other = XOpenDisplay(nullptr);
    check(other != nullptr, "a second connection");
    if (!other) return;
    Window xid = 0;
    for (Window w : TopLevels(other))
      if (TextProperty(other, w, "WM_NAME") == "doomed") xid = w;
    check(xid != 0, "the window on the server");
    XGrabServer(other);
    XSync(other, False);
    // The picture changes; its image is sent, and waits behind the grab.
    unsigned puts = PalixDisplayPutCount(window);
    HDC dc = GetDC(window);
    RECT r{0, 0, 120, 90};
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window, dc);
    check(WaitUntil([&] { return PalixDisplayPutCount(window) > puts; }), "the image was sent");
    XDestroyWindow(other, xid);
    XUngrabServer(other);
    XSync(other, False);
    // The image reaches the server after the window went: an error, which
    // does not end this process; the window closes as the user would close
    // it.
    PalixDisplaySync();
    bool closed = WaitUntil([&] {
      PalixPumpMessages();
      return !IsWindow(window);
    });
    check(closed, "the window closed");
    XCloseDisplay(other);
  });
}

TEST_F(XDesktop, ALostDisplayClosesPalixAsClosingItsWindowDoes) {
  viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "320x240", PALIX_EXAMPLES "/welcome.wrl"});
  Window frame = WaitForFrame();
  ASSERT_NE(frame, 0u) << "palix opened no X window";
  int w = 0, h = 0;
  ASSERT_FALSE(WorldShown(frame, w, h).empty());
  // The server goes (this test's own connection first, so that only palix
  // meets the loss).
  XCloseDisplay(dpy);
  dpy = nullptr;
  Stop(server);
  server = 0;
  int status = WaitForExit(viewer);
  ASSERT_NE(status, -1) << "palix still runs without its display";
  viewer = 0;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
