// Devices, viewports' settings and what an update copies.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RlScene.h"

namespace {

TEST(RlDevice, SidesFrom1To4096) {
  struct Row {
    int width, height;
    bool made;
  } rows[] = {{1, 1, true}, {4096, 16, true}, {16, 4096, true}, {4097, 16, false},
              {16, 4097, false}, {0, 16, false}, {16, 0, false}, {-5, 16, false}};
  for (const Row& row : rows) {
    RLDevice d = rl_create_window_device(nullptr, 0, row.width, row.height);
    EXPECT_EQ(d != 0, row.made) << row.width << "x" << row.height;
    if (!d) continue;
    EXPECT_EQ(rl_device_get_width(d), row.width);
    EXPECT_EQ(rl_device_get_height(d), row.height);
    rl_object_destroy(d);
  }
}

TEST(RlDevice, SettingsAreKept) {
  RLDevice d = rl_create_window_device(nullptr, 0, 8, 8);
  rl_device_set_shades(d, 256);
  rl_device_set_dither(d, 0);
  rl_device_set_driver_mode(d, 2);
  rl_device_set_quality(d, 3);
  EXPECT_EQ(rl_device_get_shades(d), 256);
  EXPECT_EQ(rl_device_get_dither(d), 0);
  EXPECT_EQ(rl_device_get_driver_mode(d), 2);
  EXPECT_EQ(rl_device_get_quality(d), 3);
  EXPECT_EQ(rl_device_handle_activate(d, 2), 0);
  EXPECT_EQ(rl_set_default_texture_colors(64), 0);
  EXPECT_EQ(rl_set_default_texture_shades(32), 0);
  rl_object_destroy(d);
  EXPECT_EQ(rl_device_get_shades(d), 0);
  EXPECT_EQ(rl_device_set_quality(d, 1), RLERR_OBJECT_EXPECTED);
}

// A refused value leaves the old one.
TEST(RlViewport, ClipPlanesAndFieldAreChecked) {
  RlScene s;  // front 0.5, back 100, field 0.25
  struct Row {
    RLError (*set)(RLViewport, RLValue);
    RLValue (*get)(RLViewport);
    RLValue value;
    RLError expected;
    RLValue after;
  } rows[] = {
      {rl_viewport_set_front, rl_viewport_get_front, 0, RLERR_BAD_VALUE, 0.5f},
      {rl_viewport_set_front, rl_viewport_get_front, -1, RLERR_BAD_VALUE, 0.5f},
      {rl_viewport_set_front, rl_viewport_get_front, 100, RLERR_BAD_VALUE, 0.5f},
      {rl_viewport_set_front, rl_viewport_get_front, 2, RLERR_NONE, 2},
      {rl_viewport_set_back, rl_viewport_get_back, 2, RLERR_BAD_VALUE, 100},
      {rl_viewport_set_back, rl_viewport_get_back, 1, RLERR_BAD_VALUE, 100},
      {rl_viewport_set_back, rl_viewport_get_back, 5000, RLERR_NONE, 5000},
      {rl_viewport_set_field, rl_viewport_get_field, 0, RLERR_BAD_VALUE, 0.25f},
      {rl_viewport_set_field, rl_viewport_get_field, -2, RLERR_BAD_VALUE, 0.25f},
      {rl_viewport_set_field, rl_viewport_get_field, 1.5f, RLERR_NONE, 1.5f},
  };
  int i = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(row.set(s.viewport, row.value), row.expected) << "row " << i;
    EXPECT_FLOAT_EQ(row.get(s.viewport), row.after) << "row " << i;
    ++i;
  }
  EXPECT_EQ(rl_viewport_set_projection(s.viewport, 2), RLERR_BAD_VALUE);
  EXPECT_EQ(rl_viewport_get_camera(s.viewport), s.camera);
  EXPECT_EQ(rl_viewport_get_width(s.viewport), RlScene::kSize);
}

std::vector<RECT> LastUpdate(RLDevice d) {
  RECT rects[64];
  int n = rl_test_device_last_update(d, rects, 64);
  return std::vector<RECT>(rects, rects + std::min(n, 64));
}

