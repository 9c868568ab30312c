// Meshes, faces, colours and materials.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "rl.h"
#include "rl_objects.h"

namespace {

TEST(RlColor, ClampedAndRounded) {
  struct Row {
    RLValue r, g, b, a;
    RLColor expected;
  } rows[] = {
      {1, 0, 0, 1, 0xFFFF0000u},
      {0.5f, 0.5f, 0.5f, 1, 0xFF808080u},    // 127.5 rounds up
      {0.2f, 0.8f, 0.0f, 0.5f, 0x8033CC00u},  // 51, 204, 0, 128
      {2, -1, 1.5f, 7, 0xFFFF00FFu},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0xFF000000u},
      {0.001f, 0.002f, 0.998f, 0, 0x000001FEu},
  };
  for (const Row& row : rows) {
    RLColor c = rl_create_color_rgba(row.r, row.g, row.b, row.a);
    EXPECT_EQ(c, row.expected) << row.r << " " << row.g << " " << row.b << " " << row.a;
  }
  RLColor c = 0x80FF3300u;
  EXPECT_FLOAT_EQ(rl_color_get_red(c), 1.0f);
  EXPECT_FLOAT_EQ(rl_color_get_green(c), 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(rl_color_get_blue(c), 0);
  EXPECT_FLOAT_EQ(rl_color_get_alpha(c), 128 / 255.0f);
}

// Face-list indices are relative to the arrays of the call; the faces come
// back in list order and their corners carry mesh-wide indices.
TEST(RlMesh, AddFacesAppendsInListOrder) {
  RLMesh mesh = rl_create_mesh();
  rl_mesh_reserve(mesh, 10, 10, 4);
  rl_mesh_add_vertex(mesh, 9, 9, 9);  // vertex 0 and normal 0 come before the call
  rl_mesh_add_normal(mesh, 0, 1, 0);
  const RLVector v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const RLVector n[2] = {{0, 0, 1}, {0, 0, -1}};
  const uint32_t faces[] = {3, 0, 0, 1, 0, 2, 0,  //
                            4, 3, 1, 2, 1, 1, 1, 0, 1, 0};
  int count = 0;
  RLFace* made = nullptr;
  ASSERT_EQ(rl_mesh_add_faces(mesh, 4, v, 2, n, faces, &count, &made), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(rl_face_get_vertex_count(made[0]), 3);
  EXPECT_EQ(rl_face_get_vertex_count(made[1]), 4);
  const int expected[2][4] = {{1, 2, 3, -1}, {4, 3, 2, 1}};
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(rl_face_get_vertex_index(made[f], c), expected[f][c]) << "face " << f << " corner " << c;
  EXPECT_EQ(rl_face_get_vertex_index(made[0], -1), -1);
  // Faces made one by one use mesh-wide indices.
  RLFace face = rl_mesh_create_face(mesh);
  EXPECT_EQ(rl_face_add_vertex_and_normal(face, 0, 0), 0);
  EXPECT_EQ(rl_face_add_vertex_and_normal(face, 5, 0), RLERR_BAD_VALUE);
  EXPECT_EQ(rl_face_add_vertex_and_normal(face, 4, 2), 0);
  EXPECT_EQ(rl_face_get_vertex_index(face, 1), 4);
  rl_free(made);
  rl_object_destroy(mesh);
}

// An index beyond the arrays of the call refuses the whole list.
TEST(RlMesh, AddFacesRefusesBadIndices) {
  RLMesh mesh = rl_create_mesh();
  const RLVector v[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const RLVector n[1] = {{0, 0, 1}};
  const uint32_t bad_vertex[] = {3, 0, 0, 1, 0, 2, 0, 3, 0, 1, 0, 3, 0, 0};
  const uint32_t bad_normal[] = {3, 0, 0, 1, 1, 2, 0, 0};
  int count = -1;
  RLFace* made = nullptr;
  EXPECT_EQ(rl_mesh_add_faces(mesh, 3, v, 1, n, bad_vertex, &count, &made), RLERR_BAD_VALUE);
  EXPECT_EQ(rl_mesh_add_faces(mesh, 3, v, 1, n, bad_normal, &count, &made), RLERR_BAD_VALUE);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(rl_mesh_create_face(mesh) != 0, true);
  rl_object_destroy(mesh);
}

TEST(RlMesh, FaceColoursMaterialsAndOptions) {
  RLMesh mesh = rl_create_mesh();
  RLFace face = rl_mesh_create_face(mesh);
  EXPECT_EQ(rl_face_get_color(face), 0xFFFFFFFFu);  // white until set
  rl_face_set_color(face, 0x80112233u);
  EXPECT_EQ(rl_face_get_color(face), 0x80112233u);
  EXPECT_EQ(rl_face_get_material(face), 0);
  RLMaterial m = rl_create_material(0.7f, 0);
  ASSERT_NE(m, 0);
  rl_face_set_material(face, m);
  EXPECT_EQ(rl_face_get_material(face), m);
  RLMaterial m2 = rl_create_material(std::numeric_limits<float>::quiet_NaN(), -3);
  ASSERT_NE(m2, 0);
  rl_mesh_set_material(mesh, m2);
  EXPECT_EQ(rl_face_get_material(face), m2);
  EXPECT_EQ(rl_mesh_set_material(mesh, face), RLERR_BAD_TYPE);
  EXPECT_EQ(rl_mesh_get_bool_option(mesh), 0);
  rl_mesh_set_bool_option(mesh, 1);
  EXPECT_EQ(rl_mesh_get_bool_option(mesh), 1);
  EXPECT_EQ(rl_mesh_set_int_option_b(mesh, 1), 0);
  EXPECT_EQ(rl_mesh_set_face_byte_options(mesh, 1, 0), 0);
  EXPECT_EQ(rl_mesh_set_vertex_color(mesh, 0, 0), RLERR_BAD_VALUE);  // no vertex yet
  EXPECT_EQ(rl_mesh_set_texture_coordinates(mesh, 0, 0, 0), RLERR_BAD_VALUE);
  rl_object_destroy(mesh);
}

// A face's corner list keeps up to four corners in place and more in a
// block of their own: every way of growing, copying and moving one keeps
// its corners, across the two ways of holding them.
TEST(RlMesh, CornerListsKeepTheirCornersInPlaceAndInABlock) {
  auto made = [](int n) {
    rl::CornerList list;
    for (int i = 0; i < n; ++i) list.push_back({i, 100 + i});
    return list;
  };
  auto holds = [](const rl::CornerList& list, int n) {
    if (list.size() != size_t(n)) return false;
    for (int i = 0; i < n; ++i)
      if (list[size_t(i)].vertex != i || list[size_t(i)].normal != 100 + i) return false;
    return true;
  };
  for (int n : {0, 1, 4, 5, 9}) {
    EXPECT_TRUE(holds(made(n), n)) << n;
    rl::CornerList resized;
    rl::Corner* at = resized.Resize(size_t(n));
    for (int i = 0; i < n; ++i) at[i] = {i, 100 + i};
    EXPECT_TRUE(holds(resized, n)) << n;
    for (int m : {0, 3, 4, 7}) {
      rl::CornerList copied = made(m);
      copied = made(n);
      EXPECT_TRUE(holds(copied, n)) << m << " given " << n;
      const rl::CornerList from = made(n);
      rl::CornerList assigned = made(m);
      assigned = from;
      EXPECT_TRUE(holds(assigned, n) && holds(from, n)) << m << " copied " << n;
      rl::CornerList moved = made(m);
      rl::CornerList source = made(n);
      moved = std::move(source);
      EXPECT_TRUE(holds(moved, n) && source.empty()) << m << " moved " << n;
      source.push_back({0, 100});  // left empty and usable
      EXPECT_TRUE(holds(source, 1));
    }
    rl::CornerList original = made(n);
    rl::CornerList built(original);
    rl::CornerList taken(std::move(original));
    EXPECT_TRUE(holds(built, n) && holds(taken, n) && original.empty()) << n;
    rl::CornerList& same = built;
    built = same;
    EXPECT_TRUE(holds(built, n)) << n;
  }
  // In a list of faces that grows, every face keeps its corners.
  std::vector<rl::FaceData> faces;
  for (int i = 0; i < 200; ++i) {
    faces.emplace_back();
    faces.back().corners = made(i % 8);
  }
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(holds(faces[size_t(i)].corners, i % 8)) << i;
}

}  // namespace
