// EGL context, shaders, uploads and drawing.
#define GL_GLEXT_PROTOTYPES 1
#include "rl_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace rl {
namespace {

constexpr int kMaxLights = 32;

struct GlState {
  bool tried = false;  // the display has been looked for (GlStart)
  bool ok = false;     // written by the start-up thread, read once it is joined
  // Opening the display, the context and the shader programs: loading the
  // software rasterizer and the compiler under it takes longer than all the
  // rest of making a device, so it runs beside the caller until the first
  // drawing needs it.
  std::thread start_up;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint mesh_program = 0, decal_program = 0;
  GLuint decal_vao = 0, decal_vbo = 0;
  // One vertex-array object serves every mesh: a vertex-array object per
  // mesh costs the driver several kilobytes each, which for worlds of
  // thousands of small shapes was most of the memory their meshes took.
  GLuint mesh_vao = 0;
  // Uniform locations of the mesh program.
  GLint u_mvp, u_model, u_normal, u_eye, u_view_dir, u_ortho, u_light_count, u_light_color, u_light_pos,
      u_light_dir, u_light_cone, u_ambient, u_unlit, u_textured, u_texture;
  GLint d_texture;
  int depth = 0;  // nesting of GlScope on the thread that holds the context
};

GlState& Gl() {
  static GlState* state = new GlState;  // outlives every static destructor
  return *state;
}

const char* kMeshVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_spec;
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normal;
uniform vec3 u_eye;
uniform vec3 u_view_dir;
uniform int u_ortho;
uniform vec3 u_ambient;
uniform int u_light_count;
uniform vec4 u_light_color[32];
uniform vec4 u_light_pos[32];   // xyz position, w light type (1, 2 or 3)
uniform vec4 u_light_dir[32];   // direction the light travels
uniform vec2 u_light_cone[32];  // umbra, penumbra half-angles
uniform int u_unlit;
out vec4 v_color;
out vec3 v_diffuse;
out vec3 v_specular;
out vec2 v_uv;
void main() {
  gl_Position = u_mvp * vec4(a_pos, 1.0);
  v_uv = a_uv;
  v_color = a_color;
  v_diffuse = vec3(1.0);
  v_specular = vec3(0.0);
  if (u_unlit != 0) return;
  vec3 p = (u_model * vec4(a_pos, 1.0)).xyz;
  vec3 n = u_normal * a_normal;
  float len = length(n);
  if (len > 0.0) n /= len;
  vec3 to_eye = u_ortho != 0 ? -u_view_dir : normalize(u_eye - p);
  // Lit from whichever side faces the viewer, so inconsistent normals never
  // turn a face dark.
  if (dot(n, to_eye) < 0.0) n = -n;
  vec3 diffuse = u_ambient;
  vec3 specular = vec3(0.0);
  for (int i = 0; i < u_light_count; ++i) {
    int type = int(u_light_pos[i].w);
    vec3 c = u_light_color[i].rgb;
    vec3 l;
    float k = 1.0;
    if (type == 3) {
      l = -u_light_dir[i].xyz;
    } else {
      l = normalize(u_light_pos[i].xyz - p);
      if (type == 2) {
        float angle = acos(clamp(dot(-l, u_light_dir[i].xyz), -1.0, 1.0));
        float umbra = u_light_cone[i].x;
        float penumbra = max(u_light_cone[i].y, umbra);
        if (angle > umbra) k = penumbra > umbra ? clamp((penumbra - angle) / (penumbra - umbra), 0.0, 1.0) : 0.0;
      }
    }
    float d = dot(n, l);
    if (d <= 0.0 || k <= 0.0) continue;
    diffuse += c * d * k;
    if (a_spec.x > 0.0) {
      float rv = max(dot(reflect(-l, n), to_eye), 0.0);
      float f = a_spec.y > 0.0 ? pow(rv, a_spec.y) : 1.0;
      specular += c * (a_spec.x * f * k);
    }
  }
  v_diffuse = diffuse;
  v_specular = specular;
}
)";

