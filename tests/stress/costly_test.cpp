// palix as a process over worlds whose work once grew far faster than the
// world or never ended (tests/data/stress/make_costly.py --small, made once
// per build): AsciiText of huge and non-finite sizes, 10,000 DEF names alike
// under a weak hash, an unknown node of 60,000 fields, a LOD of 10,000
// children, a JPEG of 20,000 scans. Each ends by itself with its picture. (The script's fans are
// judged in one process by tests/shell/fan_cost_test.cpp; how fast each
// world is, is bench_growth's to say; the script's full sizes are for a
// Release build of palix.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../host/png_read.h"
#include "palix_process.h"

namespace fs = std::filesystem;

namespace {

struct Counts {
  size_t red = 0;  // the cube every world shows beside its content
  size_t lit = 0;  // anything but the black background
};

Counts CountPixels(const std::string& png) {
  unsigned width = 0, height = 0;
  const std::vector<png_byte> rgb = ReadPngRgb(png, width, height);
  Counts c;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    c.red += r > 120 && g < 60 && b < 60;
    c.lit += r > 40 || g > 40 || b > 40;
  }
  return c;
}

struct World {
  const char* name;
  bool cubeShown;  // false: the world's own content covers the cube or dwarfs it
};

// Shows each world with palix, three at a time, from a folder of the
// test's own (`tag`): each must end by itself with status 0 and its
// picture.
void ShowEach(const std::string& tag, const std::vector<World>& worlds) {
  const std::string out = std::string(PALIX_STRESS_OUT) + "_costly_" + tag;
  fs::remove_all(out);
  fs::create_directories(out + "/settings");
  const size_t n = worlds.size();
  std::vector<PalixEnded> runs(n);
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < 3; ++t)
    pool.emplace_back([&] {
      for (size_t i = next++; i < n; i = next++) {
        // palix's own limit on the page's settling is the test's deadline's
        // to keep.
        PalixChild p = StartPalixChild({"--headless", "--timeout", "9999999", "--size", "96x96", "--module", PALIX_MODULE,
                                        "--snapshot", out + "/" + worlds[i].name + ".png", PALIX_COSTLY_WORLDS "/" + std::string(worlds[i].name)},
                                       {{"XDG_CONFIG_HOME", out + "/settings"}, {"PALIX_ECHO_MESSAGES", "1"}});
        runs[i] = WaitForPalix(p);
      }
    });
  for (std::thread& t : pool) t.join();
  for (size_t i = 0; i < n; ++i) {
    const std::string name = worlds[i].name, png = out + "/" + name + ".png";
    SCOPED_TRACE(name + "\n" + runs[i].output.substr(0, 4000));
    EXPECT_TRUE(runs[i].ended) << "palix did not end, after " << runs[i].cpu << " s of processor time";
    EXPECT_EQ(runs[i].status, 0);
    if (!fs::exists(png)) {
      ADD_FAILURE() << "no picture";
      continue;
    }
    const Counts c = CountPixels(png);
    EXPECT_GT(c.lit, 50u) << "an empty picture";
    if (worlds[i].cubeShown) {
      EXPECT_GT(c.red, 20u) << "the red cube is not shown";
    }
  }
}

TEST(Costly, EveryWorldEndsWithItsPicture) {
  ShowEach("worlds", {{"text_3e9.wrl", false},
                      {"text_minus_1e30.wrl", true},
                      {"text_1e30.wrl", false},
                      {"text_1e39.wrl", true},
                      {"names_alike.wrl", true},
                      {"unknown_fields.wrl", true},
                      {"lod_children.wrl", true},
                      {"scans.wrl", true}});
}

}  // namespace
