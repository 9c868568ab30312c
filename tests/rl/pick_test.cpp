// Picking and the screen transforms.
#include <gtest/gtest.h>

#include <cmath>

#include "RlScene.h"

namespace {

struct PickScene : RlScene {
  PickScene() {
    // Two quads, the near one smaller: (-1..1) at z = 1 in front of (-2..2)
    // at z = -1, and each frame offset so that local and world differ.
    const RLVector near_quad[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    const RLVector far_quad[4] = {{-2, 2, 0}, {2, 2, 0}, {2, -2, 0}, {-2, -2, 0}};
    near_mesh = AddQuad(near_quad, 0xFFFF0000u, &near_frame);
    far_mesh = AddQuad(far_quad, 0xFF00FF00u, &far_frame);
    rl_frame_add_translation(near_frame, RL_COMBINE_AFTER, 0, 0, 1);
    rl_frame_add_translation(far_frame, RL_COMBINE_AFTER, 0, 0, -1);
  }
  RLFrame near_frame = 0, far_frame = 0;
  RLMesh near_mesh = 0, far_mesh = 0;
};

TEST(RlPick, NearestVisualAndItsFrame) {
  PickScene s;
  struct Row {
    int x, y;
    RLError expected;
    int which;  // 0 near, 1 far
  } rows[] = {
      {32, 32, RLERR_NONE, 0},      {20, 32, RLERR_NONE, 0},     {12, 32, RLERR_NONE, 1},
      {32, 50, RLERR_NONE, 1},      {1, 1, RLERR_NOT_FOUND, -1}, {63, 63, RLERR_NOT_FOUND, -1},
      {-1, 32, RLERR_NOT_FOUND, -1}, {64, 32, RLERR_NOT_FOUND, -1},
  };
  for (const Row& row : rows) {
    RLVisual visual = 123;
    RLFrame frame = 123;
    EXPECT_EQ(rl_viewport_pick_visual(s.viewport, row.x, row.y, &visual, &frame), row.expected)
        << row.x << "," << row.y;
    if (row.which < 0) {
      EXPECT_EQ(frame, 0);
      continue;
    }
    EXPECT_EQ(visual, row.which ? s.far_mesh : s.near_mesh) << row.x << "," << row.y;
    EXPECT_EQ(frame, row.which ? s.far_frame : s.near_frame) << row.x << "," << row.y;
  }
}

// The picked screen position leads back to the world point on the face.
TEST(RlPick, PickedPointLiesOnTheFace) {
  for (int projection : {RL_PROJECT_PERSPECTIVE, RL_PROJECT_ORTHOGRAPHIC}) {
    PickScene s;
    rl_viewport_set_projection(s.viewport, projection);
    for (int x : {12, 25, 32, 40, 50}) {
      RLFrame frame = 0;
      RLVector screen{};
      ASSERT_EQ(rl_viewport_pick(s.viewport, x, 30, &frame, &screen), 0) << x;
      EXPECT_FLOAT_EQ(screen.x, x + 0.5f);
      EXPECT_FLOAT_EQ(screen.y, 30.5f);
      RLVector4d h{screen.x, screen.y, screen.z, 1};
      RLVector world{};
      ASSERT_EQ(rl_viewport_inverse_transform(s.viewport, &world, &h), 0);
      RLVector local{};
      rl_frame_inverse_transform(frame, &local, &world);
      EXPECT_NEAR(local.z, 0, 1e-4) << "projection " << projection << " x " << x;
      // And the point projects back onto the pixel centre.
      RLVector4d back{};
      rl_viewport_transform(s.viewport, &back, &world);
      EXPECT_NEAR(back.x / back.w, x + 0.5, 1e-3);
      EXPECT_NEAR(back.y / back.w, 30.5, 1e-3);
    }
  }
}

// Picking over meshes drawn from merged buffers: a frame moved after it was
// drawn is hit where it is now, one that stayed where it was, and what is
// hit is what the picture shows there.
TEST(RlPick, FramesMovedAfterTheyWereDrawn) {
  PickScene s;
  s.Render();
  auto picked = [&](int x, int y) {
    RLVisual visual = 0;
    RLFrame frame = 0;
    return rl_viewport_pick_visual(s.viewport, x, y, &visual, &frame) == RLERR_NONE ? frame : 0;
  };
  EXPECT_EQ(picked(32, 32), s.near_frame);
  EXPECT_EQ(s.Pixel(32, 32), 0xFF0000u);
  // The near quad moves 1.5 units right: 24 pixels at its depth.
  rl_frame_add_translation(s.near_frame, RL_COMBINE_AFTER, 1.5f, 0, 0);
  s.Render();
  struct Row {
    int x, y;
    int which;  // 0 near, 1 far, -1 nothing
    uint32_t pixel;
  } rows[] = {{32, 32, 1, 0x00FF00u}, {56, 32, 0, 0xFF0000u}, {62, 32, 0, 0xFF0000u}, {14, 32, 1, 0x00FF00u},
              {2, 2, -1, kBackground}};
  for (const Row& row : rows) {
    RLFrame expected = row.which < 0 ? 0 : row.which ? s.far_frame : s.near_frame;
    EXPECT_EQ(picked(row.x, row.y), expected) << row.x << "," << row.y;
    EXPECT_EQ(s.Pixel(row.x, row.y), row.pixel) << row.x << "," << row.y;
  }
  // The far one moves out of the way; the near one stays.
  rl_frame_add_translation(s.far_frame, RL_COMBINE_AFTER, 0, 10, 0);
  s.Render();
  EXPECT_EQ(picked(14, 32), 0);
  EXPECT_EQ(s.Pixel(14, 32), kBackground);
  EXPECT_EQ(picked(56, 32), s.near_frame);
  EXPECT_EQ(s.Pixel(56, 32), 0xFF0000u);
}

// Faces turned away are not hit, as they are not drawn.
TEST(RlPick, BackFacesAreNotHit) {
  RlScene s;
  const RLVector back[4] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
  s.AddQuad(back, 0xFFFF0000u);
  RLFrame frame = 0;
  RLVisual visual = 0;
  EXPECT_EQ(rl_viewport_pick_visual(s.viewport, 32, 32, &visual, &frame), RLERR_NOT_FOUND);
}

// Things nearer than the front plane or beyond the back plane are not drawn
// and not picked.
TEST(RlPick, OnlyBetweenTheClipPlanes) {
  struct Row {
    float z;
    RLError expected;
  } rows[] = {{4.8f, RLERR_NOT_FOUND}, {4.0f, RLERR_NONE}, {-90.0f, RLERR_NONE}, {-100.0f, RLERR_NOT_FOUND}};
  for (const Row& row : rows) {
    RlScene s;
    const RLVector quad[4] = {{-50, 50, row.z}, {50, 50, row.z}, {50, -50, row.z}, {-50, -50, row.z}};
    s.AddQuad(quad, 0xFFFF0000u);
    RLFrame frame = 0;
    EXPECT_EQ(rl_viewport_pick(s.viewport, 32, 32, &frame, nullptr), row.expected) << row.z;
  }
}

TEST(RlTransform, ViewportRoundTrips) {
  for (int projection : {RL_PROJECT_PERSPECTIVE, RL_PROJECT_ORTHOGRAPHIC}) {
    RlScene s(80, 50);
    rl_viewport_set_projection(s.viewport, projection);
    rl_frame_add_translation(s.camera, RL_COMBINE_AFTER, 0.3f, -0.2f, 0.1f);
    const RLVector points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, -20}, {0.01f, -0.02f, 4}};
    for (const RLVector& p : points) {
      RLVector4d h{};
      ASSERT_EQ(rl_viewport_transform(s.viewport, &h, &p), 0);
      RLVector back{};
      ASSERT_EQ(rl_viewport_inverse_transform(s.viewport, &back, &h), 0);
      EXPECT_NEAR(back.x, p.x, 1e-4) << projection << " " << p.x << "," << p.y << "," << p.z;
      EXPECT_NEAR(back.y, p.y, 1e-4);
      EXPECT_NEAR(back.z, p.z, 1e-4);
    }
  }
}

// w is the camera-space depth; z / w is 0 on the front plane and 1 on the
// back plane; the view centre is the viewport centre.
TEST(RlTransform, ScreenCoordinates) {
  RlScene s;  // the camera at world (0, 0, -5), looking along +z
  struct Row {
    RLVector world;
    float sx, sy, zw, w;
  } rows[] = {
      {{0, 0, -4.5f}, 32, 32, 0, 0.5f},  // on the front plane
      {{0, 0, 95}, 32, 32, 1, 100},      // on the back plane
      {{2.5f, 0, 0}, 64, 32, -1, 5},     // right edge of the view at distance 5
      {{0, 2.5f, 0}, 32, 0, -1, 5},      // top edge
  };
  for (const Row& row : rows) {
    RLVector4d h{};
    rl_viewport_transform(s.viewport, &h, &row.world);
    EXPECT_NEAR(h.w, row.w, 1e-4);
    EXPECT_NEAR(h.x / h.w, row.sx, 1e-3);
    EXPECT_NEAR(h.y / h.w, row.sy, 1e-3);
    if (row.zw >= 0) {
      EXPECT_NEAR(h.z / h.w, row.zw, 1e-5);
    }
  }
}

}  // namespace