const char* kMeshFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec3 v_diffuse;
in vec3 v_specular;
in vec2 v_uv;
uniform int u_textured;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 base = v_color;
  if (u_textured != 0) {
    vec4 t = texture(u_texture, v_uv);
    if (t.a < 0.5 / 255.0) discard;
    base = vec4(t.rgb, v_color.a * t.a);
  }
  o_color = vec4(clamp(base.rgb * v_diffuse + v_specular, 0.0, 1.0), base.a);
}
)";

const char* kDecalVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;  // normalised device x, y and depth
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
  gl_Position = vec4(a_pos, 1.0);
  v_uv = a_uv;
}
)";

const char* kDecalFragmentShader = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 t = texture(u_texture, v_uv);
  if (t.a < 0.5 / 255.0) discard;
  o_color = t;
}
)";

GLuint Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "rl: shader does not compile: %s\n", log);
  }
  return s;
}

GLuint Link(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs);
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    std::fprintf(stderr, "rl: shader program does not link: %s\n", log);
    return 0;
  }
  return p;
}

bool InitPrograms(GlState& g) {
  g.mesh_program = Link(kMeshVertexShader, kMeshFragmentShader);
  g.decal_program = Link(kDecalVertexShader, kDecalFragmentShader);
  if (!g.mesh_program || !g.decal_program) return false;
  GLuint p = g.mesh_program;
  g.u_mvp = glGetUniformLocation(p, "u_mvp");
  g.u_model = glGetUniformLocation(p, "u_model");
  g.u_normal = glGetUniformLocation(p, "u_normal");
  g.u_eye = glGetUniformLocation(p, "u_eye");
  g.u_view_dir = glGetUniformLocation(p, "u_view_dir");
  g.u_ortho = glGetUniformLocation(p, "u_ortho");
  g.u_light_count = glGetUniformLocation(p, "u_light_count");
  g.u_light_color = glGetUniformLocation(p, "u_light_color");
  g.u_light_pos = glGetUniformLocation(p, "u_light_pos");
  g.u_light_dir = glGetUniformLocation(p, "u_light_dir");
  g.u_light_cone = glGetUniformLocation(p, "u_light_cone");
  g.u_ambient = glGetUniformLocation(p, "u_ambient");
  g.u_unlit = glGetUniformLocation(p, "u_unlit");
  g.u_textured = glGetUniformLocation(p, "u_textured");
  g.u_texture = glGetUniformLocation(p, "u_texture");
  g.d_texture = glGetUniformLocation(g.decal_program, "u_texture");
  glGenVertexArrays(1, &g.decal_vao);
  glGenBuffers(1, &g.decal_vbo);
  glBindVertexArray(g.decal_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.decal_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glGenVertexArrays(1, &g.mesh_vao);
  glBindVertexArray(g.mesh_vao);
  for (GLuint attribute = 0; attribute < 5; ++attribute) glEnableVertexAttribArray(attribute);
  glBindVertexArray(0);
  // Depth 0 at the front plane and 1 at the back plane, as the engine's
  // screen z runs.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  return true;
}

void Fail(const char* what) {
  std::fprintf(stderr,
               "rl: no EGL display: %s; the engine needs OpenGL through EGL on Mesa's surfaceless platform "
               "(packages libegl-mesa0 and libgl1-mesa-dri), so no device can be made\n",
               what);
}

// Whether the surfaceless display exists; quick, and it decides whether a
// device can be made at all.
bool OpenDisplay(GlState& g) {
  // The software rasterizer allocates and frees large blocks on every frame;
  // with the C library's default thresholds each frame hands them back to
  // the system and faults them in again, which costs more than the drawing.
  // Keeping freed memory in the heap makes a frame several times cheaper.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  auto get_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) {
    Fail("eglGetPlatformDisplayEXT is missing");
    return false;
  }
  g.display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (g.display == EGL_NO_DISPLAY) {
    Fail("the surfaceless platform cannot be opened");
    return false;
  }
  return true;
}

// The API every thread that takes the context works in (a per-thread
// setting of EGL's).
void BindApi() {
  static thread_local bool bound = false;
  if (!bound) bound = eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
}

