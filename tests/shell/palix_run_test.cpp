// palix with the real module: worlds shown full-page and embedded, plain,
// gzip and zip, and written as snapshots once they are built and drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../host/png_read.h"
#include "../host/run_command.h"

namespace {

using PalixResult = CommandRun;

PalixResult Palix(const std::string& args) {
  return RunCommand(std::string(PALIX_PROGRAM) + " --headless --module " PALIX_MODULE " " + args);
}

struct Rgb {
  unsigned r, g, b;
};

Rgb At(const std::vector<png_byte>& rgb, unsigned w, unsigned x, unsigned y) {
  size_t i = ((size_t)y * w + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

TEST(PalixWorldTest, WorldsShowInTheSnapshot) {
  struct Row {
    const char* world;
    const char* mode;
    unsigned width, height;
    unsigned cx, cy;  // the view's centre in the page
  } rows[] = {
      {"cube.wrl", "--size 200x200", 200, 200, 100, 100},
      {"cube.wrl.gz", "--size 200x200", 200, 200, 100, 100},
      {"cube.zip", "--size 200x200", 200, 200, 100, 100},
      {"cube.wrl", "--size 240x200 --embed 100x100", 240, 200, 8 + 50, 8 + 50},
  };
  for (const Row& r : rows) {
    std::string png = testing::TempDir() + "/palix_world_" + std::to_string(getpid()) + ".png";
    PalixResult run = Palix(std::string(r.mode) + " --snapshot " + png + " " SHELL_TEST_DATA "/" + r.world);
    ASSERT_EQ(run.status, 0) << r.world << "\n" << run.output;
    unsigned w = 0, h = 0;
    std::vector<png_byte> rgb = ReadPngRgb(png, w, h);
    ASSERT_EQ(w, r.width) << r.world;
    ASSERT_EQ(h, r.height) << r.world;
    Rgb c = At(rgb, w, r.cx, r.cy);
    EXPECT_GT(c.r, 200u) << r.world << " " << r.mode;
    EXPECT_LT(c.g, 60u) << r.world << " " << r.mode;
    std::remove(png.c_str());
  }
}

}  // namespace
