// A navigation frame on a generated city (about 4,000 face sets, 3 MB of
// VRML; 36,000 give about 27 MB) at 640 x 480, against the floor of the same
// frame drawn with raw OpenGL, measured in the same run, frame for frame.
//
// The engine's frame is the render tick as the viewer runs it after a key
// step: the camera turns, then the render context's RenderFrame (frame move,
// clear, render, read-back and copy to the window).
//
// The floor draws what the engine drew in that frame, with nothing around
// it: the very triangles the engine holds after the world is built (every
// mesh under the scene frame, placed by its frame) sit in one vertex and one
// index buffer; of them it draws those of the meshes the engine's last
// render drew (the draw groups it found in the view), in the order it drew
// them (nearest group first, so that what lies behind fails the depth test
// before it is shaded, as there), with one program, in two draws: faces
// seen from one side with back faces culled, as the engine culls them, and
// a face followed by its reversed copy (a two-sided face) once, without
// culling. Its shader lights them as the engine does (per vertex, lit from
// the side that faces the viewer, the material's highlight on the front side
// only), with the lights of the frame fixed in its source. It clears, draws
// and reads the picture back, in a GL context of its own, with the camera
// and lights of the engine's frame just drawn; which meshes those were, and
// the ranges of the buffer they fill, are taken before its clock starts.
// So the ratio is what the engine's frame costs beyond drawing its
// triangles: walking the scene, culling, state, programs, the copy to the
// window. The pictures of the two are compared at the end, to show that the
// floor draws the same frame.
//
// Both draw on palix's own heap (huge pages, freed memory kept for the next
// frame), as the viewer does. Printed besides the medians: the slowest frame
// of each and how many went over the tick.
//
// Target: the engine's frame within 1.15x of the floor, and under the 33 ms
// render tick.
//
//   bench_navigation [SHAPES] [FRAMES] [solid] [inside]   (defaults 4000,
//   40; solid: the buildings are solid, seen from outside only, so their
//   back faces are culled; inside: the camera is moved in over the city and
//   looks along it, seeing a part of it, as it does walking through it)
//
// With BENCH_DUMP=PREFIX set, the engine's picture of every tenth frame
// measured is written to PREFIX<frame>.bgra (640 x 480 pixels, four bytes
// each as they are read back), so that the pictures of two builds can be
// compared byte for byte.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <windows.h>

#include "PalixHeap.h"
#include "SceneHost.h"
#include "rl_test.h"
#include "rl_test_mesh.h"
#include "scene/VmRenderContext.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kTargetRatio = 1.15, kTickMs = 33;
constexpr double kTurnRadians = 0.035;  // about the turn of one key step

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// CPU time of the whole process (the rasterizer's threads included) and of
// the calling thread: on a busy machine they show the work a frame costs
// without the waiting.
double CpuMs(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Row-vector matrices, as the engine's.
struct M4 {
  double m[4][4];
  static M4 Identity() {
    M4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
  }
};

M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

M4 LocalOf(RLFrame f) {
  RLMatrix4d t;
  rl_frame_get_transform(f, t);
  M4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = t[i][j];
  return r;
}

M4 WorldOf(RLFrame f) {
  M4 w = LocalOf(f);
  for (RLFrame p = rl_frame_get_parent(f); p; p = rl_frame_get_parent(p)) w = Mul(w, LocalOf(p));
  return w;
}

bool Invert(const M4& a, M4& out) {
  // Gauss-Jordan with partial pivoting.
  double m[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) m[i][j] = j < 4 ? a.m[i][j] : (j - 4 == i);
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    if (m[p][c] == 0) return false;
    for (int j = 0; j < 8; ++j) std::swap(m[c][j], m[p][j]);
    double d = m[c][c];
    for (int j = 0; j < 8; ++j) m[c][j] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        double k = m[r][c];
        for (int j = 0; j < 8; ++j) m[r][j] -= k * m[c][j];
      }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = m[i][j + 4];
  return true;
}

