// Pictures of small scenes, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RlScene.h"

namespace {

constexpr RLColor kRed = 0xFFFF0000u;

// The viewer's cube: corners by sign pattern, faces clockwise seen from
// outside; face 0 looks to +z (towards the camera), face 1 away from it.
RLMesh MakeCube(float h, RLColor front, RLColor others) {
  RLMesh mesh = rl_create_mesh();
  const RLVector v[8] = {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h},
                         {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}};
  const RLVector n[6] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const uint32_t faces[] = {4, 0, 0, 1, 0, 5, 0, 4, 0,  //
                            4, 2, 1, 3, 1, 7, 1, 6, 1,  //
                            4, 3, 2, 0, 2, 4, 2, 7, 2,  //
                            4, 1, 3, 2, 3, 6, 3, 5, 3,  //
                            4, 3, 4, 2, 4, 1, 4, 0, 4,  //
                            4, 4, 5, 5, 5, 6, 5, 7, 5,  //
                            0};
  int count = 0;
  RLFace* made = nullptr;
  EXPECT_EQ(rl_mesh_add_faces(mesh, 8, v, 6, n, faces, &count, &made), 0);
  EXPECT_EQ(count, 6);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], i == 0 ? front : others);
  rl_free(made);
  return mesh;
}

TEST(RlRender, RedCubeFillsTheCentre) {
  RlScene s;
  RLFrame frame = rl_create_frame(s.scene);
  // Seen from outside the near face is red; were the faces turned the wrong
  // way round, the inside of the far face would show green.
  RLMesh cube = MakeCube(1, kRed, 0xFF00FF00u);
  rl_mesh_set_int_option_a(cube, 1);
  rl_frame_add_visual(frame, cube);
  s.Render();
  s.Save("rl_red_cube");
  EXPECT_EQ(s.Pixel(32, 32), 0xFF0000u);
  EXPECT_EQ(s.Pixel(1, 1), kBackground);
}

