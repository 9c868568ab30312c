// Pictures of the example worlds, full page and embedded, through palix and
// the real module (reader, renderer, textures and inline worlds fetched
// through the browser, window system), compared with the reference pictures
// kept beside the worlds: the view within the rasteriser's tolerance, the
// rest of the page (the control panel, which shows the movement mode and
// the headlight the world set, or the page's margin) exactly, as it is made
// of the module's bitmaps. With PALIX_UPDATE_PICTURES=1 the pictures made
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
  int viewX, viewY, viewW, viewH;  // where the view is in the page
};

// gtest names a failing row by its picture.
void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.name; }

// Full page 240x216: the view above the 36-pixel panel. Embedded: the view
// at the page's 8-pixel margin.
const Shot kShots[] = {
    {"welcome_page", "welcome.wrl", "--size 240x216", 0, 0, 240, 180},
    {"welcome_embedded", "welcome.wrl", "--size 200x160 --embed 160x120", 8, 8, 160, 120},
    {"shapes", "shapes.wrl", "--size 240x216", 0, 0, 240, 180},
    {"materials", "materials.wrl", "--size 240x216", 0, 0, 240, 180},
    {"textures", "textures.wrl", "--size 240x216", 0, 0, 240, 180},
    {"lights", "lights.wrl", "--size 240x216", 0, 0, 240, 180},
    {"text", "text.wrl", "--size 240x216", 0, 0, 240, 180},
    {"lod_switch", "lod_switch.wrl", "--size 240x216", 0, 0, 240, 180},
};

// The part of the view in which some colour channel is at its full 255: the
// headlight lights what faces the camera about three and a half times over,
// and colours not chosen for it wash out to white or to pure hues.
double SaturatedShare(const std::vector<png_byte>& rgb, unsigned width, const Shot& shot) {
  size_t saturated = 0;
  for (int y = shot.viewY; y < shot.viewY + shot.viewH; ++y)
    for (int x = shot.viewX; x < shot.viewX + shot.viewW; ++x) {
      const png_byte* p = &rgb[(size_t(y) * width + size_t(x)) * 3];
      if (p[0] == 255 || p[1] == 255 || p[2] == 255) ++saturated;
    }
  return double(saturated) / double(shot.viewW * shot.viewH);
}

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

// The view's part of an RGB picture.
std::vector<png_byte> ViewOf(const std::vector<png_byte>& rgb, unsigned width, const Shot& shot) {
  std::vector<png_byte> out;
  out.reserve(size_t(shot.viewW) * shot.viewH * 3);
  for (int y = shot.viewY; y < shot.viewY + shot.viewH; ++y) {
    const png_byte* row = &rgb[(size_t(y) * width + size_t(shot.viewX)) * 3];
    out.insert(out.end(), row, row + size_t(shot.viewW) * 3);
  }
  return out;
}

// The pixels outside the view that differ at all between two pictures of
// the same size, and the first of them (x, y).
struct PageDifference {
  size_t count = 0;
  int x = -1, y = -1;
};
PageDifference DifferingOutsideTheView(const std::vector<png_byte>& a, const std::vector<png_byte>& b,
                                       unsigned width, unsigned height, const Shot& shot) {
  PageDifference d;
  for (int y = 0; y < int(height); ++y)
    for (int x = 0; x < int(width); ++x) {
      if (x >= shot.viewX && x < shot.viewX + shot.viewW && y >= shot.viewY && y < shot.viewY + shot.viewH) continue;
      size_t p = (size_t(y) * width + size_t(x)) * 3;
      if (a[p] == b[p] && a[p + 1] == b[p + 1] && a[p + 2] == b[p + 2]) continue;
      if (d.count++ == 0) d = PageDifference{1, x, y};
    }
  return d;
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
  unsigned mw = 0, mh = 0, rw = 0, rh = 0;
  std::vector<png_byte> a = ReadPngRgb(made, mw, mh);
  ASSERT_EQ(a.size(), size_t(mw) * mh * 3) << made;
  ASSERT_GE(int(mw), shot.viewX + shot.viewW);
  ASSERT_GE(int(mh), shot.viewY + shot.viewH);
  // Highlights and small bright details are fine; no large area burns out.
  EXPECT_LE(SaturatedShare(a, mw, shot), 0.01) << shot.name << ": made " << made;
  if (Updating()) {
    CopyFile(made, reference);
    GTEST_SKIP() << "reference written: " << reference;
  }
  std::vector<png_byte> b = ReadPngRgb(reference, rw, rh);
  ASSERT_FALSE(b.empty()) << "no reference picture " << reference;
  ASSERT_TRUE(mw == rw && mh == rh) << shot.name << ": made " << mw << " x " << mh << ", reference " << rw << " x "
                                    << rh;
  PictureDifference d = ComparePictures(ViewOf(a, mw, shot), unsigned(shot.viewW), unsigned(shot.viewH),
                                        ViewOf(b, rw, shot), unsigned(shot.viewW), unsigned(shot.viewH));
  EXPECT_TRUE(WithinTolerance(d)) << shot.name << ", the view: " << Describe(d) << "\nmade: " << made
                                  << "\nreference: " << reference << "\n" << output;
  PageDifference page = DifferingOutsideTheView(a, b, mw, mh, shot);
  EXPECT_EQ(page.count, 0u) << shot.name << ": " << page.count << " pixels of the page outside the view differ, "
                            << "the first at " << page.x << "," << page.y
                            << " (the control panel shows another state?)\nmade: " << made << "\nreference: " << reference;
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
