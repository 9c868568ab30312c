// A small scene set up the way the viewer sets up its own: a root frame with
// the scale (1, 1, -1), so that worlds in right-handed coordinates with
// counter-clockwise front faces come out clockwise on screen, and a camera
// frame placed at a point of those coordinates looking down their -z axis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rl.h"
#include "rl_test.h"

struct RlScene {
  static constexpr int kSize = 64;

  explicit RlScene(int width = kSize, int height = kSize);
  ~RlScene();
  RlScene(const RlScene&) = delete;
  RlScene& operator=(const RlScene&) = delete;

  // Puts the camera at (0, 0, z) of the scene's coordinates, looking at -z.
  void PlaceCamera(float z);
  // Clears, renders and reads the device's picture back.
  void Render();
  uint32_t Pixel(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFFu; }
  // Writes the last picture as $PALIX_TEST_OUT/<name>.png (or under the
  // build folder's screenshots) so that it can be looked at.
  void Save(const std::string& name) const;

  // A mesh under a new child frame of the scene; corners clockwise seen from
  // the side the face looks to, as the viewer's shapes make them.
  RLMesh AddQuad(const RLVector corners[4], RLColor color, RLFrame* frame = nullptr);
  // Two small squares in opposite corners of the view (green bottom left,
  // red top right), each under a frame of its own.
  void AddCornerSquares(RLFrame frames[2]);

  // Lights that go with the camera, as the viewer's headlight does: a grey
  // directional light looking where the camera looks and a grey ambient
  // light, each of the strength given (none for 0).
  void AddCameraLights(float directional, float ambient);
  // A point light of colour (r, g, b) at `at` of the scene's coordinates.
  void AddPointLight(RLVector at, float r, float g, float b);

  // From now on the picture goes to `window`: the device becomes a window
  // device of the same size, with a viewport as the constructor makes one.
  void UseWindow(HWND window);
  // The same unlit quad's mesh, hung nowhere yet.
  static RLMesh QuadMesh(const RLVector corners[4], RLColor color);

  int width, height;
  RLDevice device = 0;
  RLFrame scene = 0, camera = 0;
  RLViewport viewport = 0;
  std::vector<uint32_t> pixels;
};

constexpr uint32_t kBackground = 0x204060;  // the scenes' background colour

// Merging is off (every mesh drawn on its own, rl_test_set_merging) while
// this lives, and on again however a test ends.
struct MergingOff {
  MergingOff() { rl_test_set_merging(0); }
  ~MergingOff() { rl_test_set_merging(1); }
};

// While it lives, GL keeps copies of the merged buffers of its own, as it
// does where it cannot draw from the engine's memory.
struct PinnedMemoryOff {
  PinnedMemoryOff() { rl_test_set_pinned_memory(0); }
  ~PinnedMemoryOff() { rl_test_set_pinned_memory(1); }
};

// Pixels that differ by more than `slack` in a channel.
int DifferingBeyond(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int slack = 2);

// The camera on the other side of the scene, at (0, 0, -z) of the scene's
// coordinates looking back at their origin (turned half round, not
// mirrored).
void LookFromBehind(RlScene& s, float z);

// A 24- or 32-bit engine image that owns its pixels.
struct RlImage {
  RlImage(int width, int height, bool alpha);
  void Set(int x, int y, uint32_t argb);
  RLImage record{};
  std::vector<uint8_t> bytes;
};
