// Meshes drawn from merged buffers: the pictures are those of every mesh
// drawn on its own (the engine's way before it merged them, still there as
// a test hook), and a change remakes only what it touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "RlScene.h"
#include "rl_test_mesh.h"

namespace {

constexpr RLColor kRed = 0xFFFF0000u;
constexpr RLColor kGreen = 0xFF00FF00u;

struct Batches {
  int groups = -1, single = -1, rebuilds = -1, in_view = -1;
};

Batches BatchesOf(const RlScene& s) {
  Batches b;
  EXPECT_EQ(rl_test_scene_batches(s.scene, &b.groups, &b.single, &b.rebuilds, &b.in_view), 0);
  return b;
}

// The meshes the last render drew, as the draw groups in the view hold them.
std::vector<RLMesh> DrawnMeshes(const RlScene& s) {
  int count = -1;
  RLObject* drawn = nullptr;
  EXPECT_EQ(rl_test_scene_drawn(s.scene, &count, &drawn), 0);
  std::vector<RLMesh> out;
  for (int i = 0; i < count; ++i) out.push_back(drawn[i * 2 + 1]);
  rl_free(drawn);
  return out;
}

// A face and its reversed copy, as the shapes make a face that is seen from
// both sides: corners clockwise seen from +z (the camera's side) first, the
// copy with the opposite normals and, like the shapes' copies, without the
// front's material. With `smooth`, each corner has a normal of its own.
RLMesh TwoSidedQuad(float h, RLColor color, RLMaterial material, bool smooth = false) {
  const RLVector v[4] = {{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
  std::vector<RLVector> n;
  for (int k = 0; k < 4; ++k) {
    RLVector front = smooth ? RLVector{v[k].x * 0.4f, v[k].y * 0.4f, 1} : RLVector{0, 0, 1};
    n.push_back(front);
    n.push_back({-front.x, -front.y, -front.z});
  }
  const uint32_t faces[] = {4, 0, 0, 1, 2, 2, 4, 3, 6,  // front
                            4, 3, 7, 2, 5, 1, 3, 0, 1,  // back: reversed, normals negated
                            0};
  RLMesh mesh = rl_create_mesh();
  int count = 0;
  RLFace* made = nullptr;
  EXPECT_EQ(rl_mesh_add_faces(mesh, 4, v, 8, n.data(), faces, &count, &made), 0);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], color);
  if (material) rl_face_set_material(made[0], material);
  rl_free(made);
  return mesh;
}

// Two quads in groups of their own: the first unlit, the second lit (by an
// ambient light of full strength, so that it too shows its colour).
struct TwoGroups {
  RLMesh unlit, lit;
};

TwoGroups AddTwoGroups(RlScene& s, const RLVector first[4], RLColor first_color, const RLVector second[4],
                       RLColor second_color) {
  TwoGroups g{s.AddQuad(first, first_color), s.AddQuad(second, second_color)};
  rl_mesh_set_int_option_a(g.lit, 0);
  s.AddCameraLights(0, 1);
  return g;
}

// A scene of many meshes of every kind the shapes make, each under a frame
// of its own placed somewhere else, some mirrored: drawn merged, it gives the
// picture of each mesh drawn alone.
void FillScene(RlScene& s) {
  s.AddCameraLights(0.7f, 0.2f);
  s.AddPointLight({1, 1, 3}, 0.3f, 0.2f, 0.1f);
  RLMaterial shiny = rl_create_material(0.6f, 10);
  static RlImage image(2, 2, false);
  image.Set(0, 0, 0xFF0000);
  image.Set(1, 0, 0x00FF00);
  image.Set(0, 1, 0x0000FF);
  image.Set(1, 1, 0xFFFFFF);
  RLTexture texture = rl_create_texture(&image.record);
  for (int i = 0; i < 60; ++i) {
    RLFrame f = rl_create_frame(s.scene);
    float x = -2.2f + 0.55f * float(i % 9), y = -2.0f + 0.6f * float(i / 9);
    rl_frame_add_translation(f, RL_COMBINE_REPLACE, x, y, -0.1f * float(i % 4));
    const float a = 0.3f * float(i);
    RLMatrix4d turn = {{std::cos(a), std::sin(a), 0, 0}, {-std::sin(a), std::cos(a), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    rl_frame_add_transform(f, RL_COMBINE_BEFORE, turn);
    if (i % 7 == 3) rl_frame_add_scale(f, RL_COMBINE_BEFORE, -1, 1, 1);  // mirrored
    RLColor color = rl_create_color_rgba(0.2f + 0.013f * i, 0.9f - 0.011f * i, 0.5f, 1);
    RLMesh mesh;
    switch (i % 5) {
      case 0:
        mesh = TwoSidedQuad(0.22f, color, shiny);
        break;
      case 1:
        mesh = TwoSidedQuad(0.22f, color, shiny, true);
        break;
      case 2: {
        const RLVector q[4] = {{-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}, {-0.2f, -0.2f, 0}};
        mesh = RlScene::QuadMesh(q, color);
        rl_mesh_set_int_option_a(mesh, 0);
        rl_mesh_set_texture(mesh, texture);
        for (int k = 0; k < 4; ++k) rl_mesh_set_texture_coordinates(mesh, k, k == 1 || k == 2, k >= 2);
        break;
      }
      case 3:
        mesh = TwoSidedQuad(0.2f, rl_create_color_rgba(0.1f, 0.3f, 0.9f, 0.5f), 0);  // seen through
        break;
      default: {
        mesh = rl_create_mesh();
        const RLVector v[3] = {{-0.2f, -0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}};
        const RLVector n{0, 0, 1};
        const uint32_t faces[] = {3, 0, 0, 1, 0, 0, 0, 3, 0, 0, 1, 0, 2, 0, 0};  // a line, a triangle
        int count = 0;
        RLFace* made = nullptr;
        rl_mesh_add_faces(mesh, 3, v, 1, &n, faces, &count, &made);
        for (int k = 0; k < count; ++k) rl_face_set_color(made[k], color);
        rl_face_set_material(made[1], shiny);
        rl_free(made);
      }
    }
    rl_frame_add_visual(f, mesh);
  }
}

TEST(RlBatch, ManyMeshesLookAsEachDrawnAlone) {
  // Merged, drawn alone, and merged with GL keeping copies of the buffers.
  std::vector<uint32_t> merged[2], alone[2], copied[2];
  Batches b;
  for (int way = 0; way < 3; ++way) {
    MergingOff* off = way == 1 ? new MergingOff : nullptr;
    PinnedMemoryOff* copies = way == 2 ? new PinnedMemoryOff : nullptr;
    RlScene s(96, 96);
    FillScene(s);
    for (int side = 0; side < 2; ++side) {
      if (side) LookFromBehind(s, 5);
      s.Render();
      if (way < 2) s.Save(std::string("rl_batch_") + (way ? "alone" : "merged") + (side ? "_behind" : "_front"));
      (way == 0 ? merged : way == 1 ? alone : copied)[side] = s.pixels;
    }
    if (!way) b = BatchesOf(s);
    delete off;
    delete copies;
  }
  // Two kinds (textured, not) share a handful of groups.
  EXPECT_GE(b.groups, 2);
  EXPECT_LE(b.groups, 3);
  EXPECT_EQ(b.single, 0);
  for (int side = 0; side < 2; ++side) {
    // Positions placed on the CPU round a hair differently from the GPU's:
    // an edge pixel here and there.
    EXPECT_LE(DifferingBeyond(merged[side], alone[side]), 20) << (side ? "from behind" : "from the front");
    EXPECT_TRUE(merged[side] == copied[side]) << (side ? "from behind" : "from the front") << ": GL's own copies";
    int drawn = 0;
    for (uint32_t p : merged[side]) drawn += (p & 0xFFFFFF) != kBackground;
    EXPECT_GT(drawn, 96 * 96 / 4);
  }
}

// A face drawn once for itself and its reversed copy: lit from both sides,
// with the front's highlight on the front side only; a face whose corners
// have normals of their own keeps both splits.
TEST(RlBatch, TwoSidedFaceFromBothSides) {
  for (bool smooth : {false, true}) {
    uint32_t centre[2][2];  // [merged, alone][front, behind]
    std::vector<uint32_t> pictures[2][2];
    for (int way = 0; way < 2; ++way) {
      MergingOff* off = way ? new MergingOff : nullptr;
      RlScene s;
      s.AddCameraLights(0.5f, 0);
      rl_frame_add_visual(rl_create_frame(s.scene), TwoSidedQuad(1.5f, 0xFF808080u, rl_create_material(0.5f, 0), smooth));
      for (int side = 0; side < 2; ++side) {
        if (side) LookFromBehind(s, 5);
        s.Render();
        centre[way][side] = s.Pixel(32, 32);
        pictures[way][side] = s.pixels;
      }
      delete off;
    }
    for (int side = 0; side < 2; ++side)
      EXPECT_EQ(DifferingBeyond(pictures[0][side], pictures[1][side], 1), 0) << "smooth " << smooth << " side " << side;
    if (!smooth) {
      // 0.5 gray lit by 0.5, and a highlight of 0.5 x 0.5 on the front only.
      EXPECT_EQ(centre[0][0], 0x808080u);
      EXPECT_EQ(centre[0][1], 0x404040u);
    }
  }
}

// Changing one mesh remakes the buffers of its group and of no other, and
// the picture shows the change.
TEST(RlBatch, AChangeRemakesOnlyItsGroup) {
  RlScene s;
  const RLVector left[4] = {{-2, 1, 0}, {-0.2f, 1, 0}, {-0.2f, -1, 0}, {-2, -1, 0}};
  const RLVector right[4] = {{0.2f, 1, 0}, {2, 1, 0}, {2, -1, 0}, {0.2f, -1, 0}};
  RLMesh a = AddTwoGroups(s, left, kRed, right, kRed).unlit;
  s.Render();
  Batches before = BatchesOf(s);
  EXPECT_EQ(before.groups, 2);
  EXPECT_EQ(s.Pixel(16, 32), 0xFF0000u);
  s.Render();
  EXPECT_EQ(BatchesOf(s).rebuilds, before.rebuilds) << "nothing changed, nothing made again";
  rl_face_set_color(rl_test_mesh_get_face(a, 0), kGreen);
  s.Render();
  EXPECT_EQ(BatchesOf(s).rebuilds, before.rebuilds + 1);
  EXPECT_EQ(s.Pixel(16, 32), 0x00FF00u);
  EXPECT_EQ(s.Pixel(48, 32), 0xFF0000u);
}

// A frame that keeps moving takes its mesh out of its group, drawn where the
// frame is on every tick; once it has stood still a while the mesh goes back.
TEST(RlBatch, AMovingFrameIsDrawnOnItsOwnUntilItStops) {
  RlScene s;
  const RLVector still[4] = {{-2, 2, 0}, {-1, 2, 0}, {-1, 1, 0}, {-2, 1, 0}};
  const RLVector small[4] = {{-0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.3f, -0.3f, 0}, {-0.3f, -0.3f, 0}};
  s.AddQuad(still, kGreen);
  RLFrame moving = 0;
  s.AddQuad(small, kRed, &moving);
  s.Render();
  for (int step = 0; step < 8; ++step) {
    // 0.5 units a step: 6.4 pixels.
    rl_frame_add_translation(moving, RL_COMBINE_REPLACE, -1.5f + 0.5f * float(step), 0, 0);
    s.Render();
    int x = int(std::lround(32 + (-1.5 + 0.5 * step) * 12.8));
    EXPECT_EQ(s.Pixel(x, 32), 0xFF0000u) << step;
    EXPECT_EQ(s.Pixel(x, 40), kBackground) << step;
    EXPECT_EQ(s.Pixel(10, 10), 0x00FF00u) << step;
  }
  EXPECT_EQ(BatchesOf(s).single, 1);
  for (int tick = 0; tick < 80; ++tick) s.Render();
  EXPECT_EQ(BatchesOf(s).single, 0) << "back in a group";
  EXPECT_EQ(s.Pixel(32 + 26, 32), 0xFF0000u);
  EXPECT_EQ(s.Pixel(10, 10), 0x00FF00u);
}

// A frame taken out of the tree while something keeps it (as a level of
// detail keeps the children it does not show) leaves its mesh's place in the
// group; hung back, it is drawn again without anything being made anew.
TEST(RlBatch, AFrameOutOfTheTreeKeepsItsPlace) {
  RlScene s;
  const RLVector left[4] = {{-2, 1, 0}, {-0.2f, 1, 0}, {-0.2f, -1, 0}, {-2, -1, 0}};
  const RLVector right[4] = {{0.2f, 1, 0}, {2, 1, 0}, {2, -1, 0}, {0.2f, -1, 0}};
  RLFrame a = 0, b = 0;
  s.AddQuad(left, kRed, &a);
  s.AddQuad(right, kGreen, &b);
  s.Render();
  const int rebuilds = BatchesOf(s).rebuilds;
  rl_object_reference(a);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(rl_frame_delete_child(s.scene, a), 0);
    s.Render();
    EXPECT_EQ(s.Pixel(16, 32), kBackground);
    EXPECT_EQ(s.Pixel(48, 32), 0x00FF00u);
    ASSERT_EQ(rl_frame_add_child(s.scene, a), 0);
    s.Render();
    EXPECT_EQ(s.Pixel(16, 32), 0xFF0000u);
    EXPECT_EQ(s.Pixel(48, 32), 0x00FF00u);
  }
  EXPECT_EQ(BatchesOf(s).rebuilds, rebuilds);
  // Let go of for good, it is gone from the picture, its group made anew.
  ASSERT_EQ(rl_frame_delete_child(s.scene, a), 0);
  rl_object_destroy(a);
  s.Render();
  s.Render();
  EXPECT_EQ(s.Pixel(16, 32), kBackground);
  EXPECT_EQ(s.Pixel(48, 32), 0x00FF00u);
}

// A mesh swapped for another on the same frame (as a sphere's finer mesh
// replaces its coarser one) and a texture put on after the first picture.
TEST(RlBatch, SwappedMeshesAndLateTextures) {
  RlScene s;
  const RLVector q[4] = {{-2, 2, 0}, {2, 2, 0}, {2, -2, 0}, {-2, -2, 0}};
  RLFrame frame = 0;
  RLMesh first = s.AddQuad(q, kRed, &frame);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0xFF0000u);
  RLMesh second = RlScene::QuadMesh(q, kGreen);
  rl_object_reference(second);
  ASSERT_EQ(rl_frame_add_visual(frame, second), 0);
  ASSERT_EQ(rl_frame_delete_visual(frame, first), 0);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0x00FF00u);
  RlImage image(2, 2, false);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) image.Set(x, y, 0x0000FF);
  ASSERT_EQ(rl_mesh_set_texture(second, rl_create_texture(&image.record)), 0);
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0x0000FFu);
  rl_object_destroy(second);
}