// The first update copies everything; later ones only what changed, and the
// areas marked by a paint or a forced update.
TEST(RlDevice, UpdateCopiesTheChangedRectangles) {
  RlScene s;
  const RLVector quad[4] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
  RLFrame frame = 0;
  s.AddQuad(quad, 0xFFFF0000u, &frame);
  s.Render();
  ASSERT_EQ(rl_device_update(s.device), 0);
  auto rects = LastUpdate(s.device);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].right, 64);
  EXPECT_EQ(rects[0].bottom, 64);

  s.Render();
  rl_device_update(s.device);
  EXPECT_TRUE(LastUpdate(s.device).empty());  // nothing changed

  // Move the quad right by one unit (12.8 pixels): the changed pixels lie
  // between its old left edge and its new right edge, rows 25 to 38.
  rl_frame_add_translation(frame, RL_COMBINE_AFTER, 1, 0, 0);
  s.Render();
  rl_device_update(s.device);
  rects = LastUpdate(s.device);
  ASSERT_FALSE(rects.empty());
  RECT all = rects[0];
  for (const RECT& r : rects) {
    all.left = std::min(all.left, r.left);
    all.top = std::min(all.top, r.top);
    all.right = std::max(all.right, r.right);
    all.bottom = std::max(all.bottom, r.bottom);
  }
  EXPECT_EQ(all.left, 26);
  EXPECT_EQ(all.right, 51);
  EXPECT_LE(all.top, 25);
  EXPECT_GE(all.bottom, 39);
  EXPECT_GE(all.top, 16);  // strips of 16 rows at most
  EXPECT_LE(all.bottom, 48);

  ASSERT_EQ(rl_viewport_force_update(s.viewport, 2, 3, 10, 12), 0);
  s.Render();
  rl_device_update(s.device);
  rects = LastUpdate(s.device);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].left, 2);
  EXPECT_EQ(rects[0].top, 3);
  EXPECT_EQ(rects[0].right, 10);
  EXPECT_EQ(rects[0].bottom, 12);

  ASSERT_EQ(rl_device_handle_paint(s.device, nullptr), 0);
  rl_device_update(s.device);
  rects = LastUpdate(s.device);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].right - rects[0].left, 64);
  EXPECT_EQ(rects[0].bottom - rects[0].top, 64);
}

// A device's picture before anything is drawn into it is its viewports'
// clears, painted without OpenGL; the first drawing makes the framebuffer
// with those clears in it, so the picture read back then is the same, pixel
// for pixel.
TEST(RlDevice, ClearsBeforeTheFirstDrawingAreThePicture) {
  RlScene s;
  // A second scene of another background, seen through a viewport inside
  // the first one.
  constexpr uint32_t kInner = 0x70A010;
  RLFrame inner = rl_create_frame(0);
  RLFrame camera = rl_create_frame(inner);
  rl_frame_set_scene_background(inner, 0xFF000000u | kInner);
  RLViewport part = rl_create_viewport(s.device, camera, 8, 16, 40, 24);
  ASSERT_NE(part, 0);
  rl_viewport_set_front(part, 0.5f);
  rl_viewport_set_back(part, 100);

  ASSERT_EQ(rl_viewport_clear(s.viewport), 0);
  ASSERT_EQ(rl_viewport_render(s.viewport, s.scene), 0);  // nothing to draw
  ASSERT_EQ(rl_viewport_clear(part), 0);
  ASSERT_EQ(rl_viewport_render(part, inner), 0);
  std::vector<uint32_t> painted(64 * 64);
  ASSERT_EQ(rl_test_device_read_pixels(s.device, painted.data()), 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = x >= 8 && x < 48 && y >= 16 && y < 40;
      ASSERT_EQ(painted[size_t(y) * 64 + x], 0xFF000000u | (in ? kInner : kBackground)) << x << "," << y;
    }
  ASSERT_EQ(rl_device_update(s.device), 0);
  auto rects = LastUpdate(s.device);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].right - rects[0].left, 64);
  EXPECT_EQ(rects[0].bottom - rects[0].top, 64);

  // A mesh far out of the view: drawing it makes the framebuffer, and
  // draws nothing.
  const RLVector quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  RLFrame far = rl_create_frame(inner);
  rl_frame_add_visual(far, RlScene::QuadMesh(quad, 0xFFFF0000u));
  rl_frame_add_translation(far, RL_COMBINE_AFTER, 1000, 0, 0);
  ASSERT_EQ(rl_frame_move(inner), 0);
  ASSERT_EQ(rl_viewport_render(part, inner), 0);
  std::vector<uint32_t> drawn(64 * 64);
  ASSERT_EQ(rl_test_device_read_pixels(s.device, drawn.data()), 0);
  EXPECT_EQ(drawn, painted);
  ASSERT_EQ(rl_device_update(s.device), 0);
  EXPECT_TRUE(LastUpdate(s.device).empty());  // the same picture

  // From then on the clears go to the framebuffer, as they did before.
  ASSERT_EQ(rl_viewport_clear(s.viewport), 0);
  ASSERT_EQ(rl_viewport_clear(part), 0);
  ASSERT_EQ(rl_test_device_read_pixels(s.device, drawn.data()), 0);
  EXPECT_EQ(drawn, painted);
  rl_object_destroy(part);
  rl_object_destroy(inner);
}