// The slow part of the start-up, on the start-up thread.
bool InitContext(GlState& g) {
  EGLint major = 0, minor = 0;
  if (!eglInitialize(g.display, &major, &minor)) {
    Fail("the surfaceless platform cannot be opened");
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Fail("desktop OpenGL is not offered");
    return false;
  }
  const char* extensions = eglQueryString(g.display, EGL_EXTENSIONS);
  bool flush_control = extensions && std::strstr(extensions, "EGL_KHR_context_flush_control");
  EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                         4,
                         EGL_CONTEXT_MINOR_VERSION,
                         5,
                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                         // Letting the context go (after every engine call) need not flush.
                         flush_control ? EGL_CONTEXT_RELEASE_BEHAVIOR_KHR : EGL_NONE,
                         EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR,
                         EGL_NONE};
  g.context = eglCreateContext(g.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (g.context == EGL_NO_CONTEXT) {
    Fail("no OpenGL 4.5 context");
    return false;
  }
  if (!eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context)) {
    Fail("the context cannot be made current");
    return false;
  }
  bool ok = InitPrograms(g);
  eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return ok;
}

void DeleteDead() {
  Engine& e = TheEngine();
  if (!e.dead_buffers.empty()) glDeleteBuffers(GLsizei(e.dead_buffers.size()), e.dead_buffers.data());
  if (!e.dead_textures.empty()) glDeleteTextures(GLsizei(e.dead_textures.size()), e.dead_textures.data());
  if (!e.dead_framebuffers.empty())
    glDeleteFramebuffers(GLsizei(e.dead_framebuffers.size()), e.dead_framebuffers.data());
  if (!e.dead_renderbuffers.empty())
    glDeleteRenderbuffers(GLsizei(e.dead_renderbuffers.size()), e.dead_renderbuffers.data());
  e.dead_buffers.clear();
  e.dead_textures.clear();
  e.dead_framebuffers.clear();
  e.dead_renderbuffers.clear();
}

// ---- uploads ----

struct GpuVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  uint32_t color;  // 0xAARRGGBB: the bytes blue, green, red, alpha in memory
  float highlight[2];   // highlight intensity and power
};

// Points the shared vertex-array object at a mesh's buffers.
void BindMeshBuffers(const GpuMesh& g) {
  glBindVertexArray(Gl().mesh_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  const GLsizei stride = sizeof(GpuVertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, pos)));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
  glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, color)));
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, highlight)));
}

Vec3 FaceNormal(const Mesh& m, const FaceData& f) {
  // Newell's method: robust for any planar polygon, 0 for a degenerate one.
  Vec3 n;
  size_t c = f.corners.size();
  for (size_t i = 0; i < c; ++i) {
    const Vertex& a = m.vertices[f.corners[i].vertex];
    const Vertex& b = m.vertices[f.corners[(i + 1) % c].vertex];
    n.x += (double(a.y) - b.y) * (double(a.z) + b.z);
    n.y += (double(a.z) - b.z) * (double(a.x) + b.x);
    n.z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return Normalized(n);
}

// Corners that agree in vertex, normal, colour and material share one GPU
// vertex, so each is lit once however many faces meet there.
struct CornerKey {
  int vertex, normal;
  uint32_t color;
  const Material* material;
  bool operator==(const CornerKey&) const = default;
};
struct CornerKeyHash {
  size_t operator()(const CornerKey& k) const {
    uint64_t h = uint64_t(uint32_t(k.vertex)) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(uint32_t(k.normal)) << 32 | k.color) + 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= reinterpret_cast<uintptr_t>(k.material) + (h << 6) + (h >> 2);
    return size_t(h);
  }
};

