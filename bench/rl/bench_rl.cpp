// The engine kit under load: 100,000 lit, Gouraud-shaded triangles in 500
// meshes at 640 x 480. Reports the time of a frame (frame move, clear,
// render, read-back and update) and of a pick, against their targets.
// RL_BENCH_PARTS=1 also splits a frame into clear, render and update;
// RL_BENCH_ONE=1 draws the same triangles merged into one mesh (the cost of
// 500 draws against one); RL_BENCH_PNG=path writes the last frame.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "PalixPng.h"
#include "rl.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMeshes = 500;
constexpr int kRings = 10, kSegments = 10;  // 200 triangles a sphere
constexpr int kFrames = 60;
constexpr int kPicks = 2000;
constexpr double kFrameTarget = 15.0, kPickTarget = 1.0;  // milliseconds

// A sphere of radius r as triangles, clockwise seen from outside.
RLMesh MakeSphere(float r, RLColor color, RLMaterial material) {
  std::vector<RLVector> v, n;
  for (int i = 0; i <= kRings; ++i) {
    double t = M_PI * i / kRings;
    for (int j = 0; j <= kSegments; ++j) {
      double p = 2 * M_PI * j / kSegments;
      RLVector u{float(std::sin(t) * std::cos(p)), float(std::cos(t)), float(std::sin(t) * std::sin(p))};
      n.push_back(u);
      v.push_back({u.x * r, u.y * r, u.z * r});
    }
  }
  std::vector<uint32_t> faces;
  auto corner = [&](int i, int j) {
    uint32_t k = uint32_t(i * (kSegments + 1) + j);
    faces.push_back(k);
    faces.push_back(k);
  };
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSegments; ++j) {
      faces.push_back(3);
      corner(i, j);
      corner(i, j + 1);
      corner(i + 1, j + 1);
      faces.push_back(3);
      corner(i, j);
      corner(i + 1, j + 1);
      corner(i + 1, j);
    }
  faces.push_back(0);
  RLMesh mesh = rl_create_mesh();
  int count = 0;
  RLFace* made = nullptr;
  rl_mesh_add_faces(mesh, int(v.size()), v.data(), int(n.size()), n.data(), faces.data(), &count, &made);
  for (int i = 0; i < count; ++i) rl_face_set_color(made[i], color);
  rl_free(made);
  if (material) rl_mesh_set_material(mesh, material);
  return mesh;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the calling thread: on a busy machine it shows what the frame
