// Face sets with corners that have no normal (a zero vector given, or a
// face without area whose normals are generated) and faces without area,
// through palix and the real module: each world ends normally, draws the
// same picture with the engine's meshes merged and each drawn on its own
// (PALIX_MERGE_MESHES=0), and the picture of its clean twin - the faces
// that show nothing left out, each missing normal given as its face's
// plane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../host/png_read.h"
#include "../host/run_command.h"

namespace {

struct Fixture {
  const char* name;
  std::string world, twin;  // the bodies of the worlds' top Separators
};

const char kLook[] =
    "OrthographicCamera { position 2 1.5 6 height 4.5 }\n"
    "Material { ambientColor 0 0 0 diffuseColor 0.3 0.25 0.2 specularColor 0.2 0.2 0.2 shininess 0.3 }\n";

// A flat grid of 4 x 3 quads, points 0..19 in rows of five.
const char kGridPoints[] =
    "Coordinate3 { point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0, 4 0 0, 0 1 0, 1 1 0, 2 1 0, 3 1 0, 4 1 0,"
    " 0 2 0, 1 2 0, 2 2 0, 3 2 0, 4 2 0, 0 3 0, 1 3 0, 2 3 0, 3 3 0, 4 3 0, 1 1.5 0, 2 1.5 0, 3 1.5 0 ] }\n";

// The quads run counter-clockwise seen from the camera, or clockwise. With
// `odd`, faces that fill nothing stand among them: three points in a line,
// one point, two points (four corners: a face of two corners, or of three
// with a point twice, would be a line).
std::string GridFaces(bool odd, bool clockwise = false) {
  std::string s;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      int p = j * 5 + i;
      if (odd && p == 6) s += "20, 21, 22, -1, 7, 7, 7, -1, 8, 13, 8, 13, -1, ";
      const int ccw[4] = {p, p + 1, p + 6, p + 5}, cw[4] = {p, p + 5, p + 6, p + 1};
      for (int q : clockwise ? cw : ccw) s += std::to_string(q) + ", ";
      s += "-1, ";
    }
  return s;
}

// Normals that lean a little, one per face (12) or per point (20), every
// third zero, or leaning ones with the zeros made the plane's.
std::string Leaning(int count, bool zeros) {
  std::string s;
  for (int k = 0; k < count; ++k)
    s += k % 3 == 0 ? (zeros ? "0 0 0, " : "0 0 1, ")
                    : std::to_string(0.05 * (k % 5) - 0.1) + " " + std::to_string(0.04 * (k % 4) - 0.06) + " 1, ";
  return s;
}

std::vector<Fixture> Fixtures() {
  const std::string points = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 2 1 0, 3 0 0, 4 0 0, 5 0 0 ] }\n";
  const std::string triangles =
      "Coordinate3 { point [ 0 0 0, 2 0 0, 0 2 0, 2 2 0, 4 0 0 ] }\n"
      "NormalBinding { value PER_VERTEX_INDEXED }\n";
  std::string vertexIndex;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      int p = j * 5 + i;
      for (int q : {p, p + 1, p + 6, p + 5}) vertexIndex += std::to_string(q) + ", ";
      vertexIndex += "-1, ";
    }
  return {
      // The first face is three points in a line, its normals generated.
      {"line_first", points + "IndexedFaceSet { coordIndex [ 6, 7, 8, -1, 0, 1, 2, 3, -1, 1, 4, 5, 2, -1, 3, 2, 5, -1 ] }",
       points + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 1, 4, 5, 2, -1, 3, 2, 5, -1 ] }"},
      // Three triangles, the first with an explicit zero normal.
      {"zero_normal_triangle",
       triangles + "Normal { vector [ 0 0 0, 0.3 0.2 1, -0.2 0.3 1, 0.1 -0.3 1 ] }\n"
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1, 1, 4, 3, -1 ] "
                   "normalIndex [ 0, 0, 0, -1, 1, 2, 3, -1, 1, 3, 2, -1 ] }",
       triangles + "Normal { vector [ 0 0 1, 0.3 0.2 1, -0.2 0.3 1, 0.1 -0.3 1 ] }\n"
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1, 1, 4, 3, -1 ] "
                   "normalIndex [ 0, 0, 0, -1, 1, 2, 3, -1, 1, 3, 2, -1 ] }"},
      // A grid seen from both sides with some zero normals per face.
      {"zero_normals_per_face",
       std::string(kGridPoints) + "NormalBinding { value PER_FACE }\nNormal { vector [ " + Leaning(12, true) +
           " ] }\nIndexedFaceSet { coordIndex [ " + GridFaces(false) + " ] }",
       std::string(kGridPoints) + "NormalBinding { value PER_FACE }\nNormal { vector [ " + Leaning(12, false) +
           " ] }\nIndexedFaceSet { coordIndex [ " + GridFaces(false) + " ] }"},
      // The same grid, solid, with zero normals at some points.
      {"zero_normals_per_vertex",
       std::string(kGridPoints) + "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }\n"
                                  "NormalBinding { value PER_VERTEX_INDEXED }\nNormal { vector [ " +
           Leaning(20, true) + " ] }\nIndexedFaceSet { coordIndex [ " + GridFaces(false) + " ] normalIndex [ " +
           vertexIndex + " ] }",
       std::string(kGridPoints) + "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }\n"
                                  "NormalBinding { value PER_VERTEX_INDEXED }\nNormal { vector [ " +
           Leaning(20, false) + " ] }\nIndexedFaceSet { coordIndex [ " + GridFaces(false) + " ] normalIndex [ " +
           vertexIndex + " ] }"},
      // Faces without area, of one point and of two, among the grid's,
      // normals generated, solid in file order.
      {"faces_without_area",
       std::string(kGridPoints) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }\n"
                                  "IndexedFaceSet { coordIndex [ " + GridFaces(true, true) + " ] }",
       std::string(kGridPoints) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }\n"
                                  "IndexedFaceSet { coordIndex [ " + GridFaces(false, true) + " ] }"},
  };
}