// A quad facing the camera is drawn; the same quad turned away is culled.
TEST(RlRender, BackFaceIsCulled) {
  const RLVector front[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  const RLVector back[4] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
  struct Row {
    const RLVector* quad;
    uint32_t expected;
  } rows[] = {{front, 0xFF0000u}, {back, kBackground}};
  for (const Row& row : rows) {
    RlScene s;
    s.AddQuad(row.quad, kRed);
    s.Render();
    EXPECT_EQ(s.Pixel(32, 32), row.expected) << (row.quad == front ? "front" : "back");
  }
}

// The cube lit by a directional light along the view: the face towards the
// camera takes the light's full share; unlit it keeps its own colour.
TEST(RlRender, LitAndUnlitFaces) {
  struct Row {
    int unlit;
    RLValue light;
    RLValue ambient;
    RLValue highlight;  // a material's highlight intensity, power 0
    uint32_t expected;  // of a 0.5-gray face
  } rows[] = {
      {1, 0.5f, 0.0f, 0, 0x808080u},
      {0, 0.5f, 0.0f, 0, 0x404040u},
      {0, 1.0f, 0.0f, 0, 0x808080u},
      {0, 0.0f, 0.25f, 0, 0x202020u},
      {0, 0.5f, 0.25f, 0, 0x606060u},
      {0, 1.0f, 1.0f, 0, 0xFFFFFFu},    // contributions add and are clamped
      {0, 0.5f, 0.0f, 0.25f, 0x606060u},  // power 0: the whole highlight, 0.5 x 0.25
  };
  for (const Row& row : rows) {
    RlScene s;
    RLFrame frame = rl_create_frame(s.scene);
    RLColor gray = rl_create_color_rgba(0.5f, 0.5f, 0.5f, 1);
    RLMesh cube = MakeCube(1, gray, gray);
    rl_mesh_set_int_option_a(cube, row.unlit);
    if (row.highlight > 0) rl_mesh_set_material(cube, rl_create_material(row.highlight, 0));
    rl_frame_add_visual(frame, cube);
    RLFrame lights = rl_create_frame(s.camera);
    rl_frame_add_light(lights, rl_create_light(RL_LIGHT_DIRECTIONAL, row.light, row.light, row.light));
    rl_frame_add_light(lights, rl_create_light(RL_LIGHT_AMBIENT, row.ambient, row.ambient, row.ambient));
    s.Render();
    uint32_t p = s.Pixel(32, 32);
    // Allow one step of rounding in the light arithmetic.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((p >> shift) & 0xFF), int((row.expected >> shift) & 0xFF), 1)
          << "unlit " << row.unlit << " light " << row.light << " ambient " << row.ambient;
  }
}

// A face whose normals point away from the viewer is lit from its front all
// the same.
TEST(RlRender, InvertedNormalsAreLitTowardsTheViewer) {
  RlScene s;
  RLFrame frame = rl_create_frame(s.scene);
  RLMesh mesh = rl_create_mesh();
  const RLVector v[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
  const RLVector n{0, 0, -1};
  const uint32_t faces[] = {4, 0, 0, 1, 0, 2, 0, 3, 0, 0};
  rl_mesh_add_faces(mesh, 4, v, 1, &n, faces, nullptr, nullptr);
  rl_frame_add_visual(frame, mesh);
  rl_frame_add_light(rl_create_frame(s.camera), rl_create_light(RL_LIGHT_DIRECTIONAL, 1, 1, 1));
  s.Render();
  EXPECT_EQ(s.Pixel(32, 32), 0xFFFFFFu);
}

// A 2x2 checker repeated twice along each side of the quad: texture
// coordinates outside 0..1 repeat.
TEST(RlRender, TexturedQuadRepeats) {
  RlScene s;
  RlImage image(2, 2, false);
  image.Set(0, 0, 0xFF0000);
  image.Set(1, 0, 0x00FF00);
  image.Set(0, 1, 0x0000FF);
  image.Set(1, 1, 0xFFFFFF);
  RLTexture texture = rl_create_texture(&image.record);
  ASSERT_NE(texture, 0);
  // The quad covers the whole view: at distance 5 the view is 5 wide.
  const RLVector quad[4] = {{-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {2.5f, -2.5f, 0}, {-2.5f, -2.5f, 0}};
  RLMesh mesh = s.AddQuad(quad, 0xFFFFFFFFu);
  // Top left of the picture is texture (0, 0); the quad spans 0..2 in u and v.
  const float uv[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int i = 0; i < 4; ++i) rl_mesh_set_texture_coordinates(mesh, i, uv[i][0], uv[i][1]);
  ASSERT_EQ(rl_mesh_set_texture(mesh, texture), 0);
  s.Render();
  s.Save("rl_texture_repeat");
  // Each texel covers 16x16 pixels; the checker comes twice.
  struct Row {
    int x, y;
    uint32_t expected;
  } rows[] = {{8, 8, 0xFF0000},   {24, 8, 0x00FF00},  {8, 24, 0x0000FF},  {24, 24, 0xFFFFFF},
              {40, 8, 0xFF0000},  {56, 8, 0x00FF00},  {40, 40, 0xFF0000}, {56, 56, 0xFFFFFF},
              {8, 56, 0x0000FF}, {56, 24, 0xFFFFFF}};
  for (const Row& row : rows) EXPECT_EQ(s.Pixel(row.x, row.y), row.expected) << row.x << "," << row.y;
}

// Textures of any side up to 4096 are made; a mesh takes only powers of two.
TEST(RlRender, TextureSidesMustBePowersOfTwo) {
  struct Row {
    int width, height;
    bool made;
    RLError on_mesh;
  } rows[] = {{3, 4, true, RLERR_BAD_VALUE}, {4, 6, true, RLERR_BAD_VALUE}, {1, 1, true, RLERR_NONE},
              {4096, 2, true, RLERR_NONE},    {8192, 2, false, 0},           {2, 4097, false, 0}};
  for (const Row& row : rows) {
    RlImage image(row.width, row.height, false);
    RLTexture texture = rl_create_texture(&image.record);
    EXPECT_EQ(texture != 0, row.made) << row.width << "x" << row.height;
    if (!texture) continue;
    RLMesh mesh = rl_create_mesh();
    EXPECT_EQ(rl_mesh_set_texture(mesh, texture), row.on_mesh) << row.width << "x" << row.height;
    rl_object_destroy(mesh);
    rl_object_destroy(texture);
  }
  RlImage image(4, 4, false);
  image.record.rgb = 0;  // palette images are not taken
  EXPECT_EQ(rl_create_texture(&image.record), 0);
  image.record.rgb = 1;
  image.record.depth = 16;
  EXPECT_EQ(rl_create_texture(&image.record), 0);
}

TEST(RlRender, TexelWithAlphaZeroIsLeftOut) {
  RlScene s;
  RlImage image(2, 2, true);
  image.Set(0, 0, 0xFFFF0000);
  image.Set(1, 0, 0x00FF0000);  // transparent
  image.Set(0, 1, 0xFFFF0000);
  image.Set(1, 1, 0xFFFF0000);
  RLTexture texture = rl_create_texture(&image.record);
  const RLVector quad[4] = {{-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {2.5f, -2.5f, 0}, {-2.5f, -2.5f, 0}};
  RLMesh mesh = s.AddQuad(quad, 0xFFFFFFFFu);
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) rl_mesh_set_texture_coordinates(mesh, i, uv[i][0], uv[i][1]);
  rl_mesh_set_texture(mesh, texture);
  s.Render();
  EXPECT_EQ(s.Pixel(16, 16), 0xFF0000u);
  EXPECT_EQ(s.Pixel(48, 16), kBackground);
  EXPECT_EQ(s.Pixel(48, 48), 0xFF0000u);
}

// A triangle (a, b, a) is a line from a to b, one pixel wide.
TEST(RlRender, DegenerateTriangleIsALine) {
  RlScene s;
  RLFrame frame = rl_create_frame(s.scene);
  RLMesh mesh = rl_create_mesh();
  rl_mesh_add_vertex(mesh, -2, 0.04f, 0);
  rl_mesh_add_vertex(mesh, 2, 0.04f, 0);
  rl_mesh_add_normal(mesh, 0, 0, -1);
  RLFace face = rl_mesh_create_face(mesh);
  ASSERT_NE(face, 0);
  rl_face_add_vertex_and_normal(face, 0, 0);
  rl_face_add_vertex_and_normal(face, 1, 0);
  rl_face_add_vertex_and_normal(face, 0, 0);
  rl_face_set_color(face, 0xFFFFFF00u);
  rl_mesh_set_int_option_a(mesh, 1);
  rl_frame_add_visual(frame, mesh);
  s.Render();
  s.Save("rl_line");
  // y = 0.04 at distance 5 with 12.8 pixels per unit: row 31.
  int lit = 0;
  for (int y = 28; y < 36; ++y)
    if (s.Pixel(32, y) == 0xFFFF00u) ++lit;
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(s.Pixel(10, 31), 0xFFFF00u);
  EXPECT_EQ(s.Pixel(54, 31), 0xFFFF00u);
}

// A 2x2 texture on a frame is a decal: with scale 0 and origin (1, 1) its
// texel (1, 1) lands on the pixel of the frame's projected origin.
TEST(RlRender, DecalSitsAtTheProjectedPoint) {
  RlScene s;
  RlImage image(2, 2, false);
  image.Set(0, 0, 0xFF0000);
  image.Set(1, 0, 0x00FF00);
  image.Set(0, 1, 0x0000FF);
  image.Set(1, 1, 0xFFFFFF);
  RLTexture texture = rl_create_texture(&image.record);
  RLFrame frame = rl_create_frame(s.scene);
  rl_frame_add_translation(frame, RL_COMBINE_BEFORE, 0.7f, -0.3f, 1);
  ASSERT_EQ(rl_frame_add_visual(frame, texture), 0);
  rl_texture_set_decal_scale(texture, 0);
  rl_texture_set_decal_origin(texture, 1, 1);
  s.Render();
  RLVector origin{};
  rl_frame_transform(frame, &origin, &origin);
  RLVector4d p;
  ASSERT_EQ(rl_viewport_transform(s.viewport, &p, &origin), 0);
  int px = int(std::floor(p.x / p.w)), py = int(std::floor(p.y / p.w));
  EXPECT_EQ(s.Pixel(px - 1, py - 1), 0xFF0000u);
  EXPECT_EQ(s.Pixel(px, py - 1), 0x00FF00u);
  EXPECT_EQ(s.Pixel(px - 1, py), 0x0000FFu);
  EXPECT_EQ(s.Pixel(px, py), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(px + 1, py), kBackground);
  EXPECT_EQ(s.Pixel(px - 2, py), kBackground);
  EXPECT_EQ(s.Pixel(px, py + 1), kBackground);
  EXPECT_EQ(s.Pixel(px, py - 2), kBackground);
  // The decal is picked there.
  RLVisual visual = 0;
  RLFrame picked = 0;
  EXPECT_EQ(rl_viewport_pick_visual(s.viewport, px, py, &visual, &picked), 0);
  EXPECT_EQ(visual, texture);
  EXPECT_EQ(picked, frame);
}

// Orthographic: the size on screen does not depend on the distance; the
// field is half the larger side.
TEST(RlRender, OrthographicView) {
  for (float z : {0.0f, -20.0f}) {
    RlScene s;
    rl_viewport_set_projection(s.viewport, RL_PROJECT_ORTHOGRAPHIC);
    rl_viewport_set_field(s.viewport, 2);
    const RLVector quad[4] = {{-1, 1, z}, {1, 1, z}, {1, -1, z}, {-1, -1, z}};
    s.AddQuad(quad, kRed);
    s.Render();
    // Two units of a four-unit view: pixels 16 to 47.
    EXPECT_EQ(s.Pixel(16, 32), 0xFF0000u) << z;
    EXPECT_EQ(s.Pixel(47, 32), 0xFF0000u) << z;
    EXPECT_EQ(s.Pixel(15, 32), kBackground) << z;
    EXPECT_EQ(s.Pixel(48, 32), kBackground) << z;
    EXPECT_EQ(s.Pixel(32, 15), kBackground) << z;
    EXPECT_EQ(s.Pixel(32, 16), 0xFF0000u) << z;
  }
}

// A floor running from behind the camera to far in front of it is cut at the
// front plane: what lies in front shows, nothing wraps round from behind.
TEST(RlRender, FrontPlaneClips) {
  RlScene s;
  const RLVector floor[4] = {{-3, -1, -40}, {3, -1, -40}, {3, -1, 10}, {-3, -1, 10}};
  s.AddQuad(floor, kRed);
  // And a quad wholly between the camera and the front plane.
  const RLVector near[4] = {{-1, 1, 4.8f}, {1, 1, 4.8f}, {1, -1, 4.8f}, {-1, -1, 4.8f}};
  s.AddQuad(near, 0xFF00FF00u);
  s.Render();
  s.Save("rl_front_clip");
  EXPECT_EQ(s.Pixel(32, 63), 0xFF0000u);  // the floor below
  EXPECT_EQ(s.Pixel(32, 20), kBackground);  // the sky above: no floor wrapped over
  EXPECT_EQ(s.Pixel(32, 32), kBackground);  // the near quad is clipped away
}

TEST(RlRender, TransparentFacesBlendOverOpaqueOnes) {
  RlScene s;
  const RLVector back[4] = {{-2, 2, 0}, {2, 2, 0}, {2, -2, 0}, {-2, -2, 0}};
  const RLVector front[4] = {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
  // Added first, drawn last.
  s.AddQuad(front, rl_create_color_rgba(0, 0, 1, 0.5f));
  s.AddQuad(back, kRed);
  s.Render();
  uint32_t p = s.Pixel(32, 32);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 2);
  EXPECT_EQ(int((p >> 8) & 0xFF), 0);
  EXPECT_NEAR(int(p & 0xFF), 128, 2);
}

}  // namespace

namespace {

// A sphere of per-vertex normals under a light along the view, with a
// highlight: Gouraud shading falls off smoothly from the centre to the rim.
TEST(RlRender, GouraudSphereIsBrightestAtTheCentre) {
  RlScene s;
  constexpr int kRings = 16, kSegments = 24;
  std::vector<RLVector> v, n;
  for (int i = 0; i <= kRings; ++i)
    for (int j = 0; j <= kSegments; ++j) {
      double t = M_PI * i / kRings, p = 2 * M_PI * j / kSegments;
      RLVector u{float(std::sin(t) * std::cos(p)), float(std::cos(t)), float(std::sin(t) * std::sin(p))};
      n.push_back(u);
      v.push_back({u.x * 2, u.y * 2, u.z * 2});
    }
  std::vector<uint32_t> faces;
  auto corner = [&](int i, int j) {
    faces.push_back(uint32_t(i * (kSegments + 1) + j));
    faces.push_back(uint32_t(i * (kSegments + 1) + j));
  };
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSegments; ++j) {
      faces.push_back(4);
      corner(i, j);
      corner(i, j + 1);
      corner(i + 1, j + 1);
      corner(i + 1, j);
    }
  faces.push_back(0);
  RLMesh mesh = rl_create_mesh();
  ASSERT_EQ(rl_mesh_add_faces(mesh, int(v.size()), v.data(), int(n.size()), n.data(), faces.data(), nullptr,
                              nullptr),
            0);
  rl_mesh_set_material(mesh, rl_create_material(0.5f, 8));
  RLFrame frame = rl_create_frame(s.scene);
  rl_frame_add_visual(frame, mesh);
  RLFrame lights = rl_create_frame(s.camera);
  rl_frame_add_light(lights, rl_create_light(RL_LIGHT_DIRECTIONAL, 0.8f, 0.6f, 0.4f));
  rl_frame_add_light(lights, rl_create_light(RL_LIGHT_AMBIENT, 0.1f, 0.1f, 0.1f));
  s.Render();
  s.Save("rl_gouraud_sphere");
  auto red = [&](int x) { return int((s.Pixel(x, 32) >> 16) & 0xFF); };
  EXPECT_EQ(red(32), 255);  // 0.8 diffuse + 0.4 highlight, clamped
  for (int x = 36; x < 56; x += 4) EXPECT_GE(red(x), red(x + 4)) << x;
  EXPECT_LT(red(57), 128);
  EXPECT_EQ(s.Pixel(62, 32), kBackground);
}

}  // namespace

namespace {

// A white wall of n x n quads from -h to h at z = 0, fine enough for
// lighting computed at its vertices to show a spot's cone.
RLMesh MakeWall(RLFrame frame, float h, int n) {
  RLMesh mesh = rl_create_mesh();
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) rl_mesh_add_vertex(mesh, -h + 2 * h * j / n, h - 2 * h * i / n, 0);
  rl_mesh_add_normal(mesh, 0, 0, 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      RLFace face = rl_mesh_create_face(mesh);
      for (int k : {i * (n + 1) + j, i * (n + 1) + j + 1, (i + 1) * (n + 1) + j + 1, (i + 1) * (n + 1) + j})
        rl_face_add_vertex_and_normal(face, k, 0);
    }
  rl_frame_add_visual(frame, mesh);
  return mesh;
}

// Point and spot lights at the camera shining on a white wall 5 units away:
// a point light lights it all, a spot fully inside its umbra, fading to
// nothing at its penumbra; no attenuation with distance.
TEST(RlRender, PointAndSpotLights) {
  struct Row {
    int type;
    int x;       // pixel on row 32
    int lo, hi;  // the red channel's range there
  } rows[] = {
      {RL_LIGHT_POINT, 32, 254, 255},  {RL_LIGHT_POINT, 60, 200, 240},  // cos(atan(2.2 / 5)) = 0.92
      {RL_LIGHT_SPOT, 32, 254, 255},   {RL_LIGHT_SPOT, 36, 250, 255},   // inside the umbra
      {RL_LIGHT_SPOT, 45, 90, 170},    {RL_LIGHT_SPOT, 60, 0, 0},       // half-way; outside
  };
  for (const Row& row : rows) {
    RlScene s;
    MakeWall(rl_create_frame(s.scene), 3, 60);
    RLLight light = rl_create_light(row.type, 1, 1, 1);
    rl_light_set_umbra(light, 0.1f);
    rl_light_set_penumbra(light, 0.3f);
    rl_frame_add_light(rl_create_frame(s.camera), light);
    s.Render();
    int red = int((s.Pixel(row.x, 32) >> 16) & 0xFF);
    EXPECT_GE(red, row.lo) << "type " << row.type << " x " << row.x;
    EXPECT_LE(red, row.hi) << "type " << row.type << " x " << row.x;
  }
}

}  // namespace

