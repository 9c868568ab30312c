// palix with the real module: worlds shown full-page and embedded, plain,
// gzip and zip, and written as snapshots once they are built and drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

std::string TempWorld(const std::string& name, const std::string& text) {
  std::string path = testing::TempDir() + "/palix_run_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path) << text;
  return path;
}

// A world of only its header (on a load thread too, when comments make it
// large) is a world with nothing in it: its page is drawn as an empty
// group's is, in the background colour, not left as the window was made.
TEST(PalixWorldTest, AWorldOfOnlyItsHeaderIsDrawnAsAnEmptyOne) {
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty_group.wrl", "#VRML V1.0 ascii\nSeparator { }\n"},  // what the others must look like
      {"header.wrl", "#VRML V1.0 ascii\n"},
      {"header_large.wrl", "#VRML V1.0 ascii\n#" + std::string(4000, '-') + "\n\n"},
  };
  std::vector<png_byte> expected;
  for (const auto& r : rows) {
    std::string world = TempWorld(r.name, r.text), png = world + ".png";
    PalixResult run = Palix("--size 120x120 --embed 100x100 --snapshot " + png + " " + world);
    ASSERT_EQ(run.status, 0) << r.name << "\n" << run.output;
    unsigned w = 0, h = 0;
    std::vector<png_byte> rgb = ReadPngRgb(png, w, h);
    ASSERT_EQ(rgb.size(), size_t(120) * 120 * 3) << r.name;
    Rgb c = At(rgb, w, 8 + 50, 8 + 50);
    EXPECT_EQ(c.r + c.g + c.b, 0u) << r.name << ": the view is not the black background";
    if (expected.empty())
      expected = rgb;
    else
      EXPECT_TRUE(rgb == expected) << r.name << ": the page differs from an empty group's";
    std::remove(world.c_str());
    std::remove(png.c_str());
  }
}

// Headless nobody sees a message box: its caption and text are on standard
// error. A small world is read at once (the system's box, caption "Error"),
// a large one on a load thread (the viewer's box, caption "VR Palix"). A
// world whose first node cannot be read shows nothing: palix could not show
// it (status 1). One read up to a later bad node shows what came before.
TEST(PalixWorldTest, AReadErrorIsPrintedWithItsCaption) {
  const std::string broken = "#VRML V1.0 ascii\nSeparator {\n  Cube { colour 1 }\n}\n";
  struct Row {
    const char* name;
    std::string text;
    const char* line;
    int status;
  } rows[] = {
      {"small.wrl", broken, "Error: VRML read error: ", 1},
      {"large.wrl", "#VRML V1.0 ascii\n#" + std::string(4000, '-') + "\n" + broken.substr(17),
       "VR Palix: VRML read error: ", 1},
      {"later.wrl", "#VRML V1.0 ascii\nCube { }\n" + broken.substr(17), "Error: VRML read error: ", 0},
      {"header.wrl", "#VRML V2.0 utf8\nCube { }\n", "File does not have a valid header string", 1},
  };
  for (const Row& r : rows) {
    std::string world = TempWorld(r.name, r.text), png = world + ".png";
    PalixResult run = Palix("--size 64x64 --snapshot " + png + " " + world);
    EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.output;
    unsigned w = 0, h = 0;
    EXPECT_EQ(ReadPngRgb(png, w, h).size(), 64u * 64u * 3u) << r.name << ": the snapshot is written either way";
    EXPECT_NE(run.output.find(r.line), std::string::npos) << r.name << "\n" << run.output;
    EXPECT_NE(run.output.find("Occurred at line"), std::string::npos) << r.name << "\n" << run.output;
    std::remove(world.c_str());
    std::remove(png.c_str());
  }
}

// Headless, what the page shows decides the exit status: a world with
// nothing in it is a world shown; a compressed world that does not unpack
// shows nothing, as a world that cannot be read.
TEST(PalixWorldTest, AnEmptyWorldIsShownAndOneThatDoesNotUnpackIsNot) {
  struct Row {
    const char* name;
    std::string text;
    int status;
  } rows[] = {
      {"empty.wrl", "#VRML V1.0 ascii\n", 0},
      {"group.wrl", "#VRML V1.0 ascii\nSeparator { }\n", 0},
      {"broken.wrl.gz", std::string("\x1f\x8b\x08\x00\0\0\0\0\0\x03", 10) + "not deflate data at all", 1},
  };
  for (const Row& r : rows) {
    std::string world = TempWorld(r.name, r.text), png = world + ".png";
    PalixResult run = Palix("--size 32x32 --snapshot " + png + " " + world);
    EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.output;
    std::remove(world.c_str());
    std::remove(png.c_str());
  }
}

// An L-shaped face written with one corner four times, another twice and the
// first again at the end is drawn as the same L as the plain one: the notch
// stays empty, and the two pictures are the same.
TEST(PalixWorldTest, AnLWithRepeatedCornersIsDrawnAsTheL) {
  auto world = [](const char* coordIndex) {
    return std::string(
               "#VRML V1.0 ascii\nSeparator {\n"
               "  OrthographicCamera { position 0 0 5 height 3 }\n"
               "  ShapeHints { faceType UNKNOWN_FACE_TYPE }\n"  // else faces are taken as convex
               "  Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }\n"
               "  Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 -0.3 0, -0.3 -0.3 0, -0.3 1 0, -1 1 0 ] }\n"
               "  IndexedFaceSet { coordIndex [ ") +
           coordIndex + " ] }\n}\n";
  };
  // Started at (1, -0.3), from which a face drawn whole fans across the notch.
  const char* faces[] = {"2, 3, 4, 5, 0, 1, -1", "2, 3, 3, 3, 3, 4, 5, 0, 0, 1, 2, -1"};
  std::vector<png_byte> pictures[2];
  unsigned w = 0, h = 0;
  for (int i = 0; i < 2; ++i) {
    std::string path = TempWorld("l" + std::to_string(i) + ".wrl", world(faces[i])), png = path + ".png";
    PalixResult run = Palix("--size 216x216 --embed 200x200 --snapshot " + png + " " + path);
    ASSERT_EQ(run.status, 0) << faces[i] << "\n" << run.output;
    pictures[i] = ReadPngRgb(png, w, h);
    ASSERT_EQ(pictures[i].size(), size_t(216) * 216 * 3) << faces[i];
    // World (x, y) is at page pixel (8 + 100 + x * 200 / 3, 8 + 100 - y * 200 / 3).
    auto at = [&](float x, float y) {
      return At(pictures[i], w, unsigned(108 + x * 200 / 3), unsigned(108 - y * 200 / 3));
    };
    for (auto [x, y] : {std::pair{-0.6f, 0.5f}, {0.5f, -0.6f}, {-0.6f, -0.6f}}) EXPECT_GT(at(x, y).r, 200u) << faces[i];
    Rgb notch = at(0.5f, 0.5f);
    EXPECT_LT(notch.r + notch.g + notch.b, 30u) << faces[i] << ": the notch is filled";
    std::remove(path.c_str());
    std::remove(png.c_str());
  }
  size_t differing = 0;
  for (size_t p = 0; p + 2 < pictures[0].size(); p += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(pictures[0][p + c]) - int(pictures[1][p + c])) > 8) {
        ++differing;
        break;
      }
  // A diagonal may run another way; the pictures differ at most along it.
  EXPECT_LE(differing, 40u);
}

}  // namespace
