// Pictures of the example worlds, full page and embedded, through palix and
// the real module (reader, renderer, textures and inline worlds fetched
// through the browser, window system), compared with the reference pictures
// kept beside the worlds. With PALIX_UPDATE_PICTURES=1 the pictures made
// become the new references instead (scripts/update_pictures.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../host/png_read.h"
#include "../host/run_command.h"
#include "picture_compare.h"

namespace {

struct Shot {
  const char* name;   // reference picture examples/reference/<name>.png
  const char* world;  // under examples/
  const char* args;   // palix options
};

const Shot kShots[] = {
    {"welcome_page", "welcome.wrl", "--size 240x216"},
    {"welcome_embedded", "welcome.wrl", "--size 200x160 --embed 160x120"},
    {"shapes", "shapes.wrl", "--size 240x216"},
    {"materials", "materials.wrl", "--size 240x216"},
    {"textures", "textures.wrl", "--size 240x216"},
    {"lights", "lights.wrl", "--size 240x216"},
    {"text", "text.wrl", "--size 240x216"},
    {"lod_switch", "lod_switch.wrl", "--size 240x216"},
};

// Each run gets a settings folder of its own, so every picture is made with
// the default settings whatever other tests store meanwhile.
int RunPalix(const std::string& name, const std::string& args, std::string& output) {
  std::string settings = testing::TempDir() + "/pictures_settings_" + name;
  std::filesystem::remove_all(settings);
  std::filesystem::create_directories(settings);
  CommandRun run = RunCommand("XDG_CONFIG_HOME=" + settings + " " + std::string(PALIX_PROGRAM) +
                              " --headless --module " PALIX_MODULE " " + args);
  output = run.output;
  return run.status;
}

bool Updating() {
  const char* v = std::getenv("PALIX_UPDATE_PICTURES");
  return v && *v == '1';
}

void CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

class ExamplePictures : public testing::TestWithParam<Shot> {};

TEST_P(ExamplePictures, MatchTheirReference) {
  const Shot& shot = GetParam();
  std::filesystem::create_directories(PALIX_PICTURES_OUT);
  std::string made = std::string(PALIX_PICTURES_OUT) + "/" + shot.name + ".png";
  std::string reference = std::string(PALIX_EXAMPLES) + "/reference/" + shot.name + ".png";
  std::string output;
  int status = RunPalix(shot.name, std::string(shot.args) + " --snapshot " + made + " " PALIX_EXAMPLES "/" + shot.world, output);
  ASSERT_EQ(status, 0) << shot.world << "\n" << output;
  if (Updating()) {
    CopyFile(made, reference);
    GTEST_SKIP() << "reference written: " << reference;
  }
  unsigned mw = 0, mh = 0, rw = 0, rh = 0;
  std::vector<png_byte> a = ReadPngRgb(made, mw, mh);
  std::vector<png_byte> b = ReadPngRgb(reference, rw, rh);
  ASSERT_FALSE(b.empty()) << "no reference picture " << reference;
  PictureDifference d = ComparePictures(a, mw, mh, b, rw, rh);
  EXPECT_TRUE(WithinTolerance(d)) << shot.name << ": " << Describe(d) << "\nmade: " << made
                                  << "\nreference: " << reference << "\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Worlds, ExamplePictures, testing::ValuesIn(kShots),
                         [](const testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

// The comparison itself: a picture matches itself, a few far-off pixels are
// tolerated, a shifted picture is not.
TEST(PictureCompare, ToleratesAFewPixelsButNotAChangedPicture) {
  const unsigned w = 40, h = 30;
  std::vector<uint8_t> base(w * h * 3);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x)
      for (unsigned c = 0; c < 3; ++c) base[(y * w + x) * 3 + c] = uint8_t(x < 20 ? 30 + c : 200 - c);
  std::vector<uint8_t> few = base, shifted(base.size());
  few[0] = 255;
  few[3 * 500] = 0;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x)
      for (unsigned c = 0; c < 3; ++c) shifted[(y * w + x) * 3 + c] = base[(y * w + (x + 4) % w) * 3 + c];
  EXPECT_TRUE(WithinTolerance(ComparePictures(base, w, h, base, w, h)));
  EXPECT_TRUE(WithinTolerance(ComparePictures(base, w, h, few, w, h)));
  EXPECT_FALSE(WithinTolerance(ComparePictures(base, w, h, shifted, w, h)));
  EXPECT_FALSE(WithinTolerance(ComparePictures(base, w, h, base, w, h - 1)));
}

}  // namespace