// A group wholly outside the view is not drawn; turned to, it is.
TEST(RlBatch, GroupsOutOfViewAreLeftOut) {
  RlScene s;
  const RLVector here[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  const RLVector aside[4] = {{19, 1, 0}, {21, 1, 0}, {21, -1, 0}, {19, -1, 0}};
  TwoGroups g = AddTwoGroups(s, here, kRed, aside, kGreen);
  s.Render();
  Batches b = BatchesOf(s);
  EXPECT_EQ(b.groups, 2);
  EXPECT_EQ(b.in_view, 1);
  EXPECT_EQ(DrawnMeshes(s), std::vector<RLMesh>{g.unlit});
  EXPECT_EQ(s.Pixel(32, 32), 0xFF0000u);
  rl_frame_add_translation(s.camera, RL_COMBINE_AFTER, 20, 0, 0);
  s.Render();
  EXPECT_EQ(BatchesOf(s).in_view, 1);
  EXPECT_EQ(DrawnMeshes(s), std::vector<RLMesh>{g.lit});
  EXPECT_EQ(s.Pixel(32, 32), 0x00FF00u);
  rl_frame_add_translation(s.camera, RL_COMBINE_AFTER, -10, 0, 0);
  rl_frame_add_translation(s.camera, RL_COMBINE_AFTER, 0, 0, 20);  // back, both in view
  s.Render();
  EXPECT_EQ(BatchesOf(s).in_view, 2);
  std::vector<RLMesh> both = DrawnMeshes(s);
  std::sort(both.begin(), both.end());
  std::vector<RLMesh> want = {g.unlit, g.lit};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(both, want);
}

// A row of quads far wider than the view, all of one kind, in one group.
// The quads are 0.8 wide, one apart, at x from -100 to 100; `reach` keeps
// only those within it of the middle.
std::vector<RLMesh> AddRow(RlScene& s, int reach) {
  std::vector<RLMesh> meshes;
  for (int i = -100; i <= 100; ++i) {
    if (std::abs(i) > reach) continue;
    const float x = float(i);
    const RLVector q[4] = {{x - 0.4f, 0.4f, 0}, {x + 0.4f, 0.4f, 0}, {x + 0.4f, -0.4f, 0}, {x - 0.4f, -0.4f, 0}};
    RLColor color = rl_create_color_rgba(0.3f + 0.003f * float(i + 100), 0.8f, 0.2f, 1);
    meshes.push_back(s.AddQuad(q, color));
  }
  return meshes;
}

// A group reaching far out of the view draws only its clusters near the
// view, and that picture is the one of the quads in the view alone.
TEST(RlBatch, AGroupDrawsOnlyItsPartsInView) {
  RlScene wide;
  std::vector<RLMesh> all = AddRow(wide, 100);
  wide.Render();
  const Batches b = BatchesOf(wide);
  EXPECT_EQ(b.groups, 1);
  EXPECT_EQ(b.in_view, 1);
  std::vector<RLMesh> drawn = DrawnMeshes(wide);
  // Those the camera sees (from 5 away it sees 2.5 either side of the
  // middle) are among the drawn, and most of the others are not.
  for (int i = 100 - 2; i <= 100 + 2; ++i)
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), all[size_t(i)]), drawn.end()) << i - 100;
  EXPECT_LT(drawn.size(), all.size() / 2);
  int draws = 0;
  int64_t triangles = 0;
  ASSERT_EQ(rl_test_scene_draws(wide.scene, &draws, &triangles), 0);
  EXPECT_EQ(triangles, int64_t(drawn.size()) * 2);

  RlScene narrow;
  AddRow(narrow, 20);
  narrow.Render();
  EXPECT_EQ(wide.pixels, narrow.pixels);
  EXPECT_NE(wide.Pixel(32, 32), kBackground);

  // Moved along the row, it sees other quads of it.
  rl_frame_add_translation(wide.camera, RL_COMBINE_AFTER, 60, 0, 0);
  wide.Render();
  drawn = DrawnMeshes(wide);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), all[160]), drawn.end());
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), all[100]), drawn.end());
}