struct FloorVertex {
  float pos[3];
  float normal[3];
  uint32_t color;      // 0xAARRGGBB
  float highlight[2];  // intensity (negative: the front side only) and power
};

// How the floor draws a triangle: culled when it faces away, as a face seen
// from one side is, or from both sides, as a face with a reversed copy is.
enum FloorPass { kFloorCulled = 0, kFloorTwoSided = 1, kFloorPasses = 2 };

// Where a mesh's triangles lie in each pass's index list.
struct FloorRanges {
  uint32_t first[kFloorPasses] = {0, 0}, count[kFloorPasses] = {0, 0};
};

struct FloorScene {
  std::vector<FloorVertex> vertices;
  std::vector<uint32_t> indices[kFloorPasses];
  // Per mesh and the frame holding it (KeyOf).
  std::map<uint64_t, FloorRanges> ranges;
  std::vector<RLFrame> lightFrames;
  int meshes = 0, faces = 0, skipped = 0;  // skipped: faces the floor cannot draw (textured, unlit)
};

uint64_t KeyOf(RLFrame frame, RLMesh mesh) { return uint64_t(uint32_t(frame)) << 32 | uint32_t(mesh); }

void AddMesh(FloorScene& s, RLFrame frame, RLMesh mesh, const M4& world) {
  RLTestMeshInfo info{};
  if (rl_test_mesh_get_info(mesh, &info) != 0) return;
  ++s.meshes;
  FloorRanges& ranges = s.ranges[KeyOf(frame, mesh)];
  for (int p = 0; p < kFloorPasses; ++p) ranges.first[p] = uint32_t(s.indices[p].size());
  M4 inverse;
  Invert(world, inverse);
  std::vector<RLTestVertex> vs(size_t(info.vertices));
  for (int i = 0; i < info.vertices; ++i) rl_test_mesh_get_vertex(mesh, i, &vs[size_t(i)]);
  std::vector<RLVector> ns(size_t(info.normals));
  for (int i = 0; i < info.normals; ++i) rl_test_mesh_get_normal(mesh, i, &ns[size_t(i)]);
  struct Face {
    std::vector<int> v, n;
    RLColor color;
    float intensity, power;
  };
  std::vector<Face> faces(size_t(info.faces));
  for (int i = 0; i < info.faces; ++i) {
    RLFace f = rl_test_mesh_get_face(mesh, i);
    Face& out = faces[size_t(i)];
    int c = rl_face_get_vertex_count(f);
    for (int k = 0; k < c; ++k) {
      out.v.push_back(rl_face_get_vertex_index(f, k));
      out.n.push_back(rl_test_face_get_normal_index(f, k));
    }
    out.color = rl_face_get_color(f);
    out.intensity = out.power = 0;
    if (RLMaterial m = rl_face_get_material(f)) rl_test_material_get(m, &out.intensity, &out.power);
  }
  std::map<std::tuple<int, int, uint32_t, float, float>, uint32_t> shared;
  auto corner = [&](const Face& f, size_t k, float intensity) {
    int vi = f.v[k], ni = f.n[k];
    const RLTestVertex& v = vs[size_t(vi)];
    uint32_t color = info.per_vertex_colors && v.has_color ? v.color : f.color;
    auto key = std::make_tuple(vi, ni, color, intensity, f.power);
    auto it = shared.find(key);
    if (it != shared.end()) return it->second;
    FloorVertex g{};
    const double p[3] = {v.position.x, v.position.y, v.position.z};
    for (int j = 0; j < 3; ++j)
      g.pos[j] = float(p[0] * world.m[0][j] + p[1] * world.m[1][j] + p[2] * world.m[2][j] + world.m[3][j]);
    const RLVector& n = ns[size_t(ni)];
    // Normals through the inverse transpose.
    for (int j = 0; j < 3; ++j)
      g.normal[j] = float(n.x * inverse.m[j][0] + n.y * inverse.m[j][1] + n.z * inverse.m[j][2]);
    g.color = color;
    g.highlight[0] = intensity;
    g.highlight[1] = f.power;
    uint32_t index = uint32_t(s.vertices.size());
    s.vertices.push_back(g);
    shared.emplace(key, index);
    return index;
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    const Face& f = faces[i];
    size_t c = f.v.size();
    if (c < 3) continue;
    if (info.texture || info.option_a == 1) {
      ++s.skipped;
      continue;
    }
    // A face followed by its reversed copy is drawn once; the copy's side
    // gets no highlight when it has no material of its own.
    bool paired = false;
    float intensity = f.intensity;
    if (i + 1 < faces.size() && faces[i + 1].v.size() == c) {
      paired = true;
      for (size_t k = 0; k < c && paired; ++k) paired = faces[i + 1].v[k] == f.v[c - 1 - k];
      if (paired && faces[i + 1].intensity == 0 && intensity > 0) intensity = -intensity;
    }
    ++s.faces;
    std::vector<uint32_t>& out = s.indices[paired ? kFloorTwoSided : kFloorCulled];
    uint32_t first = corner(f, 0, intensity), prev = corner(f, 1, intensity);
    for (size_t k = 2; k < c; ++k) {
      uint32_t next = corner(f, k, intensity);
      out.insert(out.end(), {first, prev, next});
      prev = next;
    }
    if (paired) ++i;
  }
  for (int p = 0; p < kFloorPasses; ++p) ranges.count[p] = uint32_t(s.indices[p].size()) - ranges.first[p];
}

