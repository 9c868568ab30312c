// Meshes with degenerate corners and faces - corners without a normal,
// faces without area, faces of one or two distinct points - in every order
// the shapes make faces (once as listed, once reversed, and as a face
// followed by its reversed copy): the conversion for the GPU draws every
// face from vertices of its own corners, and the picture, merged or each
// mesh drawn alone, is that of the same mesh with the faces that show
// nothing left out and each corner without a normal given its face's plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RlScene.h"
#include "rl_convert.h"

namespace {

// A mesh as lists, the way rl_mesh_add_faces takes it.
struct Corner {
  uint32_t vertex, normal;
};
struct Face {
  std::vector<Corner> corners;
  RLColor color;
  bool shiny = false;
};
struct Lists {
  std::vector<RLVector> vertices, normals;
  std::vector<Face> faces;
};

enum class Order { kAsListed, kReversed, kTwice };
const char* Name(Order o) {
  return o == Order::kAsListed ? "as listed" : o == Order::kReversed ? "reversed" : "twice";
}

// Where the degenerate faces stand among the others.
enum class Place { kFirst, kBetween, kLast };
const char* Name(Place p) { return p == Place::kFirst ? "first" : p == Place::kBetween ? "between" : "last"; }

constexpr int kSide = 5;  // points along each side of the grid
constexpr RLColor kGrey = 0xFFB0A090u;

uint32_t GridPoint(int i, int j) { return uint32_t(j * kSide + i); }

// A bumpy grid of 4 x 4 quads facing +z with a smooth normal at each point,
// and a last normal that is zero.
Lists Grid() {
  Lists l;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      float x = -2 + float(i), y = -2 + float(j);
      float z = 0.3f * std::sin(1.3f * x) * std::cos(y);
      l.vertices.push_back({x, y, z});
      float dx = 0.39f * std::cos(1.3f * x) * std::cos(y), dy = -0.3f * std::sin(1.3f * x) * std::sin(y);
      float n = std::sqrt(dx * dx + dy * dy + 1);
      l.normals.push_back({-dx / n, -dy / n, 1 / n});
    }
  l.normals.push_back({0, 0, 0});
  return l;
}

uint32_t ZeroNormal(const Lists& l) { return uint32_t(l.normals.size() - 1); }

// The grid's quads, corners turning from +x to +y.
std::vector<Face> GridFaces() {
  std::vector<Face> faces;
  for (int j = 0; j + 1 < kSide; ++j)
    for (int i = 0; i + 1 < kSide; ++i) {
      Face f{{}, kGrey, true};
      for (uint32_t p : {GridPoint(i, j), GridPoint(i + 1, j), GridPoint(i + 1, j + 1), GridPoint(i, j + 1)})
        f.corners.push_back({p, p});
      faces.push_back(f);
    }
  return faces;
}

// One row of the table: what is added to (or changed in) the grid.
struct Case {
  const char* name;
  void (*make)(Lists& l, std::vector<Face>& grid, std::vector<Face>& odd);
};

// Three new points in a line in front of the grid.
uint32_t LinePoints(Lists& l) {
  uint32_t first = uint32_t(l.vertices.size());
  for (float t : {-1.0f, 0.2f, 1.5f}) l.vertices.push_back({t, 0.5f * t, 0.8f});
  return first;
}