// One mesh of more vertices than indices of two bytes can number: a grid of
// separate quads over the whole view, those past the 65,536th vertex (the
// top rows) green, the others red. Every part of it is drawn where it lies.
TEST(RlBatch, AMeshOfMoreVerticesThanTwoBytesNumber) {
  constexpr int kColumns = 100, kRows = 180;
  constexpr float kLeft = -2.6f, kBottom = -2.6f, kWidth = 5.2f / kColumns, kHeight = 5.2f / kRows;
  std::vector<RLVector> v;
  std::vector<uint32_t> faces;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const float x0 = kLeft + kWidth * float(column), x1 = kLeft + kWidth * float(column + 1);
      const float y0 = kBottom + kHeight * float(row), y1 = kBottom + kHeight * float(row + 1);
      const uint32_t first = uint32_t(v.size());
      v.insert(v.end(), {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}});
      faces.insert(faces.end(), {4, first, 0, first + 1, 0, first + 2, 0, first + 3, 0});
    }
  faces.push_back(0);
  ASSERT_GT(v.size(), 65536u);
  RlScene s;
  RLMesh mesh = rl_create_mesh();
  const RLVector normal{0, 0, 1};
  int count = 0;
  RLFace* made = nullptr;
  ASSERT_EQ(rl_mesh_add_faces(mesh, int(v.size()), v.data(), 1, &normal, faces.data(), &count, &made), 0);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], i * 4 >= 65536 ? kGreen : kRed);
  rl_free(made);
  rl_mesh_set_int_option_a(mesh, 1);
  rl_frame_add_visual(rl_create_frame(s.scene), mesh);
  s.Render();
  int red = 0, green = 0, other = 0;
  for (uint32_t p : s.pixels) {
    const uint32_t rgb = p & 0xFFFFFFu;
    red += rgb == (kRed & 0xFFFFFFu);
    green += rgb == (kGreen & 0xFFFFFFu);
    other += rgb != (kRed & 0xFFFFFFu) && rgb != (kGreen & 0xFFFFFFu);
  }
  EXPECT_EQ(other, 0);
  EXPECT_GT(red, green);
  for (int x = 0; x < RlScene::kSize; ++x) EXPECT_EQ(s.Pixel(x, 0), kGreen & 0xFFFFFFu) << x;
}