struct Shot {
  CommandRun run;
  std::vector<png_byte> rgb;
  unsigned width = 0, height = 0;
};

// palix headless over one world, in a settings folder of its own.
Shot Show(const std::string& dir, const std::string& name, const std::string& body, bool merged) {
  const std::string base = dir + "/" + name + (merged ? "" : "_alone");
  std::ofstream(base + ".wrl") << "#VRML V1.0 ascii\nSeparator {\n" << kLook << body << "\n}\n";
  std::filesystem::create_directories(base + "_settings");
  Shot s;
  s.run = RunCommand("XDG_CONFIG_HOME=" + base + "_settings PALIX_ECHO_MESSAGES=1" +
                     (merged ? "" : " PALIX_MERGE_MESHES=0") + " timeout 300 " PALIX_PROGRAM
                     " --headless --timeout 280000 --size 200x176 --module " PALIX_MODULE " --snapshot " + base +
                     ".png " + base + ".wrl");
  s.rgb = ReadPngRgb(base + ".png", s.width, s.height);
  return s;
}

// Pixels with a channel more than one unit off.
int Differing(const Shot& a, const Shot& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return -1;
  int n = 0;
  for (size_t p = 0; p + 2 < a.rgb.size(); p += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a.rgb[p + c]) - int(b.rgb[p + c])) > 1) {
        ++n;
        break;
      }
  return n;
}

// Pixels of the view (above the panel) that are not the black background.
int Drawn(const Shot& s) {
  int n = 0;
  for (size_t p = 0; p + 2 < s.rgb.size() && p < size_t(s.width) * 140 * 3; p += 3)
    n += s.rgb[p] || s.rgb[p + 1] || s.rgb[p + 2];
  return n;
}

TEST(DegenerateWorlds, EachDrawsItsCleanTwinMergedOrNot) {
  const std::string dir = std::string(PALIX_PICTURES_OUT) + "/degenerate";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<Fixture> fixtures = Fixtures();
  // Three runs per world (merged, alone, the twin), a few at a time.
  std::vector<Shot> shots(fixtures.size() * 3);
  std::vector<std::thread> runs;
  for (size_t i = 0; i < fixtures.size(); ++i)
    runs.emplace_back([&, i] {
      const Fixture& f = fixtures[i];
      shots[i * 3] = Show(dir, f.name, f.world, true);
      shots[i * 3 + 1] = Show(dir, f.name, f.world, false);
      shots[i * 3 + 2] = Show(dir, std::string(f.name) + "_twin", f.twin, true);
    });
  for (std::thread& t : runs) t.join();
  for (size_t i = 0; i < fixtures.size(); ++i) {
    const char* name = fixtures[i].name;
    for (size_t k = 0; k < 3; ++k) {
      const Shot& s = shots[i * 3 + k];
      ASSERT_EQ(s.run.status, 0) << name << " run " << k << "\n" << s.run.output;
      ASSERT_EQ(s.rgb.size(), size_t(s.width) * s.height * 3) << name << " run " << k;
    }
    EXPECT_EQ(Differing(shots[i * 3], shots[i * 3 + 1]), 0) << name << ": merged and each mesh alone, in " << dir;
    EXPECT_EQ(Differing(shots[i * 3], shots[i * 3 + 2]), 0) << name << ": and its twin, in " << dir;
    EXPECT_GT(Drawn(shots[i * 3]), 200 * 140 / 20) << name;
  }
}

}  // namespace