void Upload(Mesh* m) {
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> opaque, transparent, lines;
  std::unordered_map<CornerKey, uint32_t, CornerKeyHash> shared;
  vertices.reserve(m->vertices.size());
  shared.reserve(m->vertices.size() * 2);
  for (const FaceData& f : m->faces) {
    size_t c = f.corners.size();
    if (c < 2) continue;
    bool geometric_done = false;
    Vec3 geometric;
    auto corner = [&](const Corner& k) -> uint32_t {
      const Vertex& v = m->vertices[k.vertex];
      const RLVector& n = m->normals[k.normal];
      uint32_t color = m->per_vertex_colors && v.has_color ? v.color : f.color;
      bool zero = n.x == 0 && n.y == 0 && n.z == 0;
      CornerKey key{k.vertex, k.normal, color, f.material};
      if (!zero) {
        auto it = shared.find(key);
        if (it != shared.end()) return it->second;
      }
      GpuVertex g{{v.x, v.y, v.z},
                  {n.x, n.y, n.z},
                  {v.u, v.v},
                  color,
                  {f.material ? f.material->intensity : 0, f.material ? f.material->power : 0}};
      if (zero) {
        // No normal given: light the face by its own plane.
        if (!geometric_done) geometric = FaceNormal(*m, f), geometric_done = true;
        g.normal[0] = float(geometric.x);
        g.normal[1] = float(geometric.y);
        g.normal[2] = float(geometric.z);
      }
      uint32_t index = uint32_t(vertices.size());
      vertices.push_back(g);
      if (!zero) shared.emplace(key, index);
      return index;
    };
    // A triangle that repeats a vertex, (a, b, a), is a line from a to b.
    if (c == 2 || (c == 3 && (f.corners[0].vertex == f.corners[2].vertex ||
                              f.corners[0].vertex == f.corners[1].vertex ||
                              f.corners[1].vertex == f.corners[2].vertex))) {
      int a = 0, b = 1;
      if (c == 3 && f.corners[0].vertex == f.corners[1].vertex) b = 2;
      if (f.corners[a].vertex == f.corners[b].vertex) continue;  // a single point
      lines.push_back(corner(f.corners[a]));
      lines.push_back(corner(f.corners[b]));
      continue;
    }
    uint32_t first = corner(f.corners[0]);
    uint32_t prev = corner(f.corners[1]);
    for (size_t i = 2; i < c; ++i) {
      uint32_t next = corner(f.corners[i]);
      bool see_through = (vertices[first].color >> 24) < 255 || (vertices[prev].color >> 24) < 255 ||
                         (vertices[next].color >> 24) < 255;
      auto& out = see_through ? transparent : opaque;
      out.push_back(first);
      out.push_back(prev);
      out.push_back(next);
      prev = next;
    }
  }
  GpuMesh& g = m->gpu;
  if (!g.vbo) {
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  BindMeshBuffers(g);
  g.opaque = int(opaque.size());
  g.transparent = int(transparent.size());
  g.lines = int(lines.size());
  opaque.insert(opaque.end(), transparent.begin(), transparent.end());
  opaque.insert(opaque.end(), lines.begin(), lines.end());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(GpuVertex)), vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(opaque.size() * sizeof(uint32_t)), opaque.data(),
               GL_STATIC_DRAW);
  g.revision = m->revision;
}