const Case kCases[] = {
    {"three points in a line",
     [](Lists& l, std::vector<Face>&, std::vector<Face>& odd) {
       uint32_t p = LinePoints(l);
       odd.push_back({{{p, 0}, {p + 1, 1}, {p + 2, 2}}, 0xFFFF2020u});
     }},
    {"three points in a line without normals",
     [](Lists& l, std::vector<Face>&, std::vector<Face>& odd) {
       uint32_t p = LinePoints(l), z = ZeroNormal(l);
       odd.push_back({{{p, z}, {p + 1, z}, {p + 2, z}}, 0xFFFF2020u});
       odd.push_back({{{p + 2, z}, {p, z}, {p + 1, z}, {p + 2, z}}, 0xFF20FF20u});
     }},
    {"all corners at one point",
     [](Lists& l, std::vector<Face>&, std::vector<Face>& odd) {
       const uint32_t p = GridPoint(2, 2), z = ZeroNormal(l);
       odd.push_back({{{p, p}}, 0xFFFF2020u});
       odd.push_back({{{p, p}, {p, p}, {p, p}}, 0xFFFF2020u});
       odd.push_back({{{p, z}, {p, z}, {p, z}, {p, z}}, 0xFF20FF20u});
     }},
    {"two distinct points",
     [](Lists& l, std::vector<Face>&, std::vector<Face>& odd) {
       const uint32_t a = GridPoint(1, 1), b = GridPoint(3, 2), z = ZeroNormal(l);
       odd.push_back({{{a, a}, {b, b}}, 0xFFFF2020u});
       odd.push_back({{{a, z}, {b, z}, {a, z}}, 0xFF20FF20u});
       odd.push_back({{{b, b}, {a, a}, {b, b}, {a, a}}, 0xFF2020FFu});
       odd.push_back({{{a, a}, {a, a}, {b, z}}, 0xFFFFFF20u});
     }},
    {"whole faces without normals",
     [](Lists& l, std::vector<Face>& grid, std::vector<Face>&) {
       for (size_t f = 0; f < grid.size(); f += 3)
         for (Corner& c : grid[f].corners) c.normal = ZeroNormal(l);
     }},
    {"single corners without normals",
     [](Lists& l, std::vector<Face>& grid, std::vector<Face>&) {
       int k = 0;
       for (Face& f : grid)
         for (Corner& c : f.corners)
           if (++k % 5 == 0) c.normal = ZeroNormal(l);
     }},
    {"corners without normals at every point of a face without area",
     [](Lists& l, std::vector<Face>& grid, std::vector<Face>& odd) {
       const uint32_t z = ZeroNormal(l);
       for (Corner& c : grid[5].corners) c.normal = z;
       uint32_t p = LinePoints(l);
       odd.push_back({{{p, z}, {p + 1, z}, {p + 2, z}}, 0xFFFF2020u});
       odd.push_back({{{GridPoint(1, 1), z}, {GridPoint(2, 1), z}}, 0xFF20FF20u});
     }},
};

// The faces in their order, the odd ones placed among the grid's.
std::vector<Face> Arrange(const std::vector<Face>& grid, const std::vector<Face>& odd, Place place) {
  std::vector<Face> out = grid;
  size_t at = place == Place::kFirst ? 0 : place == Place::kBetween ? out.size() / 2 : out.size();
  out.insert(out.begin() + std::ptrdiff_t(at), odd.begin(), odd.end());
  return out;
}

// Each face once as it is, once reversed, or followed by its reversed copy
// whose normals are negated (new normals) and which has no material, as the
// shapes make a face seen from both sides.
std::vector<Face> InOrder(Lists& l, const std::vector<Face>& faces, Order order) {
  std::vector<Face> out;
  for (const Face& f : faces) {
    Face reversed = f;
    std::reverse(reversed.corners.begin(), reversed.corners.end());
    if (order == Order::kAsListed) {
      out.push_back(f);
    } else if (order == Order::kReversed) {
      out.push_back(reversed);
    } else {
      out.push_back(f);
      reversed.shiny = false;
      for (Corner& c : reversed.corners) {
        const RLVector n = l.normals[c.normal];
        l.normals.push_back({-n.x, -n.y, -n.z});
        c.normal = uint32_t(l.normals.size() - 1);
      }
      out.push_back(reversed);
    }
  }
  return out;
}