void CollectFloor(FloorScene& s, RLFrame frame, const M4& world) {
  int n = 0;
  RLVisual* visuals = nullptr;
  if (rl_test_frame_get_visuals(frame, &n, &visuals) == 0) {
    for (int i = 0; i < n; ++i) {
      RLTestMeshInfo info{};
      if (rl_test_mesh_get_info(visuals[i], &info) == 0) AddMesh(s, frame, visuals[i], world);
    }
    rl_free(visuals);
  }
  RLLight* lights = nullptr;
  if (rl_frame_get_lights(frame, &n, &lights) == 0) {
    if (n) s.lightFrames.push_back(frame);
    rl_free(lights);
  }
  RLFrame* children = nullptr;
  if (rl_frame_get_children(frame, &n, &children) == 0) {
    for (int i = 0; i < n; ++i) CollectFloor(s, children[i], Mul(LocalOf(children[i]), world));
    rl_free(children);
  }
}

// The lights of the frame: ambient summed, directional lights merged by
// direction.
struct FloorLights {
  float ambient[3] = {0, 0, 0};
  std::vector<float> colors, directions;  // three floats each
  int others = 0;                         // point and spot lights (not drawn by the floor)
};

FloorLights LightsNow(const FloorScene& s) {
  FloorLights out;
  for (RLFrame f : s.lightFrames) {
    M4 w = WorldOf(f);
    double d[3] = {w.m[2][0], w.m[2][1], w.m[2][2]};
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float dir[3] = {float(d[0] / len), float(d[1] / len), float(d[2] / len)};
    int n = 0;
    RLLight* lights = nullptr;
    rl_frame_get_lights(f, &n, &lights);
    for (int i = 0; i < n; ++i) {
      int type = 0;
      RLColor c = 0;
      rl_test_light_get(lights[i], &type, &c, nullptr, nullptr);
      float rgb[3] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f};
      if (type == RL_LIGHT_AMBIENT) {
        for (int k = 0; k < 3; ++k) out.ambient[k] += rgb[k];
      } else if (type == RL_LIGHT_DIRECTIONAL) {
        size_t j = 0;
        for (; j < out.directions.size(); j += 3)
          if (std::equal(dir, dir + 3, out.directions.begin() + ptrdiff_t(j))) break;
        if (j == out.directions.size()) {
          out.directions.insert(out.directions.end(), dir, dir + 3);
          out.colors.insert(out.colors.end(), rgb, rgb + 3);
        } else {
          for (int k = 0; k < 3; ++k) out.colors[j + size_t(k)] += rgb[k];
        }
      } else {
        ++out.others;
      }
    }
    rl_free(lights);
  }
  return out;
}