// costs without the waiting.
double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main() {
  // The picture goes to a window through GDI, as the viewer's does.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BenchRl";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "BenchRl", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, nullptr, nullptr);
  RLDevice device = rl_create_window_device(window, 0, kWidth, kHeight);
  if (!device) return 1;
  RLFrame scene = rl_create_frame(0);
  RLFrame camera = rl_create_frame(scene);
  RLViewport viewport = rl_create_viewport(device, camera, 0, 0, kWidth, kHeight);
  rl_viewport_set_back(viewport, 5000);
  rl_viewport_set_front(viewport, 0.1f);
  rl_viewport_set_field(viewport, 0.05f);
  rl_frame_add_scale(scene, RL_COMBINE_REPLACE, 1, 1, -1);
  rl_frame_set_scene_background(scene, 0xFF203040u);
  // The headlight as the viewer makes it: three directional lights and an
  // ambient one on a child of the camera.
  RLFrame headlight = rl_create_frame(camera);
  for (int type : {RL_LIGHT_DIRECTIONAL, RL_LIGHT_DIRECTIONAL, RL_LIGHT_DIRECTIONAL, RL_LIGHT_AMBIENT})
    rl_frame_add_light(headlight, rl_create_light(type, 0.3f, 0.3f, 0.3f));
  RLMaterial shiny = rl_create_material(0.8f, 20);
  // 25 x 20 spheres filling the view.
  int made = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 25 && made < kMeshes; ++x, ++made) {
      RLFrame f = rl_create_frame(scene);
      rl_frame_add_translation(f, RL_COMBINE_REPLACE, (x - 12) * 1.0f, (y - 9.5f) * 1.0f, 0);
      RLColor c = rl_create_color_rgba(0.3f + 0.03f * x, 0.2f + 0.04f * y, 0.6f, 1);
      rl_frame_add_visual(f, MakeSphere(0.45f, c, made % 2 ? shiny : 0));
    }
  if (getenv("RL_BENCH_ONE")) {
    RLMesh all = rl_create_mesh_from_frame(scene);
    RLFrame big = rl_create_frame(0);
    rl_frame_add_scale(big, RL_COMBINE_REPLACE, 1, 1, -1);
    RLFrame holder = rl_create_frame(big);
    rl_frame_add_visual(holder, all);
    rl_frame_add_child(big, camera);
    scene = big;
  }
  auto place = [&](float dx) {
    rl_frame_add_scale(camera, RL_COMBINE_REPLACE, 1, 1, -1);
    rl_frame_add_translation(camera, RL_COMBINE_BEFORE, dx, 0, -30);
  };
  auto frame = [&] {
    rl_frame_move(scene);
    rl_viewport_clear(viewport);
    rl_viewport_render(viewport, scene);
    rl_device_update(device);
  };
  place(0);
  for (int i = 0; i < 5; ++i) frame();  // uploads and warm-up
  auto start = std::chrono::steady_clock::now();
  double cpu_start = ThreadCpuMs();
  for (int i = 0; i < kFrames; ++i) {
    place(0.01f * i);  // the picture changes every frame
    frame();
  }
  double frame_ms = Ms(std::chrono::steady_clock::now() - start) / kFrames;
  double frame_cpu_ms = (ThreadCpuMs() - cpu_start) / kFrames;
  if (getenv("RL_BENCH_PARTS")) {
    double t[4] = {};
    for (int i = 0; i < 20; ++i) {
      place(0.01f * i);
      auto a = std::chrono::steady_clock::now();
      rl_frame_move(scene);
      rl_viewport_clear(viewport);
      auto b = std::chrono::steady_clock::now();
      rl_viewport_render(viewport, scene);
      auto c = std::chrono::steady_clock::now();
      rl_device_update(device);
      auto d = std::chrono::steady_clock::now();
      t[0] += Ms(b - a); t[1] += Ms(c - b); t[2] += Ms(d - c);
    }
    std::printf("clear %.2f render %.2f update %.2f\n", t[0] / 20, t[1] / 20, t[2] / 20);
  }

  // RL_BENCH_PNG=path keeps the last frame, as the window shows it.
  if (const char* png = getenv("RL_BENCH_PNG")) {
    std::vector<DWORD> shown(size_t(kWidth) * kHeight);
    PalixReadWindowPixels(window, 0, 0, kWidth, kHeight, shown.data());
    std::string error;
    if (!WritePng(png, kWidth, kHeight, shown.data(), kWidth * 4, error)) std::fprintf(stderr, "%s\n", error.c_str());
  }

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> px(0, kWidth - 1), py(0, kHeight - 1);
  int hits = 0;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPicks; ++i) {
    RLVisual visual;
    RLFrame picked;
    if (rl_viewport_pick_visual(viewport, px(rng), py(rng), &visual, &picked) == 0) ++hits;
  }
  double pick_ms = Ms(std::chrono::steady_clock::now() - start) / kPicks;

  std::printf("scene: %d meshes, %d triangles, %dx%d\n", made, made * kRings * kSegments * 2, kWidth, kHeight);
  std::printf("frame: %.2f ms (target < %.0f ms, %.2f of target); the rendering thread's CPU time %.2f ms\n",
              frame_ms, kFrameTarget, frame_ms / kFrameTarget, frame_cpu_ms);
  std::printf("pick:  %.4f ms (target < %.0f ms, %.2f of target; %d of %d picks hit)\n", pick_ms, kPickTarget,
              pick_ms / kPickTarget, hits, kPicks);
  rl_object_destroy(viewport);
  rl_object_destroy(scene);
  rl_object_destroy(device);
  DestroyWindow(window);
  return 0;
}
