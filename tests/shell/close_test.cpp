// A close request as long work of the view sees it: asking whether the
// window is to close runs no message (a resize another thread sends waits
// for the user-interface thread's loop instead of arriving in the middle of
// a pass), and a close that the browser refuses leaves the view alive:
// its interrupted world is built again, frames are drawn, files are taken.
#include "plugin_fixture.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

// A world of 2^levels cubes made by DEF/USE doubling: a few hundred bytes
// (read at once, on the user-interface thread), many instances.
std::string DoublingWorld(int levels) {
  std::string world = "#VRML V1.0 ascii\nSeparator {\nDEF A0 Separator { Cube { } }\n";
  for (int i = 1; i <= levels; ++i)
    world += "DEF A" + std::to_string(i) + " Separator { USE A" + std::to_string(i - 1) + " USE A" +
             std::to_string(i - 1) + " }\n";
  return world + "}\n";
}

// Ignores WM_CLOSE, as a browser asking first and told no would.
LRESULT CALLBACK KeepOpen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_CLOSE ? 0 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

class CloseTest : public PlugInTest {
 protected:
  int64_t Instances() { return View()->m_worldBudget.GetInstanceCount(); }
};

// The view's WM_SIZE, counted by when it arrives: during the scene's own
// traversal the instance count is part way to the world's.
std::atomic<int> g_sizes{0};
std::atomic<int> g_sizesMidTraversal{0};
WNDPROC g_viewProc = nullptr;
VmPlugInMazeWnd* g_view = nullptr;
int64_t g_finalInstances = 0;

LRESULT CALLBACK CountSizes(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) {
    ++g_sizes;
    const int64_t made = g_view->m_worldBudget.GetInstanceCount();
    if (made > 0 && made < g_finalInstances) ++g_sizesMidTraversal;
  }
  return CallWindowProcA(g_viewProc, hwnd, msg, wParam, lParam);
}

TEST_F(CloseTest, AskingWhetherToCloseRunsNoResizeSentFromAnotherThread) {
  constexpr int kLevels = 11;
  Open(NP_EMBED, 100, 100);
  // How many instances the world makes, from a first showing of it.
  LoadWorld("first.wrl", DoublingWorld(kLevels));
  g_finalInstances = Instances();
  ASSERT_GT(g_finalInstances, 1 << kLevels);
  g_view = View();
  g_viewProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(View()->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountSizes)));
  // The display's thread resizes the view over and over, at its size, while
  // the same world is shown again (its traversal asks about closing every
  // few hundred instances).
  std::atomic<bool> stop{false}, stopped{false};
  HWND view = View()->m_hWnd;
  std::thread display([&] {
    while (!stop) SendMessageA(view, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
    stopped = true;
  });
  // The resizes have begun before the world arrives.
  while (g_sizes == 0) {
    PalixPumpMessages();
    std::this_thread::yield();
  }
  std::string path = Write("again.wrl", DoublingWorld(kLevels));
  Stream(Url("again.wrl"), path, "x-world/x-vrml");
  // The world was read at once: its arrival is handled here, traversal and
  // all, while the resizes keep coming.
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_VM_SCENE_LOADED, WM_VM_SCENE_LOADED, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_EQ(Instances(), g_finalInstances);
  stop = true;
  // The last resize sent waits for this thread's loop.
  while (!stopped) {
    PalixPumpMessages();
    std::this_thread::yield();
  }
  display.join();
  SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
  Settle();
  EXPECT_EQ(g_sizesMidTraversal.load(), 0) << g_sizes.load() << " resizes";
  // The picture is the world's as before: a cube's grey in the middle.
  Tick(2);
  EXPECT_NE(Pixel(50, 50), 0u);
}

TEST_F(CloseTest, ACloseThatIsRefusedLeavesTheViewBuildingDrawingAndTakingFiles) {
  constexpr int kLevels = 12;
  Open(NP_EMBED, 100, 100);
  SetWindowLongPtrA(m_frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepOpen));
  // The world is read at once: its result is queued before the close
  // request, so its traversal starts with the request waiting.
  std::string path = Write("doubling.wrl", DoublingWorld(kLevels));
  Stream(Url("doubling.wrl"), path, "x-world/x-vrml");
  PostMessageA(m_frame, WM_CLOSE, 0, 0);
  // The scene arrives and stops at the request; then the request is refused.
  PalixPumpMessages();
  ASSERT_NE(View()->GetScene(), nullptr);
  EXPECT_TRUE(View()->m_renderContext.IsClosing());
  EXPECT_LT(Instances(), 2000) << "the traversal went on past the request";
  // Render ticks: the view sees the request gone, builds the world whole
  // and draws it.
  Tick();
  Settle();
  EXPECT_FALSE(View()->m_renderContext.IsClosing());
  EXPECT_GT(Instances(), 1 << kLevels);
  Tick(2);
  const DWORD grey = Pixel(50, 50);
  EXPECT_NE(grey, 0u) << "no picture after the refused close";
  // A file that arrives now is taken: the next world is shown.
  LoadWorld("red.wrl",
            "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } Cube { } }\n");
  Tick(2);
  const DWORD red = Pixel(50, 50);
  EXPECT_GT((red >> 16) & 0xFF, 0x80u) << std::hex << red;
  EXPECT_LT((red >> 8) & 0xFF, 0x40u) << std::hex << red;
}

}  // namespace