// Behind a wall at z = 0 (2.4 wide, seen from 5 away), sixteen small quads
// at z = -3 that it hides wholly, then sixteen around it that it does not:
// each sixteen are a cluster of their own (64 vertices). The wall is lit,
// so that it is a group of its own too.
struct WallScene {
  RlScene s{96, 96};
  RLMesh wall = 0;
  std::vector<RLMesh> hidden, around;
  RlImage clear{2, 2, true};  // a texture's texels stay its image's
};

enum class WallKind { kFacing, kTurnedAway, kSeeThrough, kTransparentTexture, kConcave };

// One face of `n` corners (clockwise seen from the side it looks to) under
// a frame of its own.
RLMesh AddFace(RlScene& s, const RLVector* corners, int n, RLColor color) {
  RLMesh mesh = rl_create_mesh();
  const RLVector normal{0, 0, 1};
  std::vector<uint32_t> face = {uint32_t(n)};
  for (int k = 0; k < n; ++k) face.insert(face.end(), {uint32_t(k), 0});
  face.push_back(0);
  int count = 0;
  RLFace* made = nullptr;
  EXPECT_EQ(rl_mesh_add_faces(mesh, n, corners, 1, &normal, face.data(), &count, &made), 0);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], color);
  rl_free(made);
  rl_frame_add_visual(rl_create_frame(s.scene), mesh);
  return mesh;
}