void UploadTexture(Texture* t) {
  if (t->gl_texture) return;
  std::vector<uint32_t> texels(size_t(t->width) * t->height);
  for (int y = 0; y < t->height; ++y)
    for (int x = 0; x < t->width; ++x) texels[size_t(y) * t->width + x] = t->Texel(x, y);
  glGenTextures(1, &t->gl_texture);
  glBindTexture(GL_TEXTURE_2D, t->gl_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Row 0 of the image (its top) is texture row t = 0.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void ToGl(const Mat4& m, float out[16]) {
  // A row-vector matrix read column by column is its transpose, which is
  // exactly what GLSL's matrix-times-column-vector wants.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = float(m.m[i][j]);
}

struct DrawItem {
  Mesh* mesh;
  Mat4 world;
};
struct DecalItem {
  Texture* texture;
  Vec3 origin;  // world position of the frame's origin
};

void Collect(Frame* f, const Mat4& world, std::vector<DrawItem>& draws, std::vector<DecalItem>& decals,
             std::vector<std::pair<Light*, Mat4>>& lights) {
  for (Object* o : f->visuals) {
    if (o->kind == Kind::kMesh)
      draws.push_back({static_cast<Mesh*>(o), world});
    else
      decals.push_back({static_cast<Texture*>(o), TransformPoint(world, {})});
  }
  for (Light* l : f->lights) lights.push_back({l, world});
  for (Frame* c : f->children) Collect(c, c->local * world, draws, decals, lights);
}

// The start-up thread is joined by the first drawing, by the destruction
// of a device (so that a library about to be unloaded has no thread left
// running in it), before a fork (a child would find no such thread), and at
// exit should nothing have waited for it. It never waits for the engine's
// lock, so whoever holds that lock may join it.
std::mutex& StartUpMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

void JoinStartUp() {
  std::lock_guard<std::mutex> lock(StartUpMutex());
  GlState& g = Gl();
  if (g.start_up.joinable()) g.start_up.join();
}

struct StartUpJoiner {
  ~StartUpJoiner() { JoinStartUp(); }
} g_start_up_joiner;

bool GlReady() {
  GlStart();
  JoinStartUp();
  return Gl().ok;
}

}  // namespace

bool GlStart() {
  GlState& g = Gl();
  if (!g.tried) {
    g.tried = true;
    if (OpenDisplay(g)) {
      static bool registered = false;
      if (!registered) registered = pthread_atfork(JoinStartUp, nullptr, nullptr) == 0;
      std::lock_guard<std::mutex> lock(StartUpMutex());
      g.start_up = std::thread([&g] { g.ok = InitContext(g); });
    }
  }
  return g.display != EGL_NO_DISPLAY;
}

void GlStopStartUp() { JoinStartUp(); }

GlScope::GlScope() {
  GlState& g = Gl();
  if (!GlReady()) return;
  BindApi();
  if (eglGetCurrentContext() == g.context) {
    ++g.depth;
    ok_ = true;
    return;
  }
  if (!eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context)) return;
  g.depth = 1;
  ok_ = true;
  DeleteDead();
}

GlScope::~GlScope() {
  if (!ok_) return;
  GlState& g = Gl();
  if (--g.depth == 0) eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Camera space to clip space: x and y to normalised device units (screen y
// runs down, and the framebuffer's first row is the top of the picture), z
// to 0 at the front plane and 1 at the back plane.
static Mat4 ClipMatrix(const Projection& p) {
  Mat4 m{};
  m.m[0][0] = p.kx;
  m.m[1][1] = -p.ky;
  double span = p.back - p.front;
  if (p.perspective) {
    m.m[2][2] = p.back / span;
    m.m[3][2] = -p.front * p.back / span;
    m.m[2][3] = 1;
  } else {
    m.m[2][2] = 1 / span;
    m.m[3][2] = -p.front / span;
    m.m[3][3] = 1;
  }
  return m;
}

bool GlDeviceTargets(Device* d) {
  if (d->fbo) return true;
  if (d->targets_failed) return false;
  GlScope gl;
  d->targets_failed = true;
  if (!gl.ok()) return false;
  glGenFramebuffers(1, &d->fbo);
  glGenRenderbuffers(1, &d->color_rb);
  glGenRenderbuffers(1, &d->depth_rb);
  glBindRenderbuffer(GL_RENDERBUFFER, d->color_rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, d->width, d->height);
  glBindRenderbuffer(GL_RENDERBUFFER, d->depth_rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, d->width, d->height);
  glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d->color_rb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->depth_rb);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) FreeDeviceResources(d);
  d->targets_failed = !complete;
  return complete;
}