// The index runs of one frame's draws, per pass: the ranges of the meshes
// the engine drew, in its order, neighbours joined.
struct FloorDraws {
  std::vector<GLsizei> counts[kFloorPasses];
  std::vector<const void*> offsets[kFloorPasses];
  size_t triangles = 0;
};

// What the engine's last render drew, as the floor's runs; `base` is where
// each pass's list begins in the one index buffer. False when the engine
// cannot say.
bool DrawsOfLastRender(const FloorScene& s, RLFrame scene, const uint32_t base[kFloorPasses], FloorDraws& out) {
  int n = 0;
  RLObject* drawn = nullptr;
  if (rl_test_scene_drawn(scene, &n, &drawn) != 0) return false;
  std::vector<std::pair<uint32_t, uint32_t>> runs[kFloorPasses];
  for (int i = 0; i < n; ++i) {
    auto it = s.ranges.find(KeyOf(drawn[i * 2], drawn[i * 2 + 1]));
    if (it == s.ranges.end()) continue;
    for (int p = 0; p < kFloorPasses; ++p)
      if (it->second.count[p]) runs[p].push_back({it->second.first[p], it->second.count[p]});
  }
  rl_free(drawn);
  out.triangles = 0;
  for (int p = 0; p < kFloorPasses; ++p) {
    out.counts[p].clear();
    out.offsets[p].clear();
    uint32_t first = 0, count = 0;
    auto flush = [&] {
      if (!count) return;
      out.counts[p].push_back(GLsizei(count));
      out.offsets[p].push_back(reinterpret_cast<const void*>(size_t(base[p] + first) * sizeof(uint32_t)));
      out.triangles += count / 3;
    };
    for (auto [f, c] : runs[p]) {
      if (count && first + count == f) {
        count += c;
        continue;
      }
      flush();
      first = f;
      count = c;
    }
    flush();
  }
  return true;
}

const char* kFloorVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_shine;
uniform mat4 u_mvp;
uniform vec3 u_eye;
uniform vec3 u_ambient;
uniform vec3 u_light_color[LIGHTS];
uniform vec3 u_light_dir[LIGHTS];  // the way the light travels
out vec4 v_color;
out vec3 v_diffuse;
out vec3 v_specular;
out float v_front_only;
void main() {
  gl_Position = u_mvp * vec4(a_pos, 1.0);
  v_color = a_color;
  vec3 n = a_normal;
  float len = length(n);
  if (len > 0.0) n /= len;
  vec3 to_eye = normalize(u_eye - a_pos);
  if (dot(n, to_eye) < 0.0) n = -n;
  float intensity = abs(a_shine.x);
  vec3 diffuse = u_ambient;
  vec3 specular = vec3(0.0);
  for (int i = 0; i < LIGHTS; ++i) {
    vec3 l = -u_light_dir[i];
    float d = dot(n, l);
    if (d <= 0.0) continue;
    diffuse += u_light_color[i] * d;
    if (intensity > 0.0) {
      float rv = max(dot(reflect(-l, n), to_eye), 0.0);
      float f = a_shine.y > 0.0 ? pow(rv, a_shine.y) : 1.0;
      specular += u_light_color[i] * (intensity * f);
    }
  }
  v_diffuse = diffuse;
  v_specular = specular;
  v_front_only = a_shine.x < 0.0 ? 1.0 : 0.0;
}
)";

const char* kFloorFragment = R"(#version 330 core
in vec4 v_color;
in vec3 v_diffuse;
in vec3 v_specular;
in float v_front_only;
out vec4 o_color;
void main() {
  vec3 s = (!gl_FrontFacing && v_front_only > 0.5) ? vec3(0.0) : v_specular;
  o_color = vec4(clamp(v_color.rgb * v_diffuse + s, 0.0, 1.0), v_color.a);
}
)";

