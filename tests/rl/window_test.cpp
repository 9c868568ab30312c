// A device over a window: updates reach the window's client area through GDI.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RlScene.h"
#include "rl_test_mesh.h"

namespace {

HWND MakeWindow(int width, int height) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RlTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "RlTestWindow", "rl", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

std::vector<DWORD> WindowPixels(HWND window, int width, int height) {
  std::vector<DWORD> out(size_t(width) * height, 0xDEADBEEF);
  EXPECT_TRUE(PalixReadWindowPixels(window, 0, 0, width, height, out.data()));
  return out;
}

TEST(RlWindow, UpdateCopiesThePictureIntoTheWindow) {
  HWND window = MakeWindow(RlScene::kSize, RlScene::kSize);
  ASSERT_NE(window, nullptr);
  RlScene s;
  s.UseWindow(window);
  ASSERT_NE(s.device, 0);
  const RLVector quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  RLFrame frame = 0;
  s.AddQuad(quad, 0xFFFF0000u, &frame);
  s.Render();
  ASSERT_EQ(rl_device_update(s.device), 0);
  auto shown = WindowPixels(window, s.width, s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      ASSERT_EQ(shown[size_t(y) * s.width + x] & 0xFFFFFF, s.Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(shown[32 * 64 + 32] & 0xFFFFFF, 0xFF0000u);

  // Moving the quad changes only part of the picture; the window follows.
  rl_frame_add_translation(frame, RL_COMBINE_AFTER, 1, 0, 0);
  s.Render();
  rl_device_update(s.device);
  shown = WindowPixels(window, s.width, s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      ASSERT_EQ(shown[size_t(y) * s.width + x] & 0xFFFFFF, s.Pixel(x, y)) << x << "," << y;
  DestroyWindow(window);
}

// A frame that changes in several places reaches the window in one copy, so
// the display can never show it in pieces: one report of changed pixels per
// update, however many rectangles changed.
TEST(RlWindow, AnUpdateReachesTheWindowInOneCopy) {
  HWND window = MakeWindow(RlScene::kSize, RlScene::kSize);
  ASSERT_NE(window, nullptr);
  RlScene s;
  s.UseWindow(window);
  RLFrame corners[2];
  s.AddCornerSquares(corners);
  s.Render();
  ASSERT_EQ(rl_device_update(s.device), 0);
  for (int step = 0; step < 3; ++step) {
    for (RLFrame f : corners) rl_frame_add_translation(f, RL_COMBINE_AFTER, 0.1f, 0, 0);
    s.Render();
    UINT before = PalixSurfaceDamageCount(window);
    ASSERT_EQ(rl_device_update(s.device), 0);
    RECT rects[8];
    ASSERT_GE(rl_test_device_last_update(s.device, rects, 8), 2) << "the frame changed in two places";
    EXPECT_EQ(PalixSurfaceDamageCount(window), before + 1) << "step " << step;
    auto shown = WindowPixels(window, s.width, s.height);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        ASSERT_EQ(shown[size_t(y) * s.width + x] & 0xFFFFFF, s.Pixel(x, y)) << x << "," << y;
  }
  DestroyWindow(window);
}

}  // namespace

namespace {

// Meshes are built on other threads; whichever thread renders next takes the
// GL context, so a second thread can draw after the first.
TEST(RlThreads, MeshesBuiltElsewhereAndRenderingFromAnotherThread) {
  RlScene s;
  RLMesh mesh = 0;
  std::thread builder([&] {
    const RLVector quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    mesh = s.AddQuad(quad, 0xFF00FF00u);
  });
  builder.join();
  ASSERT_NE(mesh, 0);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0x00FF00u);
  rl_face_set_color(rl_mesh_create_face(mesh), 0xFF0000FFu);  // a change uploads again
  std::vector<uint32_t> pixels(size_t(s.width) * s.height);
  std::thread renderer([&] {
    rl_viewport_clear(s.viewport);
    rl_viewport_render(s.viewport, s.scene);
    rl_test_device_read_pixels(s.device, pixels.data());
  });
  renderer.join();
  EXPECT_EQ(pixels[32 * 64 + 32] & 0xFFFFFF, 0x00FF00u);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0x00FF00u);
}

// Every call holds the engine's lock for its whole run: threads that make
// and colour faces of one mesh all at once take turns, and every face each
// of them made is there, in its colour.
TEST(RlThreads, CallsMadeAtOnceFromManyThreadsTakeTurns) {
  constexpr int kThreads = 4;
  constexpr int kFaces = 2000;
  RLMesh mesh = rl_create_mesh();
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kFaces; ++i) rl_face_set_color(rl_mesh_create_face(mesh), RLColor(0xFF000000u | t));
    });
  for (std::thread& thread : threads) thread.join();
  RLTestMeshInfo info{};
  ASSERT_EQ(rl_test_mesh_get_info(mesh, &info), 0);
  ASSERT_EQ(info.faces, kThreads * kFaces);
  std::vector<int> made(kThreads, 0);
  for (int i = 0; i < info.faces; ++i) {
    RLColor color = rl_face_get_color(rl_test_mesh_get_face(mesh, i));
    ASSERT_LT(color & 0xFFu, RLColor(kThreads)) << "face " << i;
    ++made[color & 0xFFu];
  }
  EXPECT_EQ(made, std::vector<int>(kThreads, kFaces));
  rl_object_destroy(mesh);
}

}  // namespace