static void Scissor(const Device* d, const Viewport* v) {
  int x0 = std::clamp(v->x, 0, d->width), y0 = std::clamp(v->y, 0, d->height);
  int x1 = std::clamp(v->x + v->width, 0, d->width), y1 = std::clamp(v->y + v->height, 0, d->height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
}

void GlClear(Device* d, const Viewport* v, RLColor background) {
  GlScope gl;
  if (!gl.ok()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
  Scissor(d, v);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
               (background & 0xFF) / 255.0f, 1.0f);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRender(Device* d, Viewport* v, Frame* scene) {
  GlScope gl;
  if (!gl.ok()) return;
  GlState& g = Gl();
  Projection pr = ProjectionOf(v);
  Mat4 camera = WorldMatrix(v->camera);
  Mat4 view;
  Inverse(camera, view);
  Mat4 view_clip = view * ClipMatrix(pr);

  std::vector<DrawItem> draws;
  std::vector<DecalItem> decals;
  std::vector<std::pair<Light*, Mat4>> lights;
  Collect(scene, WorldMatrix(scene), draws, decals, lights);

  glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
  glViewport(v->x, v->y, v->width, v->height);
  Scissor(d, v);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  // Screen y runs down the framebuffer rows, which turns GL's sense of
  // winding round: faces clockwise on screen are the front.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);

  glUseProgram(g.mesh_program);
  // Light is additive, so ambient lights are summed into one term and
  // directional lights that point the same way into one light (as the
  // headlight's do); the shader then loops over fewer lights.
  float ambient[3] = {0, 0, 0};
  float colors[kMaxLights * 4], positions[kMaxLights * 4], directions[kMaxLights * 4], cones[kMaxLights * 2];
  int n_lights = 0;
  for (const auto& [l, w] : lights) {
    float rgb[3] = {((l->color >> 16) & 0xFF) / 255.0f, ((l->color >> 8) & 0xFF) / 255.0f, (l->color & 0xFF) / 255.0f};
    if (l->type == RL_LIGHT_AMBIENT) {
      for (int k = 0; k < 3; ++k) ambient[k] += rgb[k];
      continue;
    }
    Vec3 dir = Normalized(TransformDirection(w, {0, 0, 1}));
    int i = 0;
    if (l->type == RL_LIGHT_DIRECTIONAL) {
      for (; i < n_lights; ++i)
        if (positions[i * 4 + 3] == float(RL_LIGHT_DIRECTIONAL) && directions[i * 4 + 0] == float(dir.x) &&
            directions[i * 4 + 1] == float(dir.y) && directions[i * 4 + 2] == float(dir.z))
          break;
      if (i < n_lights) {
        for (int k = 0; k < 3; ++k) colors[i * 4 + k] += rgb[k];
        continue;
      }
    }
    if (n_lights == kMaxLights) continue;
    i = n_lights++;
    for (int k = 0; k < 3; ++k) colors[i * 4 + k] = rgb[k];
    colors[i * 4 + 3] = 1;
    positions[i * 4 + 0] = float(w.m[3][0]);
    positions[i * 4 + 1] = float(w.m[3][1]);
    positions[i * 4 + 2] = float(w.m[3][2]);
    positions[i * 4 + 3] = float(l->type);
    directions[i * 4 + 0] = float(dir.x);
    directions[i * 4 + 1] = float(dir.y);
    directions[i * 4 + 2] = float(dir.z);
    directions[i * 4 + 3] = 0;
    cones[i * 2 + 0] = l->umbra;
    cones[i * 2 + 1] = l->penumbra;
  }
  glUniform3fv(g.u_ambient, 1, ambient);
  glUniform1i(g.u_light_count, n_lights);
  if (n_lights) {
    glUniform4fv(g.u_light_color, n_lights, colors);
    glUniform4fv(g.u_light_pos, n_lights, positions);
    glUniform4fv(g.u_light_dir, n_lights, directions);
    glUniform2fv(g.u_light_cone, n_lights, cones);
  }
  Vec3 view_dir = Normalized(TransformDirection(camera, {0, 0, 1}));
  glUniform3f(g.u_eye, float(camera.m[3][0]), float(camera.m[3][1]), float(camera.m[3][2]));
  glUniform3f(g.u_view_dir, float(view_dir.x), float(view_dir.y), float(view_dir.z));
  glUniform1i(g.u_ortho, pr.perspective ? 0 : 1);
  glUniform1i(g.u_texture, 0);
  glActiveTexture(GL_TEXTURE0);

  auto set_mesh_state = [&](const DrawItem& item) {
    Mesh* m = item.mesh;
    float f[16];
    ToGl(item.world * view_clip, f);
    glUniformMatrix4fv(g.u_mvp, 1, GL_FALSE, f);
    ToGl(item.world, f);
    glUniformMatrix4fv(g.u_model, 1, GL_FALSE, f);
    Mat4 inverse;
    Inverse(item.world, inverse);
    float n[9];
    // Normals go through the inverse transpose; uploaded untransposed, GLSL
    // sees the inverse itself, which is what multiplies a column normal.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) n[i * 3 + j] = float(inverse.m[j][i]);
    glUniformMatrix3fv(g.u_normal, 1, GL_FALSE, n);
    glUniform1i(g.u_unlit, m->unlit == 1 ? 1 : 0);
    if (m->texture) {
      UploadTexture(m->texture);
      glBindTexture(GL_TEXTURE_2D, m->texture->gl_texture);
    }
    glUniform1i(g.u_textured, m->texture ? 1 : 0);
    BindMeshBuffers(m->gpu);
  };

  for (const DrawItem& item : draws)
    if (item.mesh->gpu.revision != item.mesh->revision) Upload(item.mesh);

  for (const DrawItem& item : draws) {
    const GpuMesh& gm = item.mesh->gpu;
    if (!gm.opaque && !gm.lines) continue;
    set_mesh_state(item);
    if (gm.opaque) glDrawElements(GL_TRIANGLES, gm.opaque, GL_UNSIGNED_INT, nullptr);
    if (gm.lines)
      glDrawElements(GL_LINES, gm.lines, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(gm.opaque + gm.transparent) * sizeof(uint32_t)));
  }

  if (!decals.empty()) {
    // Decals: screen-aligned sprites at the projection of their frame's
    // origin, depth-tested at that point's depth, drawn in device pixels.
    glViewport(0, 0, d->width, d->height);
    glUseProgram(g.decal_program);
    glUniform1i(g.d_texture, 0);
    glBindVertexArray(g.decal_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.decal_vbo);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    for (const DecalItem& item : decals) {
      Vec3 c = TransformPoint(view, item.origin);
      if (c.z < pr.front || c.z > pr.back) continue;
      Texture* t = item.texture;
      DecalRect r = DecalRectOf(pr, t, c);
      double x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
      auto nx = [&](double x) { return float(x / d->width * 2 - 1); };
      auto ny = [&](double y) { return float(y / d->height * 2 - 1); };
      float z = float(r.depth);
      float quad[6][5] = {{nx(x0), ny(y0), z, 0, 0}, {nx(x1), ny(y0), z, 1, 0}, {nx(x1), ny(y1), z, 1, 1},
                          {nx(x0), ny(y0), z, 0, 0}, {nx(x1), ny(y1), z, 1, 1}, {nx(x0), ny(y1), z, 0, 1}};
      glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
      UploadTexture(t);
      glBindTexture(GL_TEXTURE_2D, t->gl_texture);
      glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glViewport(v->x, v->y, v->width, v->height);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    glUseProgram(g.mesh_program);
  }

  // Faces that can be seen through go last, blended over what is there.
  bool blending = false;
  for (const DrawItem& item : draws) {
    const GpuMesh& gm = item.mesh->gpu;
    if (!gm.transparent) continue;
    if (!blending) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      blending = true;
    }
    set_mesh_state(item);
    glDrawElements(GL_TRIANGLES, gm.transparent, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(gm.opaque) * sizeof(uint32_t)));
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlReadPixels(Device* d, uint32_t* out) {
  GlScope gl;
  if (!gl.ok()) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Framebuffer row 0 is the top of the picture.
  glReadPixels(0, 0, d->width, d->height, GL_BGRA, GL_UNSIGNED_BYTE, out);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void FreeDeviceResources(Device* d) {
  GlStopStartUp();
  if (d->fbo) BuryFramebuffer(d->fbo);
  if (d->color_rb) BuryRenderbuffer(d->color_rb);
  if (d->depth_rb) BuryRenderbuffer(d->depth_rb);
  d->fbo = d->color_rb = d->depth_rb = 0;
}

}  // namespace rl