class Floor {
 public:
  bool Init(const FloorScene& s, int lights) {
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return false;
    display_ = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
      return false;
    EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT || !Enter()) return false;
    lights_ = std::max(lights, 1);
    std::string vs = "#version 330 core\n#define LIGHTS " + std::to_string(lights_) + "\n" + kFloorVertex;
    program_ = Link(vs.c_str(), kFloorFragment);
    if (!program_) return false;
    u_mvp_ = glGetUniformLocation(program_, "u_mvp");
    u_eye_ = glGetUniformLocation(program_, "u_eye");
    u_ambient_ = glGetUniformLocation(program_, "u_ambient");
    u_color_ = glGetUniformLocation(program_, "u_light_color");
    u_dir_ = glGetUniformLocation(program_, "u_light_dir");
    glGenFramebuffers(1, &fbo_);
    GLuint rb[2];
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * sizeof(FloorVertex)), s.vertices.data(),
                 GL_STATIC_DRAW);
    // The passes' lists one after the other in one buffer.
    std::vector<uint32_t> all;
    for (int p = 0; p < kFloorPasses; ++p) {
      base[p] = uint32_t(all.size());
      all.insert(all.end(), s.indices[p].begin(), s.indices[p].end());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(uint32_t)), all.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(FloorVertex);
    for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FloorVertex, pos)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FloorVertex, normal)));
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(FloorVertex, color)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(FloorVertex, highlight)));
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Screen y runs down the rows, as the engine's: faces clockwise on
    // screen are the front, and GL's counter-clockwise front is that.
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    Leave();
    return true;
  }

  // Where each pass's list begins in the index buffer.
  uint32_t base[kFloorPasses] = {0, 0};

  // One frame: clear, a draw per pass, read back. The camera's world matrix
  // and the viewport give the view as the engine's.
  void Draw(const M4& camera, RLViewport viewport, RLColor background, const FloorLights& lights,
            const FloorDraws& draws, std::vector<uint32_t>& pixels) {
    Enter();
    M4 view;
    Invert(camera, view);
    double front = rl_viewport_get_front(viewport), back = rl_viewport_get_back(viewport);
    double field = rl_viewport_get_field(viewport);
    bool perspective = rl_test_viewport_get_projection(viewport) == RL_PROJECT_PERSPECTIVE;
    double larger = std::max(kWidth, kHeight);
    double k = perspective ? front * larger / field : larger / field;
    M4 clip{};
    clip.m[0][0] = k / kWidth;
    clip.m[1][1] = -k / kHeight;
    double span = back - front;
    if (perspective) {
      clip.m[2][2] = back / span;
      clip.m[3][2] = -front * back / span;
      clip.m[2][3] = 1;
    } else {
      clip.m[2][2] = 1 / span;
      clip.m[3][2] = -front / span;
      clip.m[3][3] = 1;
    }
    M4 mvp = Mul(view, clip);
    float f[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) f[i * 4 + j] = float(mvp.m[i][j]);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kWidth, kHeight);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
                 (background & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glUseProgram(program_);
    glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, f);
    glUniform3f(u_eye_, float(camera.m[3][0]), float(camera.m[3][1]), float(camera.m[3][2]));
    glUniform3fv(u_ambient_, 1, lights.ambient);
    std::vector<float> colors(size_t(lights_) * 3, 0.0f), dirs(size_t(lights_) * 3, 0.0f);
    std::copy(lights.colors.begin(), lights.colors.end(), colors.begin());
    std::copy(lights.directions.begin(), lights.directions.end(), dirs.begin());
    glUniform3fv(u_color_, lights_, colors.data());
    glUniform3fv(u_dir_, lights_, dirs.data());
    glBindVertexArray(vao_);
    for (int p = 0; p < kFloorPasses; ++p) {
      if (draws.counts[p].empty()) continue;
      if (p == kFloorCulled)
        glEnable(GL_CULL_FACE);
      else
        glDisable(GL_CULL_FACE);
      glMultiDrawElements(GL_TRIANGLES, draws.counts[p].data(), GL_UNSIGNED_INT, draws.offsets[p].data(),
                          GLsizei(draws.counts[p].size()));
    }
    pixels.resize(size_t(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Leave();
  }

 private:
  bool Enter() { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  void Leave() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

  static GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      std::fprintf(stderr, "bench_navigation: shader: %s\n", log);
    }
    return s;
  }
  static GLuint Link(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    glAttachShader(p, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint program_ = 0, fbo_ = 0, vao_ = 0;
  GLint u_mvp_ = -1, u_eye_ = -1, u_ambient_ = -1, u_color_ = -1, u_dir_ = -1;
  int lights_ = 1;
};

// The camera turns about its own vertical axis, as a key step does.
void Turn(RLFrame camera, double angle) {
  RLMatrix4d r = {{float(std::cos(angle)), 0, float(-std::sin(angle)), 0},
                  {0, 1, 0, 0},
                  {float(std::sin(angle)), 0, float(std::cos(angle)), 0},
                  {0, 0, 0, 1}};
  rl_frame_add_transform(camera, RL_COMBINE_BEFORE, r);
}

// The camera tilted about its own horizontal axis (positive: down).
void Tilt(RLFrame camera, double angle) {
  RLMatrix4d r = {{1, 0, 0, 0},
                  {0, float(std::cos(angle)), float(std::sin(angle)), 0},
                  {0, float(-std::sin(angle)), float(std::cos(angle)), 0},
                  {0, 0, 0, 1}};
  rl_frame_add_transform(camera, RL_COMBINE_BEFORE, r);
}

// The world's camera, which sees the city from beyond its near edge, moved
// in over its first rows (its place at load is 60 above the ground, looking
// down by 0.5 radians), lower and looking along the city nearly level: it
// sees the streets ahead to the far edge, and little of the rows beside it.
void MoveInside(RLFrame camera, int shapes) {
  const double side = std::ceil(std::sqrt(double(shapes))) * 5;  // the city's size, as make_world.py lays it
  Tilt(camera, -0.5);
  rl_frame_add_translation(camera, RL_COMBINE_BEFORE, 0, -45, float(0.3 * side + 60));
  Tilt(camera, 0.15);
}

void Dump(const std::string& prefix, int frame, const std::vector<uint32_t>& pixels) {
  std::string path = prefix + std::to_string(frame) + ".bgra";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(pixels.data(), sizeof(uint32_t), pixels.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // palix's heap (huge pages, freed memory kept for the next frame), taken
  // before anything is allocated: the frames measured in this process are
  // drawn as palix draws them.
  UsePalixHeap(argv);
  int shapes = argc > 1 ? std::atoi(argv[1]) : 4000;
  int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  bool solid = false, inside = false;
  for (int i = 3; i < argc; ++i) {
    solid = solid || std::strcmp(argv[i], "solid") == 0;
    inside = inside || std::strcmp(argv[i], "inside") == 0;
  }
  const char* dump = std::getenv("BENCH_DUMP");
  setenv("PALIX_DISPLAY", "headless", 0);
  std::string dir = "/tmp/palix_bench_nav_" + std::to_string(getpid());
  std::string path = dir + "/city.wrl";
  std::string cmd = "mkdir -p " + dir + " && python3 " PALIX_MAKE_WORLD " " + path + " " + std::to_string(shapes) +
                    (solid ? " solid" : "");
  if (std::system(cmd.c_str()) != 0) return 1;

  SceneHost* host = new SceneHost(kWidth, kHeight);
  bool loaded = host->LoadFile(path);
  std::remove(path.c_str());
  cmd = "rmdir " + dir;
  (void)std::system(cmd.c_str());
  if (!loaded) {
    std::fprintf(stderr, "bench_navigation: the world did not load\n");
    return 1;
  }
  VmRenderContext& context = host->Context();
  double first = NowMs();
  host->Render();  // the first frame: uploads
  first = NowMs() - first;
  if (inside) MoveInside(context.m_cameraFrame, shapes);  // the world's camera is in place once drawn

  FloorScene scene;
  CollectFloor(scene, context.m_sceneFrame, LocalOf(context.m_sceneFrame));
  FloorLights lights = LightsNow(scene);
  Floor floor;
  if (!floor.Init(scene, int(lights.directions.size() / 3))) {
    std::fprintf(stderr, "bench_navigation: no GL context for the floor\n");
    return 1;
  }
  std::printf("%d%s%s shapes: %d meshes, %d faces held by the floor as %zu triangles seen from one side and %zu from "
              "both, on %zu vertices",
              shapes, solid ? " solid" : "", inside ? " (seen from inside)" : "", scene.meshes, scene.faces, scene.indices[kFloorCulled].size() / 3,
              scene.indices[kFloorTwoSided].size() / 3, scene.vertices.size());
  if (scene.skipped || lights.others) std::printf(" (left out: %d faces, %d lights)", scene.skipped, lights.others);
  std::printf("\nthe first frame (buffers made and uploaded, shaders compiled): %.1f ms\n", first);

  RLColor background = 0xFF000000u | (host->m_backgroundColor & 0xFFFFFFu);
  std::vector<double> engine, floorMs, engineCpu, floorCpu, engineThread, floorThread, drawnTriangles;
  std::vector<double> engineDraws, engineTriangles;
  std::vector<uint32_t> floorPixels, enginePixels(size_t(kWidth) * kHeight);
  FloorDraws draws;
  for (int i = 0; i < frames + 4; ++i) {
    Turn(context.m_cameraFrame, i % 20 < 10 ? kTurnRadians : -kTurnRadians);
    double c0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID), h0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), t0 = NowMs();
    context.MarkDirty();
    context.RenderFrame();
    double c1 = CpuMs(CLOCK_PROCESS_CPUTIME_ID), h1 = CpuMs(CLOCK_THREAD_CPUTIME_ID), t1 = NowMs();
    FloorLights now = LightsNow(scene);
    M4 camera = WorldOf(context.m_cameraFrame);
    if (!DrawsOfLastRender(scene, context.m_sceneFrame, floor.base, draws)) {
      std::fprintf(stderr, "bench_navigation: the engine does not say what it drew\n");
      return 1;
    }
    double c2 = CpuMs(CLOCK_PROCESS_CPUTIME_ID), h2 = CpuMs(CLOCK_THREAD_CPUTIME_ID), t2 = NowMs();
    floor.Draw(camera, context.m_viewport, background, now, draws, floorPixels);
    double c3 = CpuMs(CLOCK_PROCESS_CPUTIME_ID), h3 = CpuMs(CLOCK_THREAD_CPUTIME_ID), t3 = NowMs();
    if (i >= 4) {  // the first ones warm up
      engine.push_back(t1 - t0);
      floorMs.push_back(t3 - t2);
      engineCpu.push_back(c1 - c0);
      floorCpu.push_back(c3 - c2);
      engineThread.push_back(h1 - h0);
      floorThread.push_back(h3 - h2);
      drawnTriangles.push_back(double(draws.triangles));
      int calls = 0;
      int64_t triangles = 0;
      rl_test_scene_draws(context.m_sceneFrame, &calls, &triangles);
      engineDraws.push_back(calls);
      engineTriangles.push_back(double(triangles));
      if (dump && (i - 4) % 10 == 0) {
        rl_test_device_read_pixels(context.m_device, enginePixels.data());
        Dump(dump, i - 4, enginePixels);
      }
    }
  }
  // The engine's picture of the frame the floor drew last.
  rl_test_device_read_pixels(context.m_device, enginePixels.data());
  std::printf("drawn a frame: %.0f triangles of %zu (median), of the meshes in the engine's draw groups in the "
              "view\n",
              Median(drawnTriangles), (scene.indices[kFloorCulled].size() + scene.indices[kFloorTwoSided].size()) / 3);
  std::printf("the engine's frame: %.0f draw calls, %.0f triangles (medians)\n", Median(engineDraws),
              Median(engineTriangles));
  if (std::getenv("BENCH_PARTS")) {
    // The engine's frame in its steps, as RenderFrame makes them.
    std::vector<double> parts[4];
    for (int i = 0; i < frames; ++i) {
      Turn(context.m_cameraFrame, i % 20 < 10 ? kTurnRadians : -kTurnRadians);
      double t0 = NowMs();
      context.MarkDirty();
      context.RenderFrame();
      parts[3].push_back(NowMs() - t0);
    }
    for (int i = 0; i < frames; ++i) {
      Turn(context.m_cameraFrame, i % 20 < 10 ? kTurnRadians : -kTurnRadians);
      double t[5];
      t[0] = NowMs();
      rl_frame_move(context.m_sceneFrame);
      t[1] = NowMs();
      rl_viewport_clear(context.m_viewport);
      rl_viewport_render(context.m_viewport, context.m_sceneFrame);
      t[2] = NowMs();
      rl_device_update(context.m_device);
      t[3] = NowMs();
      for (int k = 0; k < 3; ++k) parts[k].push_back(t[k + 1] - t[k]);
    }
    std::printf("engine steps: move %.2f ms, clear and render %.2f ms, update (finish, read back, copy) %.2f ms; "
                "frames without the floor in between %.2f ms\n",
                Median(parts[0]), Median(parts[1]), Median(parts[2]), Median(parts[3]));
  }
  double e = Median(engine), f = Median(floorMs);
  uint64_t sum = 0, far = 0;
  for (size_t p = 0; p < enginePixels.size(); ++p) {
    int worst = 0;
    for (int c = 0; c < 24; c += 8) {
      int d = std::abs(int((enginePixels[p] >> c) & 0xFF) - int((floorPixels[p] >> c) & 0xFF));
      sum += unsigned(d);
      worst = std::max(worst, d);
    }
    if (worst > 48) ++far;
  }
  std::printf("the pictures of the last frame: mean difference %.3f (of 255), %.3f%% of pixels far off\n",
              double(sum) / double(enginePixels.size() * 3), 100.0 * double(far) / double(enginePixels.size()));
  const double eMin = *std::min_element(engine.begin(), engine.end()),
               fMin = *std::min_element(floorMs.begin(), floorMs.end());
  std::printf("navigation frame at %dx%d: engine %.2f ms (%.1f frames a second), floor %.2f ms: %.2fx the floor "
              "(medians); minimums %.2f ms and %.2f ms: %.2fx\n",
              kWidth, kHeight, e, 1000.0 / e, f, e / f, eMin, fMin, eMin / fMin);
  // The same views drawn by the floor: a view the floor cannot draw within
  // the tick either asks more of the rasterizer than the engine can save.
  auto slowest = [](const std::vector<double>& ms) { return *std::max_element(ms.begin(), ms.end()); };
  auto overTick = [](const std::vector<double>& ms) {
    return std::count_if(ms.begin(), ms.end(), [](double t) { return t > kTickMs; });
  };
  std::printf("the slowest frame: engine %.2f ms, floor %.2f ms; frames over the %.0f ms tick: engine %ld, floor %ld "
              "of %zu\n",
              slowest(engine), slowest(floorMs), kTickMs, long(overTick(engine)), long(overTick(floorMs)),
              engine.size());
  std::printf("CPU time a frame, all threads: engine %.2f ms, floor %.2f ms (%.2fx); the calling thread: engine "
              "%.2f ms, floor %.2f ms\n",
              Median(engineCpu), Median(floorCpu), Median(engineCpu) / Median(floorCpu), Median(engineThread),
              Median(floorThread));
  bool ratio = e <= f * kTargetRatio, tick = e <= kTickMs;
  std::printf("targets: within %.2fx the floor %s; under the %.0f ms tick %s\n", kTargetRatio,
              ratio ? "met" : "MISSED", kTickMs, tick ? "met" : "MISSED");
  delete host;
  return ratio && tick ? 0 : 2;
}