namespace {

// With the bool option on, faces take their vertices' colours (blended
// across the face); off, the face colour.
TEST(RlRender, VertexColoursFollowTheBoolOption) {
  for (int per_vertex : {1, 0}) {
    RlScene s;
    const RLVector quad[4] = {{-2, 2, 0}, {2, 2, 0}, {2, -2, 0}, {-2, -2, 0}};
    RLMesh mesh = s.AddQuad(quad, 0xFF00FF00u);
    rl_mesh_set_vertex_color(mesh, 0, 0xFFFF0000u);
    rl_mesh_set_vertex_color(mesh, 3, 0xFFFF0000u);
    rl_mesh_set_vertex_color(mesh, 1, 0xFF0000FFu);
    rl_mesh_set_vertex_color(mesh, 2, 0xFF0000FFu);
    rl_mesh_set_bool_option(mesh, per_vertex);
    s.Render();
    // Near the edges the blend is nearly the vertex colour.
    uint32_t l = s.Pixel(7, 32), r = s.Pixel(56, 32);
    if (per_vertex) {
      EXPECT_GT((l >> 16) & 0xFF, 230u);
      EXPECT_EQ((l >> 8) & 0xFF, 0u);
      EXPECT_GT(r & 0xFF, 230u);
      uint32_t m = s.Pixel(32, 32);
      EXPECT_NEAR(int((m >> 16) & 0xFF), 128, 8);
      EXPECT_NEAR(int(m & 0xFF), 128, 8);
    } else {
      EXPECT_EQ(l, 0x00FF00u);
      EXPECT_EQ(r, 0x00FF00u);
    }
  }
}

}  // namespace
