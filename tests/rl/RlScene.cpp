/*
 * Builds a small retained scene, draws it and reads the picture back, so that tests can check
 * single pixels. The constructor makes the device, the scene, a camera frame inside it and the
 * viewport; the Add methods then hang meshes and lights under the scene or the camera. Render
 * fills the pixels that Save writes out, so it has to come first. RlImage supplies hand-made
 * images, written pixel by pixel.
 */
#include "RlScene.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "PalixPng.h"

RlScene::RlScene(int w, int h) : width(w), height(h) {
  device = rl_create_window_device(nullptr, 0, width, height);
  scene = rl_create_frame(0);
  camera = rl_create_frame(scene);
  viewport = rl_create_viewport(device, camera, 0, 0, width, height);
  rl_viewport_set_back(viewport, 100);
  // Front and field work as a pair: 0.25 to each side at distance 0.5 gives 0.25 / 0.5 * 5 = 2.5
  // to each side at distance 5.
  rl_viewport_set_front(viewport, 0.5f);
  rl_viewport_set_field(viewport, 0.25f);  // at distance 5 the view is 5 units across
  rl_frame_add_scale(scene, RL_COMBINE_REPLACE, 1, 1, -1);
  rl_frame_set_scene_background(scene, 0xFF000000u | kBackground);
  PlaceCamera(5);
}

RlScene::~RlScene() {
  rl_object_destroy(viewport);
  rl_object_destroy(scene);
  rl_object_destroy(device);
}

// The scale replaces the old transform, so repeated calls don't add up. The move is combined
// before the mirror, which turns -z into +z: PlaceCamera(5) puts the camera at z = 5, looking
// towards the origin.
void RlScene::PlaceCamera(float z) {
  // As the viewer places its cameras: mirror back, then move to the point.
  rl_frame_add_scale(camera, RL_COMBINE_REPLACE, 1, 1, -1);
  rl_frame_add_translation(camera, RL_COMBINE_BEFORE, 0, 0, -z);
}

// A failed ASSERT returns from this method only; the calling test runs on, with pixels left from
// before or zeroed.
void RlScene::Render() {
  ASSERT_NE(device, 0);
  ASSERT_EQ(rl_frame_move(scene), 0);
  ASSERT_EQ(rl_viewport_clear(viewport), 0);
  ASSERT_EQ(rl_viewport_render(viewport, scene), 0);
  pixels.assign(size_t(width) * height, 0);
  ASSERT_EQ(rl_test_device_read_pixels(device, pixels.data()), 0);
}

void RlScene::Save(const std::string& name) const {
  const char* dir = std::getenv("PALIX_TEST_OUT");
  std::string path = std::string(dir ? dir : PALIX_SCREENSHOT_DIR) + "/" + name + ".png";
  std::string error;
  WritePng(path, width, height, pixels.data(), width * 4, error);
}

RLMesh RlScene::AddQuad(const RLVector corners[4], RLColor color, RLFrame* frame_out) {
  RLFrame frame = rl_create_frame(scene);
  RLMesh mesh = QuadMesh(corners, color);
  rl_frame_add_visual(frame, mesh);
  if (frame_out) *frame_out = frame;
  return mesh;
}

RLMesh RlScene::QuadMesh(const RLVector corners[4], RLColor color) {
  RLMesh mesh = rl_create_mesh();
  RLVector normal{0, 0, 1};
  // One face: its corner count 4, then pairs of point and normal index, all sharing normal 0, and
  // a closing 0.
  const uint32_t faces[] = {4, 0, 0, 1, 0, 2, 0, 3, 0, 0};
  int count = 0;
  RLFace* made = nullptr;
  rl_mesh_add_faces(mesh, 4, corners, 1, &normal, faces, &count, &made);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], color);
  rl_free(made);
  rl_mesh_set_int_option_a(mesh, 1);  // unlit: the colour as given
  return mesh;
}

// Each square ends 1.8 + 0.3 = 2.1 from the middle, inside the 2.5 visible at distance 5.
void RlScene::AddCornerSquares(RLFrame frames[2]) {
  const RLVector quad[4] = {{-0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.3f, -0.3f, 0}, {-0.3f, -0.3f, 0}};
  AddQuad(quad, 0xFF00FF00u, &frames[0]);
  AddQuad(quad, 0xFFFF0000u, &frames[1]);
  rl_frame_add_translation(frames[0], RL_COMBINE_AFTER, -1.8f, -1.8f, 0);
  rl_frame_add_translation(frames[1], RL_COMBINE_AFTER, 1.8f, 1.8f, 0);
}

void RlScene::AddCameraLights(float directional, float ambient) {
  // A child of the camera, so the lights follow wherever it is placed.
  RLFrame lights = rl_create_frame(camera);
  if (directional > 0)
    rl_frame_add_light(lights, rl_create_light(RL_LIGHT_DIRECTIONAL, directional, directional, directional));
  if (ambient > 0) rl_frame_add_light(lights, rl_create_light(RL_LIGHT_AMBIENT, ambient, ambient, ambient));
}

void RlScene::AddPointLight(RLVector at, float r, float g, float b) {
  RLFrame point = rl_create_frame(scene);
  rl_frame_add_translation(point, RL_COMBINE_REPLACE, at.x, at.y, at.z);
  rl_frame_add_light(point, rl_create_light(RL_LIGHT_POINT, r, g, b));
}

// Scene and camera stay, so what was added is kept; the new viewport needs its ranges set again.
void RlScene::UseWindow(HWND window) {
  rl_object_destroy(viewport);
  rl_object_destroy(device);
  device = rl_create_window_device(window, 0, width, height);
  viewport = rl_create_viewport(device, camera, 0, 0, width, height);
  rl_viewport_set_back(viewport, 100);
  rl_viewport_set_front(viewport, 0.5f);
  rl_viewport_set_field(viewport, 0.25f);
}

// Counts a pixel once however many channels differ, and ignores alpha. With slack 2, 10 against 12
// passes and 13 counts.
int DifferingBeyond(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int slack) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int c = 0; c < 24; c += 8)
      if (std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF)) > slack) {
        ++n;
        break;
      }
  return n;
}

void LookFromBehind(RlScene& s, float z) {
  rl_frame_add_scale(s.camera, RL_COMBINE_REPLACE, -1, 1, 1);
  rl_frame_add_translation(s.camera, RL_COMBINE_AFTER, 0, 0, -z);
}

RlImage::RlImage(int width, int height, bool alpha) {
  int bpp = alpha ? 4 : 3;
  record.width = width;
  record.height = height;
  record.aspectx = 1;
  record.aspecty = 1;
  record.depth = bpp * 8;
  record.rgb = 1;
  // Rows are padded to four bytes: 5 pixels of 3 bytes take 16, not 15.
  record.bytes_per_line = (width * bpp + 3) & ~3;
  bytes.assign(size_t(record.bytes_per_line) * height, 0);
  // The record points into bytes, which must not be resized from here on.
  record.buffer1 = bytes.data();
  record.red_mask = 0xFF0000;
  record.green_mask = 0xFF00;
  record.blue_mask = 0xFF;
  record.alpha_mask = alpha ? 0xFF000000u : 0;
}

// Bytes go blue, green, red, as the masks expect; x and y must lie inside the image.
void RlImage::Set(int x, int y, uint32_t argb) {
  uint8_t* p = bytes.data() + size_t(y) * record.bytes_per_line + x * (record.depth / 8);
  p[0] = argb & 0xFF;
  p[1] = (argb >> 8) & 0xFF;
  p[2] = (argb >> 16) & 0xFF;
  if (record.depth == 32) p[3] = argb >> 24;
}