RLVector PlaneOf(const Lists& l, const Face& f) {
  // Newell's method, as for any polygon.
  double x = 0, y = 0, z = 0;
  for (size_t i = 0; i < f.corners.size(); ++i) {
    const RLVector& a = l.vertices[f.corners[i].vertex];
    const RLVector& b = l.vertices[f.corners[(i + 1) % f.corners.size()].vertex];
    x += (double(a.y) - b.y) * (double(a.z) + b.z);
    y += (double(a.z) - b.z) * (double(a.x) + b.x);
    z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  double n = std::sqrt(x * x + y * y + z * z);
  return n > 0 ? RLVector{float(x / n), float(y / n), float(z / n)} : RLVector{0, 0, 0};
}

bool ZeroVector(const RLVector& n) { return n.x == 0 && n.y == 0 && n.z == 0; }

// Whether a face fills no pixel: fewer than two distinct points, or a
// polygon (not a line: two corners, or three with one twice) without area.
bool ShowsNothing(const Lists& l, const Face& f) {
  std::vector<uint32_t> points;
  for (const Corner& c : f.corners)
    if (std::find(points.begin(), points.end(), c.vertex) == points.end()) points.push_back(c.vertex);
  if (points.size() < 2) return true;
  size_t c = f.corners.size();
  bool line = c == 2 || (c == 3 && points.size() == 2);
  return !line && ZeroVector(PlaneOf(l, f));
}

// The mesh whose picture the degenerate one must give: the faces that
// fill no pixel left out (the reversed copy of a face goes with it) and
// every corner without a normal given its face's plane as a normal of
// its own.
std::vector<Face> Twin(Lists& l, const std::vector<Face>& faces) {
  std::vector<Face> out;
  for (const Face& f : faces) {
    if (ShowsNothing(l, f)) continue;
    Face t = f;
    const RLVector plane = PlaneOf(l, f);
    for (Corner& c : t.corners)
      if (ZeroVector(l.normals[c.normal])) {
        l.normals.push_back(plane);
        c.normal = uint32_t(l.normals.size() - 1);
      }
    out.push_back(t);
  }
  return out;
}

RLMesh MakeMesh(const Lists& l, const std::vector<Face>& faces, RLMaterial shiny) {
  std::vector<uint32_t> data;
  for (const Face& f : faces) {
    data.push_back(uint32_t(f.corners.size()));
    for (const Corner& c : f.corners) data.insert(data.end(), {c.vertex, c.normal});
  }
  data.push_back(0);
  RLMesh mesh = rl_create_mesh();
  int count = 0;
  RLFace* made = nullptr;
  EXPECT_EQ(rl_mesh_add_faces(mesh, int(l.vertices.size()), l.vertices.data(), int(l.normals.size()),
                              l.normals.data(), data.data(), &count, &made),
            0);
  EXPECT_EQ(count, int(faces.size()));
  for (int i = 0; i < count; ++i) {
    rl_face_set_color(made[i], faces[size_t(i)].color);
    if (faces[size_t(i)].shiny) rl_face_set_material(made[i], shiny);
  }
  rl_free(made);
  return mesh;
}

// The pictures of a mesh from the front and from behind, lit by a light
// from the camera, a point light beside the grid and some ambient light.
std::vector<uint32_t> Pictures(const Lists& l, const std::vector<Face>& faces, const std::string& save = "") {
  RlScene s(96, 96);
  s.AddCameraLights(0.6f, 0.2f);
  s.AddPointLight({1.5f, 1, 1.5f}, 0.4f, 0.3f, 0.2f);
  RLFrame f = rl_create_frame(s.scene);
  // Turned a little, so that the grid's bumps and lines are seen askew.
  const float a = 0.35f;
  RLMatrix4d turn = {{1, 0, 0, 0}, {0, std::cos(a), std::sin(a), 0}, {0, -std::sin(a), std::cos(a), 0}, {0, 0, 0, 1}};
  rl_frame_add_transform(f, RL_COMBINE_REPLACE, turn);
  rl_frame_add_visual(f, MakeMesh(l, faces, rl_create_material(0.5f, 8)));
  std::vector<uint32_t> both;
  for (int side = 0; side < 2; ++side) {
    if (side) LookFromBehind(s, 5);
    s.Render();
    if (!save.empty()) s.Save(save + (side ? "_behind" : "_front"));
    both.insert(both.end(), s.pixels.begin(), s.pixels.end());
  }
  return both;
}

// Calls check(label, lists, faces) for every row of the table, in every
// order and with the odd faces in every place.
template <typename Check>
void ForEachMesh(Check check) {
  for (const Case& c : kCases)
    for (Order order : {Order::kAsListed, Order::kReversed, Order::kTwice})
      for (Place place : {Place::kFirst, Place::kBetween, Place::kLast}) {
        Lists l = Grid();
        std::vector<Face> grid = GridFaces(), odd;
        c.make(l, grid, odd);
        const std::vector<Face> faces = InOrder(l, Arrange(grid, odd, place), order);
        check(std::string(c.name) + ", faces " + Name(order) + ", odd faces " + Name(place), l, faces);
      }
}

}  // namespace

