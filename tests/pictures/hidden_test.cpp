// A town of blocks on a ground, through palix and the real module, seen from
// a street and from above: the picture is the same whether the renders
// leave out what nearer faces hide (as they do) or draw all that is in the
// view (PALIX_OCCLUSION=0).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../host/png_read.h"
#include "../host/run_command.h"

namespace {

// Eight rows of eight blocks of heights and colours that vary, each a face
// set of its own (every other one solid, the rest seen from both sides), on
// a ground seen from both sides, lit by one light.
std::string Town(const char* camera) {
  std::ostringstream w;
  w << "#VRML V1.0 ascii\nSeparator {\n" << camera << "\nDirectionalLight { direction -0.3 -1 -0.5 }\n"
    << "Separator { Material { diffuseColor 0.4 0.45 0.4 }\n"
       "Coordinate3 { point [ -30 0 -30, 30 0 -30, 30 0 30, -30 0 30 ] }\n"
       "IndexedFaceSet { coordIndex [ 0, 3, 2, 1, -1 ] } }\n";
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const int k = i * 8 + j;
      const double x = (i - 4) * 6, z = (j - 4) * 6, h = 2 + (k * 37 % 11), r = 1 + (k * 13 % 5) * 0.2;
      w << "Separator {\n";
      if (k % 2) w << "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }\n";
      w << "Material { diffuseColor " << (k * 29 % 10) / 10.0 << " " << (k * 7 % 10) / 10.0 << " "
        << (k * 3 % 10) / 10.0 << " }\nCoordinate3 { point [";
      for (double y : {0.0, h})
        for (int c = 0; c < 4; ++c)
          w << " " << x + ((c == 1 || c == 2) ? r : -r) << " " << y << " " << z + (c >= 2 ? r : -r) << ",";
      // Bottom, top and the four sides, counter-clockwise seen from outside.
      w << " ] }\nIndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 4, 7, 6, 5, -1, 0, 4, 5, 1, -1, 1, 5, 6, 2, -1,"
           " 2, 6, 7, 3, -1, 3, 7, 4, 0, -1 ] } }\n";
    }
  w << "}\n";
  return w.str();
}

struct Shot {
  CommandRun run;
  std::vector<png_byte> rgb;
  unsigned width = 0, height = 0;
};

Shot Show(const std::string& base, bool occlusion) {
  std::filesystem::create_directories(base + "_settings");
  const std::string png = base + (occlusion ? ".png" : "_all.png");
  Shot s;
  s.run = RunCommand("XDG_CONFIG_HOME=" + base + "_settings" + (occlusion ? "" : " PALIX_OCCLUSION=0") +
                     " timeout 300 " PALIX_PROGRAM " --headless --timeout 280000 --size 240x196 --module " PALIX_MODULE
                     " --snapshot " + png + " " + base + ".wrl");
  s.rgb = ReadPngRgb(png, s.width, s.height);
  return s;
}

TEST(HiddenParts, LeftOutTheyLeaveThePictureAsItIs) {
  const std::string dir = std::string(PALIX_PICTURES_OUT) + "/hidden";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const struct {
    const char* name;
    const char* camera;
  } views[] = {
      // Close behind the tallest block of the second row, looking along it:
      // the block hides the other rows.
      {"street", "PerspectiveCamera { position -18 1.7 -28.3 orientation 0 1 0 3.14159 }"},
      {"above", "PerspectiveCamera { position 0 40 40 orientation 1 0 0 -0.8 }"},
  };
  std::vector<Shot> shots(4);
  std::vector<std::thread> runs;
  for (int v = 0; v < 2; ++v) {
    const std::string base = dir + "/" + views[v].name;
    std::ofstream(base + ".wrl") << Town(views[v].camera);
    for (int k = 0; k < 2; ++k) runs.emplace_back([&, v, k, base] { shots[size_t(v * 2 + k)] = Show(base, k == 0); });
  }
  for (std::thread& t : runs) t.join();
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(views[v].name);
    const Shot& culled = shots[size_t(v * 2)];
    const Shot& all = shots[size_t(v * 2 + 1)];
    ASSERT_EQ(culled.run.status, 0) << culled.run.output;
    ASSERT_EQ(all.run.status, 0) << all.run.output;
    ASSERT_EQ(culled.rgb.size(), size_t(culled.width) * culled.height * 3);
    EXPECT_EQ(culled.rgb, all.rgb) << "in " << dir;
  }
}

}  // namespace