// Meshes and textures belong to no device: the scene survives its device and
// draws the same on a new one.
TEST(RlDevice, SceneOutlivesItsDevice) {
  RlScene s;
  const RLVector quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  s.AddQuad(quad, 0xFFFF0000u);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0xFF0000u);
  rl_object_destroy(s.device);  // the viewport goes with it
  EXPECT_EQ(rl_viewport_get_width(s.viewport), 0);
  s.device = rl_create_window_device(nullptr, 0, 64, 64);
  s.viewport = rl_create_viewport(s.device, s.camera, 0, 0, 64, 64);
  rl_viewport_set_front(s.viewport, 0.5f);
  rl_viewport_set_field(s.viewport, 0.25f);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0xFF0000u);
  EXPECT_EQ(s.Pixel(2, 2), kBackground);
}

// Without an EGL display no device can be made, and stderr says why, once.
TEST(RlDeviceDeathTest, NoDisplayGivesOneClearMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No EGL vendor library can be found: there is no display.
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json", 1);
        setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
        bool refused = rl_create_window_device(nullptr, 0, 8, 8) == 0;
        refused = refused && rl_create_window_device(nullptr, 0, 8, 8) == 0;
        std::exit(refused ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^rl: no EGL display: [^\n]*\n$");
}

// The threads of this process at the lowest priority (nice 19).
int LowestPriorityThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the name, which ends at the last ')': the state is
    // the 3rd field of all, nice the 19th.
    size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    int field = 2, nice = 0;
    for (size_t i = end + 1; i < stat.size() && field < 19; ++i) {
      if (stat[i] != ' ') continue;
      if (++field == 19) nice = std::atoi(stat.c_str() + i + 1);
    }
    count += nice == 19;
  }
  return count;
}

// Draws a frame with the driver's shader cache on (its writer is a thread
// of the lowest priority), does the work of ending at once, and says what
// threads of the lowest priority there were before and after. The cache is
// the build's own, which every run of the test shares: warm, the writer has
// nothing left to write when the display ends, as in palix's own runs, so
// the test costs no more on a loaded machine than a quiet one. Without a
// folder it can keep its cache in the driver starts no writer at all, and
// the test would have nothing to look for.
[[noreturn]] void DrawThenEndAtOnce() {
  setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
  setenv("MESA_SHADER_CACHE_DIR", PALIX_SHADER_CACHE_DIR, 1);
  RlScene s;
  const RLVector quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  s.AddQuad(quad, 0xFFFF0000u);
  s.Render();
  const bool drawn = s.Pixel(32, 32) == 0xFF0000u;
  // The writer lowers its own priority when it first runs, which on a busy
  // machine may come after the frame is drawn.
  int before = LowestPriorityThreads();
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       before == 0 && std::chrono::steady_clock::now() < until; before = LowestPriorityThreads())
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  PalixRunEndAtOnceWork();
  std::fprintf(stderr, "drawn %d, lowest-priority threads %d before, %d after\n", drawn, before,
               LowestPriorityThreads());
  std::fflush(stderr);
  _exit(0);
}

// A process that ends at once (PalixRunEndAtOnceWork, then _exit) ends the
// engine's OpenGL display first, as exit's handlers would: the driver writes
// its shader cache on a thread of the lowest priority, which would otherwise
// outlive the rest of the process and be the one to give its memory back, on
// a loaded machine seconds after the work was done.
TEST(RlDeviceDeathTest, EndingAtOnceEndsTheDriversLowPriorityThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DrawThenEndAtOnce(), testing::ExitedWithCode(0),
              "drawn 1, lowest-priority threads [1-9][0-9]* before, 0 after");
}

}  // namespace