TEST(RlDegenerate, PicturesAreThoseOfTheCleanMeshMergedOrNot) {
  bool saved = false;
  ForEachMesh([&](const std::string& label, Lists& l, const std::vector<Face>& faces) {
    const std::vector<Face> twin = Twin(l, faces);
    const std::vector<uint32_t> merged = Pictures(l, faces, saved ? "" : "rl_degenerate");
    saved = true;
    const std::vector<uint32_t> twinMerged = Pictures(l, twin);
    std::vector<uint32_t> alone, twinAlone;
    {
      MergingOff off;
      alone = Pictures(l, faces);
      twinAlone = Pictures(l, twin);
    }
    // A face and its reversed copy drawn as one interpolate a point light
    // a hair differently: a unit in a channel here and there.
    EXPECT_EQ(DifferingBeyond(merged, alone, 1), 0) << label << ": merged and drawn alone";
    EXPECT_EQ(DifferingBeyond(merged, twinMerged, 1), 0) << label << ": merged";
    EXPECT_EQ(DifferingBeyond(alone, twinAlone, 1), 0) << label << ": drawn alone";
    int drawn = 0;
    for (uint32_t p : merged) drawn += (p & 0xFFFFFF) != kBackground;
    EXPECT_GT(drawn, 96 * 96 / 3) << label;
  });
}

// The conversion itself: whatever the faces, every index it makes names
// one of its vertices, and every triangle and line is drawn from vertices
// at the corners of one face, with that face's colour.
TEST(RlDegenerate, ConversionDrawsEachFaceFromItsOwnCorners) {
  ForEachMesh([&](const std::string& name, Lists& l, const std::vector<Face>& faces) {
    rl::Mesh mesh;
    for (const RLVector& v : l.vertices) mesh.vertices.push_back({v.x, v.y, v.z});
    mesh.normals = l.normals;
    rl::Material shiny;
    shiny.intensity = 0.5f;
    for (const Face& f : faces) {
      rl::FaceData d;
      d.color = f.color;
      d.material = f.shiny ? &shiny : nullptr;
      for (const Corner& k : f.corners) d.corners.push_back({int(k.vertex), int(k.normal)});
      mesh.faces.push_back(std::move(d));
    }
    const rl::Mat4 moved = rl::Mat4::Translation(0.5, -1, 2);
    for (bool pairs : {true, false})
      for (const rl::Mat4* at : {static_cast<const rl::Mat4*>(nullptr), &moved}) {
        const std::string label = name + (pairs ? ", pairs" : ", no pairs") + (at ? ", moved" : ", in place");
        rl::MeshConverter converter;
        rl::GpuLists out;
        // Room for something before the mesh (its vertices are not the
        // first) and for the most it can make, not one vertex more: one
        // past it is written beyond the block.
        std::vector<rl::GpuVertex> room(7 + rl::MeshConverter::MostVertices(mesh));
        out.Begin(room.data(), room.size());
        for (int i = 0; i < 7; ++i) out.vertices.Add({});
        converter.Append(mesh, at, out, pairs);
        const float dx = at ? 0.5f : 0, dy = at ? -1 : 0, dz = at ? 2 : 0;
        // Whether the GPU vertices are at corners of one face, with its colour.
        auto of_one_face = [&](const uint32_t* index, int n) {
          for (const rl::FaceData& f : mesh.faces) {
            bool all = true;
            for (int k = 0; k < n && all; ++k) {
              const rl::GpuVertex& g = out.vertices[index[k]];
              all = std::any_of(f.corners.begin(), f.corners.end(), [&](const rl::Corner& c) {
                const rl::Vertex& v = mesh.vertices[size_t(c.vertex)];
                return g.pos[0] == v.x + dx && g.pos[1] == v.y + dy && g.pos[2] == v.z + dz && g.color == f.color;
              });
            }
            if (all) return true;
          }
          return false;
        };
        for (int pass = 0; pass < rl::kPassCount; ++pass) {
          const std::vector<uint32_t>& list = out.indices[pass];
          const int n = pass == rl::kPassLines ? 2 : 3;
          ASSERT_EQ(list.size() % size_t(n), 0u) << label;
          for (uint32_t index : list) {
            ASSERT_GE(index, 7u) << label;
            ASSERT_LT(index, out.vertices.size()) << label;
          }
          for (size_t i = 0; i < list.size(); i += size_t(n))
            ASSERT_TRUE(of_one_face(&list[i], n)) << label << ": pass " << pass << ", item " << i / size_t(n);
        }
      }
  });
}