void BuildWall(WallScene& w, WallKind kind) {
  const float h = 1.2f;
  const RLVector facing[4] = {{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
  const RLVector away[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
  const RLColor grey = kind == WallKind::kSeeThrough ? 0x80909090u : 0xFF909090u;
  // The square without its top right quarter, sent whole: drawn as the fan
  // from its first corner, which covers part of the notch.
  const RLVector ell[6] = {{-h, h, 0}, {0, h, 0}, {0, 0, 0}, {h, 0, 0}, {h, -h, 0}, {-h, -h, 0}};
  w.wall = kind == WallKind::kConcave ? AddFace(w.s, ell, 6, grey)
                                      : w.s.AddQuad(kind == WallKind::kTurnedAway ? away : facing, grey);
  rl_mesh_set_int_option_a(w.wall, 0);
  w.s.AddCameraLights(0, 1);
  if (kind == WallKind::kTransparentTexture) {
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) w.clear.Set(x, y, 0x00FFFFFFu);
    ASSERT_EQ(rl_mesh_set_texture(w.wall, rl_create_texture(&w.clear.record)), 0);
  }
  auto quad = [&](float x, float y, int i) {
    const float q = 0.15f;
    const RLVector c[4] = {{x - q, y + q, -3}, {x + q, y + q, -3}, {x + q, y - q, -3}, {x - q, y - q, -3}};
    return w.s.AddQuad(c, 0xFF000000u | uint32_t(0x30 + i * 6) << 16 | 0x00C000u);
  };
  int i = 0;
  for (float y : {-0.75f, -0.25f, 0.25f, 0.75f})
    for (float x : {-0.75f, -0.25f, 0.25f, 0.75f}) w.hidden.push_back(quad(x, y, i++));
  for (float t : {-1.5f, -0.5f, 0.5f, 1.5f}) {
    w.around.push_back(quad(-2.5f, t, i++));
    w.around.push_back(quad(2.5f, t, i++));
    w.around.push_back(quad(t, -2.5f, i++));
    w.around.push_back(quad(t, 2.5f, i++));
  }
}

// What a render draws of the wall scene, and its picture.
struct WallRender {
  std::vector<uint32_t> pixels;
  std::vector<RLMesh> drawn;
  int64_t triangles = 0;
};

WallRender RenderWall(WallScene& w, bool occlusion) {
  EXPECT_EQ(rl_test_set_occlusion(occlusion ? 1 : 0), 0);
  w.s.Render();
  EXPECT_EQ(rl_test_set_occlusion(1), 0);
  WallRender r{w.s.pixels, DrawnMeshes(w.s), 0};
  int draws = 0;
  EXPECT_EQ(rl_test_scene_draws(w.s.scene, &draws, &r.triangles), 0);
  return r;
}

bool Drew(const WallRender& r, RLMesh mesh) { return std::find(r.drawn.begin(), r.drawn.end(), mesh) != r.drawn.end(); }

// What lies wholly behind nearer opaque faces is left out of a render, and
// the picture is the same as that of everything drawn. A wall that draws
// nothing where it stands (its back to the camera, or seen through) hides
// nothing.
TEST(RlBatch, WhatNearerFacesHideIsLeftOutAndThePictureIsTheSame) {
  struct Case {
    const char* name;
    WallKind kind;
    bool hides;           // the quads behind its middle, a cluster of their own
    bool wall_in_middle;  // the wall is what the middle of the picture shows
  };
  // The concave wall's fan covers part of its notch, but not all that the
  // cluster behind it reaches into there.
  const Case cases[] = {{"facing", WallKind::kFacing, true, true},
                        {"turned away", WallKind::kTurnedAway, false, false},
                        {"see-through colour", WallKind::kSeeThrough, false, false},
                        {"transparent texture", WallKind::kTransparentTexture, false, false},
                        {"concave", WallKind::kConcave, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WallScene w;
    BuildWall(w, c.kind);
    const WallRender all = RenderWall(w, false);
    const WallRender culled = RenderWall(w, true);
    EXPECT_EQ(culled.pixels, all.pixels);
    for (RLMesh m : w.around) EXPECT_TRUE(Drew(culled, m));
    for (RLMesh m : w.hidden) {
      EXPECT_TRUE(Drew(all, m));
      EXPECT_EQ(Drew(culled, m), !c.hides);
    }
    EXPECT_EQ(culled.triangles, all.triangles - (c.hides ? int64_t(w.hidden.size()) * 2 : 0));
    // Where the wall is not drawn, the quads behind it show through.
    const uint32_t middle = w.s.Pixel(51, 45);
    EXPECT_EQ(middle == 0x909090u, c.wall_in_middle) << std::hex << middle;
  }
}

// A box of half sizes `e` about `c`: its six faces looking out (each with a
// reversed copy when it is seen from both sides, as the shapes make them).
RLMesh AddBox(RlScene& s, RLVector c, RLVector e, RLColor color, bool two_sided) {
  struct Side {
    RLVector n, u, v;  // out, and right and up as seen from outside
  };
  const Side sides[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  auto along = [&](const RLVector& d) { return RLVector{d.x * e.x, d.y * e.y, d.z * e.z}; };
  std::vector<RLVector> v, n;
  std::vector<uint32_t> faces;
  for (const Side& side : sides) {
    const RLVector m = along(side.n), u = along(side.u), w = along(side.v);
    const uint32_t first = uint32_t(v.size()), normal = uint32_t(n.size());
    // Clockwise seen from outside: top left, top right, bottom right, bottom left.
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (const auto& k : corners)
      v.push_back({c.x + m.x + k[0] * u.x + k[1] * w.x, c.y + m.y + k[0] * u.y + k[1] * w.y,
                   c.z + m.z + k[0] * u.z + k[1] * w.z});
    n.push_back(side.n);
    n.push_back({-side.n.x, -side.n.y, -side.n.z});
    faces.insert(faces.end(), {4, first, normal, first + 1, normal, first + 2, normal, first + 3, normal});
    if (two_sided)
      faces.insert(faces.end(),
                   {4, first + 3, normal + 1, first + 2, normal + 1, first + 1, normal + 1, first, normal + 1});
  }
  faces.push_back(0);
  RLMesh mesh = rl_create_mesh();
  int count = 0;
  RLFace* made = nullptr;
  EXPECT_EQ(rl_mesh_add_faces(mesh, int(v.size()), v.data(), int(n.size()), n.data(), faces.data(), &count, &made),
            0);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], color);
  rl_free(made);
  rl_frame_add_visual(rl_create_frame(s.scene), mesh);
  return mesh;
}

// Boxes of every kind in rows on a floor, seen from many places among them
// and from high above them: with what is hidden left out, every picture is
// the same.
TEST(RlBatch, LeavingOutWhatIsHiddenKeepsEveryPicture) {
  RlScene s(128, 96);
  s.AddCameraLights(0.6f, 0.4f);
  uint32_t seed = 7;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      const RLVector e = {next(0.4f, 1.3f), next(0.5f, 4.0f), next(0.4f, 1.3f)};
      const int kind = (i * 12 + j) % 7;
      const RLColor color = (kind == 6 ? 0x80000000u : 0xFF000000u) | uint32_t(next(0, 1) * 0xFFFFFF);
      AddBox(s, {float(i - 6) * 3, e.y, float(j - 6) * 3}, e, color, kind % 2 == 0);
    }
  const float ground = 20;
  const RLVector floor[4] = {{-ground, 0, -ground}, {ground, 0, -ground}, {ground, 0, ground}, {-ground, 0, ground}};
  rl_mesh_set_int_option_a(AddFace(s, floor, 4, 0xFF506070u), 0);
  int64_t left_out = 0;
  for (int view = 0; view < 48; ++view) {
    SCOPED_TRACE(view);
    s.PlaceCamera(0);
    rl_frame_add_translation(s.camera, RL_COMBINE_BEFORE, next(-18, 18), view % 4 ? next(0.5f, 3) : next(10, 25),
                             next(-18, 18));
    // Down (positive) steeply from high up, else nearly level.
    const float yaw = next(0, 6.28f), pitch = view % 4 ? next(-0.3f, 0.5f) : next(0.7f, 1.3f);
    RLMatrix4d turn = {{std::cos(yaw), 0, -std::sin(yaw), 0}, {0, 1, 0, 0}, {std::sin(yaw), 0, std::cos(yaw), 0}, {0, 0, 0, 1}};
    RLMatrix4d tilt = {{1, 0, 0, 0}, {0, std::cos(pitch), std::sin(pitch), 0}, {0, -std::sin(pitch), std::cos(pitch), 0}, {0, 0, 0, 1}};
    rl_frame_add_transform(s.camera, RL_COMBINE_BEFORE, turn);
    rl_frame_add_transform(s.camera, RL_COMBINE_BEFORE, tilt);
    ASSERT_EQ(rl_test_set_occlusion(0), 0);
    s.Render();
    ASSERT_EQ(rl_test_set_occlusion(1), 0);
    const std::vector<uint32_t> all = s.pixels;
    int draws = 0;
    int64_t everything = 0, drawn = 0;
    ASSERT_EQ(rl_test_scene_draws(s.scene, &draws, &everything), 0);
    s.Render();
    ASSERT_EQ(rl_test_scene_draws(s.scene, &draws, &drawn), 0);
    EXPECT_EQ(s.pixels, all);
    EXPECT_LE(drawn, everything);
    left_out += everything - drawn;
  }
  // The views left out much that they hid.
  EXPECT_GT(left_out, 1000);
}

}  // namespace
