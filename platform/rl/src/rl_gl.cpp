// EGL context, shaders, uploads and drawing.
#define GL_GLEXT_PROTOTYPES 1
#include "rl_gl.h"

#include "rl_batch.h"
#include "rl_test.h"
#include "rl_workers.h"

#include <windows.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace rl {
namespace {

constexpr int kMaxLights = 32;
// Triangles drawn between flushes of the rasterizer (GlRender): in a render
// that has made buffers anew (a world's first frame, where the memory peaks),
// and in one that draws what it drew before (a moving frame).
constexpr int64_t kFlushTrianglesMade = 8192;
constexpr int64_t kFlushTrianglesDrawn = 32768;

// A variant of the mesh program and its uniforms' locations.
struct MeshProgram {
  GLuint id = 0;
  GLint u_mvp, u_model, u_normal, u_eye, u_view_dir, u_ambient, u_light_color, u_light_pos, u_light_dir,
      u_light_cone, u_texture, u_side;
  uint64_t render = 0;  // the render whose lights and eye it holds
};

struct Variant {
  int directional = 0, points = 0, spots = 0;
  bool unlit = false, ortho = false, textured = false;
  // Lit on both sides, each fragment taking the side it shows
  // (kPassTwoSidedSmooth).
  bool two_sided = false;
  uint32_t Key() const {
    return uint32_t(directional) | uint32_t(points) << 6 | uint32_t(spots) << 12 | uint32_t(unlit) << 18 |
           uint32_t(ortho) << 19 | uint32_t(textured) << 20 | uint32_t(two_sided) << 21;
  }
};

// GL_AMD_pinned_memory's buffer target, which the core profile's header
// does not name: a buffer given data through it is drawn from that memory.
constexpr GLenum kPinnedMemoryTarget = 0x9160;

struct GlState {
  bool tried = false;  // the display has been looked for (GlStart)
  bool ok = false;     // written by the start-up thread, read once it is joined
  // Opening the display, the context and the shader programs: loading the
  // software rasterizer and the compiler under it takes longer than all the
  // rest of making a device, so it runs beside the caller until the first
  // drawing needs it.
  std::thread start_up;
  // Set once nothing waits for the start-up any more (a device has gone, or
  // the program ends): the warm-up draw, which only makes a first frame
  // sooner, is then left out if it has not begun.
  std::atomic<bool> warm_up_unwanted{false};
  std::atomic<bool> started_up{false};  // the start-up thread has done its work
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::map<uint32_t, MeshProgram> mesh_programs;  // by VariantKey
  GLuint decal_program = 0;
  uint64_t renders = 0;  // rl_viewport_render calls, to tell whose lights a program holds
  GLuint decal_vao = 0, decal_vbo = 0;
  // One vertex-array object serves every mesh: a vertex-array object per
  // mesh costs the driver several kilobytes each, which for worlds of
  // thousands of small shapes was most of the memory their meshes took.
  GLuint mesh_vao = 0;
  GLint d_texture;
  int depth = 0;  // nesting of GlScope on the thread that holds the context
  // Buffers can be drawn from memory of ours (GL_AMD_pinned_memory): the
  // merged meshes are then made once, where GL reads them, and the driver
  // neither clears nor copies storage of its own for them.
  bool pins_memory = false;
};

GlState& Gl() {
  static GlState* state = new GlState;  // outlives every static destructor
  return *state;
}

// The mesh shaders are made in variants, one for each set of lights and
// way of drawing met (the #defines put before them): the lights' loops then
// have fixed bounds and each light type its own, and what a variant does not
// need is left out, since the software rasterizer runs every branch of a
// shader for every vertex whichever way it goes.
const char* kMeshVertexShader = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_shine;
uniform mat4 u_mvp;
out vec4 v_color;
out vec3 v_diffuse;
out vec3 v_specular;
out float v_front_only;
#if TWO_SIDED
// The light on the back of the faces (lit by the opposite normals) beside
// that on their front: the fragment takes the side it shows.
out vec3 v_back_diffuse;
out vec3 v_back_specular;
#endif
#if TEXTURED
out vec2 v_uv;
#endif
#if !UNLIT
#define LIGHTS (DIRECTIONAL + POINTS + SPOTS)
uniform mat4 u_model;
uniform mat3 u_normal;
uniform vec3 u_ambient;
#if !TWO_SIDED
// The side of the faces drawn that is seen, as the pass culls them: 1 the
// front (which the corners' normals are turned to), -1 the back; 0 either
// (faces of one normal drawn from both sides, and lines): whichever side of
// a corner's normal faces the viewer is lit.
uniform float u_side;
#endif
#if ORTHO
uniform vec3 u_view_dir;
#else
uniform vec3 u_eye;
#endif
#if LIGHTS > 0
uniform vec3 u_light_color[LIGHTS];
uniform vec3 u_light_pos[LIGHTS];
uniform vec3 u_light_dir[LIGHTS];   // the way the light travels
uniform vec2 u_light_cone[LIGHTS];  // umbra, penumbra half-angles
#endif
vec3 g_diffuse;
vec3 g_specular;
#if TWO_SIDED
vec3 g_back_diffuse;
vec3 g_back_specular;
// One light of colour c arriving from direction l at share k: on the front
// where it falls along n, on the back where it falls along -n (reflected
// alike about both).
void Shine(vec3 c, vec3 l, float k, vec3 n, vec3 to_eye, vec2 shine) {
  float d = dot(n, l);
  if (d == 0.0 || k <= 0.0) return;
  bool front = d > 0.0;
  vec3 diffuse = c * abs(d) * k;
  if (front) g_diffuse += diffuse; else g_back_diffuse += diffuse;
  if (shine.x > 0.0) {
    float rv = max(dot(reflect(-l, n), to_eye), 0.0);
    float f = shine.y > 0.0 ? pow(rv, shine.y) : 1.0;
    vec3 specular = c * (shine.x * f * k);
    if (front) g_specular += specular; else g_back_specular += specular;
  }
}
#else
// One light of colour c arriving from direction l at share k.
void Shine(vec3 c, vec3 l, float k, vec3 n, vec3 to_eye, vec2 shine) {
  float d = dot(n, l);
  if (d <= 0.0 || k <= 0.0) return;
  g_diffuse += c * d * k;
  if (shine.x > 0.0) {
    float rv = max(dot(reflect(-l, n), to_eye), 0.0);
    float f = shine.y > 0.0 ? pow(rv, shine.y) : 1.0;
    g_specular += c * (shine.x * f * k);
  }
}
#endif
#endif
void main() {
  gl_Position = u_mvp * vec4(a_pos, 1.0);
  v_color = a_color;
  // A negative highlight intensity: the highlight of a two-sided face's
  // front, which its back side does not have.
  v_front_only = a_shine.x < 0.0 ? 1.0 : 0.0;
#if TEXTURED
  v_uv = a_uv;
#endif
#if UNLIT
  v_diffuse = vec3(1.0);
  v_specular = vec3(0.0);
#if TWO_SIDED
  v_back_diffuse = vec3(1.0);
  v_back_specular = vec3(0.0);
#endif
#else
  vec3 p = (u_model * vec4(a_pos, 1.0)).xyz;
  vec3 n = u_normal * a_normal;
  float len = length(n);
  if (len > 0.0) n /= len;
#if ORTHO
  vec3 to_eye = -u_view_dir;
#else
  vec3 to_eye = normalize(u_eye - p);
#endif
#if TWO_SIDED
  g_back_diffuse = u_ambient;
  g_back_specular = vec3(0.0);
#else
  n *= u_side != 0.0 ? u_side : dot(n, to_eye) < 0.0 ? -1.0 : 1.0;
#endif
  vec2 shine = vec2(abs(a_shine.x), a_shine.y);
  g_diffuse = u_ambient;
  g_specular = vec3(0.0);
#if LIGHTS > 0
  for (int i = 0; i < DIRECTIONAL; ++i) Shine(u_light_color[i], -u_light_dir[i], 1.0, n, to_eye, shine);
  for (int i = DIRECTIONAL; i < DIRECTIONAL + POINTS; ++i)
    Shine(u_light_color[i], normalize(u_light_pos[i] - p), 1.0, n, to_eye, shine);
  for (int i = DIRECTIONAL + POINTS; i < LIGHTS; ++i) {
    vec3 l = normalize(u_light_pos[i] - p);
    float angle = acos(clamp(dot(-l, u_light_dir[i]), -1.0, 1.0));
    float umbra = u_light_cone[i].x;
    float penumbra = max(u_light_cone[i].y, umbra);
    float k = 1.0;
    if (angle > umbra) k = penumbra > umbra ? clamp((penumbra - angle) / (penumbra - umbra), 0.0, 1.0) : 0.0;
    Shine(u_light_color[i], l, k, n, to_eye, shine);
  }
#endif
  v_diffuse = g_diffuse;
  v_specular = g_specular;
#if TWO_SIDED
  v_back_diffuse = g_back_diffuse;
  v_back_specular = g_back_specular;
#endif
#endif
}
)";

const char* kMeshFragmentShader = R"(
in vec4 v_color;
in vec3 v_diffuse;
in vec3 v_specular;
in float v_front_only;
#if TWO_SIDED
in vec3 v_back_diffuse;
in vec3 v_back_specular;
#endif
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
out vec4 o_color;
void main() {
  vec4 base = v_color;
#if TEXTURED
  vec4 t = texture(u_texture, v_uv);
  if (t.a < 0.5 / 255.0) discard;
  base = vec4(t.rgb, v_color.a * t.a);
#endif
#if TWO_SIDED
  vec3 diffuse = gl_FrontFacing ? v_diffuse : v_back_diffuse;
  vec3 specular = gl_FrontFacing ? v_specular : v_front_only > 0.5 ? vec3(0.0) : v_back_specular;
  o_color = vec4(clamp(base.rgb * diffuse + specular, 0.0, 1.0), base.a);
#else
  vec3 specular = !gl_FrontFacing && v_front_only > 0.5 ? vec3(0.0) : v_specular;
  o_color = vec4(clamp(base.rgb * v_diffuse + specular, 0.0, 1.0), base.a);
#endif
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
  g.decal_program = Link(kDecalVertexShader, kDecalFragmentShader);
  if (!g.decal_program) return false;
  g.d_texture = glGetUniformLocation(g.decal_program, "u_texture");
  glGenVertexArrays(1, &g.decal_vao);
  glGenBuffers(1, &g.decal_vbo);
  glBindVertexArray(g.decal_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.decal_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glCreateVertexArrays(1, &g.mesh_vao);
  const GLuint vao = g.mesh_vao;
  for (GLuint attribute = 0; attribute < 5; ++attribute) {
    glEnableVertexArrayAttrib(vao, attribute);
    glVertexArrayAttribBinding(vao, attribute, 0);
  }
  glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, pos));
  glVertexArrayAttribFormat(vao, 1, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, normal));
  glVertexArrayAttribFormat(vao, 2, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv));
  glVertexArrayAttribFormat(vao, 3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, color));
  glVertexArrayAttribFormat(vao, 4, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, highlight));
  // Depth 0 at the front plane and 1 at the back plane, as the engine's
  // screen z runs.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  return true;
}

// The variant's program, made the first time it is asked for; null when it
// cannot be made (reported on stderr by Link).
MeshProgram* ProgramFor(const Variant& v) {
  GlState& g = Gl();
  auto found = g.mesh_programs.find(v.Key());
  if (found != g.mesh_programs.end()) return found->second.id ? &found->second : nullptr;
  std::string defines = "#version 330 core\n#define DIRECTIONAL " + std::to_string(v.directional) +
                        "\n#define POINTS " + std::to_string(v.points) + "\n#define SPOTS " +
                        std::to_string(v.spots) + "\n#define UNLIT " + std::to_string(int(v.unlit)) +
                        "\n#define ORTHO " + std::to_string(int(v.ortho)) + "\n#define TEXTURED " +
                        std::to_string(int(v.textured)) + "\n#define TWO_SIDED " + std::to_string(int(v.two_sided)) +
                        "\n";
  std::string vs = defines + kMeshVertexShader, fs = defines + kMeshFragmentShader;
  MeshProgram& p = g.mesh_programs[v.Key()];
  p.id = Link(vs.c_str(), fs.c_str());
  if (!p.id) return nullptr;
  auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.u_mvp = at("u_mvp");
  p.u_model = at("u_model");
  p.u_normal = at("u_normal");
  p.u_eye = at("u_eye");
  p.u_view_dir = at("u_view_dir");
  p.u_ambient = at("u_ambient");
  p.u_light_color = at("u_light_color");
  p.u_light_pos = at("u_light_pos");
  p.u_light_dir = at("u_light_dir");
  p.u_light_cone = at("u_light_cone");
  p.u_texture = at("u_texture");
  p.u_side = at("u_side");
  return &p;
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

// A framebuffer of a device's formats, left bound; true when complete.
bool MakeTargets(int width, int height, GLuint& fbo, GLuint& color, GLuint& depth) {
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The state meshes are drawn under: depth-tested and written, back faces
// culled, not blended, the alpha channel left alone.
void SetMeshDrawState() {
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
}

// The programs most worlds' first frame draws with (lit by the headlight
// alone or with one light of the world's), made and drawn with once into a
// small framebuffer of a device's formats under the state a render sets:
// the rasterizer compiles its code for them now, beside the caller, and not
// in the middle of the first frame.
void WarmUp(GlState& g) {
  constexpr int kSide = 8;
  GLuint fbo = 0, color = 0, depth = 0, buffers[2] = {0, 0};
  if (MakeTargets(kSide, kSide, fbo, color, depth)) {
    // Laid out as most groups are: without texture coordinates, with
    // indices of two bytes.
    const GpuVertex corner_at[3] = {{{-1, -1, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, {0, 1}, {0, 0}},
                                    {{1, -1, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, {0, 1}, {1, 0}},
                                    {{0, 1, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, {0, 1}, {0, 1}}};
    unsigned char triangle[3 * kPlainVertexBytes];
    GpuVertices packed;
    packed.Begin(triangle, 3, kPlainVertexBytes);
    for (const GpuVertex& v : corner_at) packed.Add(v);
    const uint16_t corners[3] = {0, 1, 2};
    glCreateBuffers(2, buffers);
    glNamedBufferData(buffers[0], sizeof triangle, triangle, GL_STATIC_DRAW);
    glNamedBufferData(buffers[1], sizeof corners, corners, GL_STATIC_DRAW);
    glVertexArrayVertexBuffer(g.mesh_vao, 0, buffers[0], 0, kPlainVertexBytes);
    glVertexArrayElementBuffer(g.mesh_vao, buffers[1]);
    glBindVertexArray(g.mesh_vao);
    glViewport(0, 0, kSide, kSide);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kSide, kSide);
    SetMeshDrawState();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int lights : {1, 2}) {
      Variant v;
      v.directional = lights;
      MeshProgram* p = ProgramFor(v);
      if (!p) continue;
      glUseProgram(p->id);
      glUniformMatrix4fv(p->u_mvp, 1, GL_FALSE, identity);
      glUniformMatrix4fv(p->u_model, 1, GL_FALSE, identity);
      glUniformMatrix3fv(p->u_normal, 1, GL_FALSE, normal);
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
    glUseProgram(0);
    glBindVertexArray(0);
    glVertexArrayVertexBuffer(g.mesh_vao, 0, 0, 0, sizeof(GpuVertex));
    glVertexArrayElementBuffer(g.mesh_vao, 0);
    glDisable(GL_SCISSOR_TEST);
    glDeleteBuffers(2, buffers);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  const GLuint targets[2] = {color, depth};
  glDeleteRenderbuffers(2, targets);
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
  GLint extensions_count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions_count);
  for (GLint i = 0; i < extensions_count; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    g.pins_memory = g.pins_memory || (name && std::strcmp(name, "GL_AMD_pinned_memory") == 0);
  }
  bool ok = InitPrograms(g);
  if (ok && !g.warm_up_unwanted.load()) WarmUp(g);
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
  // Deleted, the buffers no longer read the memory they were drawn from.
  for (void* memory : e.dead_memory) std::free(memory);
  e.dead_memory.clear();
  e.dead_textures.clear();
  e.dead_framebuffers.clear();
  e.dead_renderbuffers.clear();
}

// ---- drawing ----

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

// Walks the frames below the scene: the meshes with their frames' places
// relative to the scene frame, the decals at their frames' world positions,
// the lights with their frames.
void Collect(Frame* scene, const Mat4& scene_place, const Mat4& scene_world, SceneBatches& out) {
  ForEachFrameBelow(scene, scene_place, [&](Frame* f, const Mat4& place) {
    for (Object* o : f->visuals) {
      if (o->kind == Kind::kMesh)
        out.meshes.push_back({f, static_cast<Mesh*>(o), place});
      else
        out.decals.push_back({static_cast<Texture*>(o), TransformPoint(place * scene_world, {})});
    }
    for (Light* l : f->lights) out.lights.push_back({f, l});
  });
}

// The lights of a render as the mesh shaders take them. Light is additive,
// so ambient lights are summed into one term and directional lights that
// point the same way into one light (as the headlight's do); the shaders then
// loop over fewer lights. The lights go in by type: directional, point, spot,
// as many of each as `variant` says.
struct ShaderLights {
  float ambient[3] = {0, 0, 0};
  float colors[kMaxLights * 3], positions[kMaxLights * 3], directions[kMaxLights * 3], cones[kMaxLights * 2];
  int count = 0;
  Variant variant;
};

ShaderLights GatherLights(const SceneBatches& batches) {
  struct Merged {
    int type;
    float color[3], position[3], direction[3], cone[2];
  };
  ShaderLights out;
  Merged merged[kMaxLights];
  int n_lights = 0;
  for (const auto& [frame, l] : batches.lights) {
    const Mat4 w = WorldMatrix(frame);
    float rgb[3] = {((l->color >> 16) & 0xFF) / 255.0f, ((l->color >> 8) & 0xFF) / 255.0f, (l->color & 0xFF) / 255.0f};
    if (l->type == RL_LIGHT_AMBIENT) {
      for (int k = 0; k < 3; ++k) out.ambient[k] += rgb[k];
      continue;
    }
    Vec3 dir = Normalized(TransformDirection(w, {0, 0, 1}));
    const float fdir[3] = {float(dir.x), float(dir.y), float(dir.z)};
    if (l->type == RL_LIGHT_DIRECTIONAL) {
      int i = 0;
      while (i < n_lights && !(merged[i].type == RL_LIGHT_DIRECTIONAL && std::equal(fdir, fdir + 3, merged[i].direction)))
        ++i;
      if (i < n_lights) {
        for (int k = 0; k < 3; ++k) merged[i].color[k] += rgb[k];
        continue;
      }
    }
    if (n_lights == kMaxLights) continue;
    Merged& m = merged[n_lights++];
    m.type = l->type;
    std::copy(rgb, rgb + 3, m.color);
    m.position[0] = float(w.m[3][0]);
    m.position[1] = float(w.m[3][1]);
    m.position[2] = float(w.m[3][2]);
    std::copy(fdir, fdir + 3, m.direction);
    m.cone[0] = l->umbra;
    m.cone[1] = l->penumbra;
  }
  int& n = out.count;
  for (int type : {RL_LIGHT_DIRECTIONAL, RL_LIGHT_POINT, RL_LIGHT_SPOT})
    for (int i = 0; i < n_lights; ++i) {
      const Merged& m = merged[i];
      if (m.type != type) continue;
      std::copy(m.color, m.color + 3, out.colors + n * 3);
      std::copy(m.position, m.position + 3, out.positions + n * 3);
      std::copy(m.direction, m.direction + 3, out.directions + n * 3);
      std::copy(m.cone, m.cone + 2, out.cones + n * 2);
      ++n;
      Variant& v = out.variant;
      ++(type == RL_LIGHT_DIRECTIONAL ? v.directional : type == RL_LIGHT_POINT ? v.points : v.spots);
    }
  return out;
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

// A process that ends at once (PalixRunEndAtOnceWork, then _exit) skips
// the exit handler by which EGL terminates its displays. The display then
// outlives the process's last moments with its driver's threads, among them
// Mesa's shader cache writer, which runs at the lowest priority there is. A
// process's memory is given back by the last of its threads to end: with
// that one left, on a loaded machine, the 3 MB city's process took seconds
// to end after its picture was written (tens of milliseconds on a quiet
// one). The display is terminated as exit would have, unless the start-up
// is still under way (a world drawn without OpenGL, the empty one: waiting
// for the driver to load only to end it would cost more than it saves) or a
// thread is in the engine at that moment; the engine lock is kept, so that
// nothing draws in the moment left before the end.
void EndDisplayAtOnce() {
  GlState& g = Gl();
  if (!g.started_up.load()) return;
  JoinStartUp();
  if (!g.ok || !TheEngine().mutex.try_lock()) return;
  eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(g.display);
}

struct StartUpJoiner {
  ~StartUpJoiner() {
    PalixCancelEndAtOnce(EndDisplayAtOnce);
    GlStopStartUp();
  }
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
      // Before the start-up loads the driver, which would hold their start.
      Workers::Start();
      static bool registered = false;
      if (!registered) registered = pthread_atfork(JoinStartUp, nullptr, nullptr) == 0;
      PalixOnEndAtOnce(EndDisplayAtOnce);
      std::lock_guard<std::mutex> lock(StartUpMutex());
      g.start_up = std::thread([&g] {
        g.ok = InitContext(g);
        g.started_up.store(true);
      });
    }
  }
  return g.display != EGL_NO_DISPLAY;
}

void GlStopStartUp() {
  Gl().warm_up_unwanted.store(true);
  JoinStartUp();
}

void* GlFillBuffer(unsigned name, void* block, size_t bytes) {
  if (bytes > 0 && Gl().pins_memory && TheEngine().pin_memory) {
    glBindBuffer(kPinnedMemoryTarget, name);
    glBufferData(kPinnedMemoryTarget, GLsizeiptr(bytes), block, GL_STATIC_DRAW);
    glBindBuffer(kPinnedMemoryTarget, 0);
    // Refused, the buffer has no storage: its size says so whatever errors
    // came before.
    GLint64 size = 0;
    glGetNamedBufferParameteri64v(name, GL_BUFFER_SIZE, &size);
    if (size == GLint64(bytes)) return block;
  }
  // Named only, the buffer is made by binding it.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(bytes), block, GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  std::free(block);
  return nullptr;
}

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

// How a group's indices are read.
static GLenum IndexType(const SceneBatches::Group& group) {
  return group.index_size == sizeof(uint16_t) ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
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

// The viewport's pixels within the device.
static Rect ViewportRect(const Device* d, const Viewport* v) {
  return {std::clamp(v->x, 0, d->width), std::clamp(v->y, 0, d->height), std::clamp(v->x + v->width, 0, d->width),
          std::clamp(v->y + v->height, 0, d->height)};
}

static void Scissor(const Rect& r) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

static void Scissor(const Device* d, const Viewport* v) { Scissor(ViewportRect(d, v)); }

// Colour and depth cleared within `r`; the framebuffer is bound.
static void ClearRect(const Rect& r, RLColor background) {
  Scissor(r);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
               (background & 0xFF) / 255.0f, 1.0f);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

bool GlDeviceTargets(Device* d) {
  if (d->fbo) return true;
  if (d->targets_failed) return false;
  GlScope gl;
  d->targets_failed = true;
  if (!gl.ok()) return false;
  bool complete = MakeTargets(d->width, d->height, d->fbo, d->color_rb, d->depth_rb);
  if (complete) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The picture so far: the clears kept while there was no framebuffer.
    for (const Device::Clear& c : d->clears) ClearRect(c.rect, c.color);
    d->clears.clear();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) FreeDeviceResources(d);
  d->targets_failed = !complete;
  return complete;
}

void KeepClear(Device* d, const Viewport* v, RLColor background) {
  const Rect r = ViewportRect(d, v);
  if (r.left >= r.right || r.top >= r.bottom) return;
  // A clear hides the earlier ones it covers: a page cleared every frame
  // keeps one.
  auto& kept = d->clears;
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](const Device::Clear& c) {
                              return c.rect.left >= r.left && c.rect.top >= r.top && c.rect.right <= r.right &&
                                     c.rect.bottom <= r.bottom;
                            }),
             kept.end());
  // The colour as the framebuffer keeps it, read back as BGRA bytes.
  kept.push_back({r, 0xFF000000u | (background & 0x00FFFFFFu)});
}

void PaintClears(const Device* d, uint32_t* out) {
  // A new framebuffer is cleared to opaque black (GlDeviceTargets).
  std::fill(out, out + size_t(d->width) * d->height, 0xFF000000u);
  for (const Device::Clear& c : d->clears)
    for (int y = c.rect.top; y < c.rect.bottom; ++y)
      std::fill(out + size_t(y) * d->width + c.rect.left, out + size_t(y) * d->width + c.rect.right, c.color);
}

void GlClear(Device* d, const Viewport* v, RLColor background) {
  GlScope gl;
  if (!gl.ok()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
  ClearRect(ViewportRect(d, v), background);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlPrepare(Frame* scene) {
  const uint64_t render = ++Gl().renders;
  if (!scene->batches) scene->batches = new SceneBatches;
  SceneBatches& batches = *scene->batches;
  // While nothing but the camera (and what hangs below it without visuals)
  // has moved, the tree need not be walked again.
  if (batches.epoch != TheEngine().epoch || batches.Settling()) {
    batches.meshes.clear();
    batches.decals.clear();
    batches.lights.clear();
    batches.meshes.reserve(size_t(std::max(scene->visuals_below, 0)));
    Collect(scene, Mat4::Identity(), WorldMatrix(scene), batches);
    batches.Update(batches.meshes, render);
    batches.epoch = TheEngine().epoch;
  }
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
  const bool view_mirrors = Determinant3(view) < 0;

  const uint64_t render = g.renders;  // GlPrepare's
  const Mat4 scene_world = WorldMatrix(scene);
  SceneBatches& batches = *scene->batches;
  const int64_t flush_triangles = batches.Upload() ? kFlushTrianglesMade : kFlushTrianglesDrawn;

  glBindFramebuffer(GL_FRAMEBUFFER, d->fbo);
  glViewport(v->x, v->y, v->width, v->height);
  Scissor(d, v);
  SetMeshDrawState();

  ShaderLights lights = GatherLights(batches);
  Variant lit = lights.variant;
  lit.ortho = !pr.perspective;
  Vec3 view_dir = Normalized(TransformDirection(camera, {0, 0, 1}));
  glActiveTexture(GL_TEXTURE0);

  // The program of a group's kind; a program met for the first time in this
  // render is given the lights and the eye.
  MeshProgram* program = nullptr;
  auto use_program = [&](const SceneBatches::Group& group, bool two_sided) -> bool {
    Variant want = lit;
    want.textured = group.texture != nullptr;
    want.two_sided = two_sided;
    if (group.unlit) {
      want.directional = want.points = want.spots = 0;
      want.unlit = true;
    }
    MeshProgram* p = ProgramFor(want);
    if (!p) return false;
    if (p == program) return true;
    program = p;
    glUseProgram(p->id);
    if (p->render == render) return true;
    p->render = render;
    glUniform3fv(p->u_ambient, 1, lights.ambient);
    if (const int n = lights.count) {
      glUniform3fv(p->u_light_color, n, lights.colors);
      glUniform3fv(p->u_light_pos, n, lights.positions);
      glUniform3fv(p->u_light_dir, n, lights.directions);
      glUniform2fv(p->u_light_cone, n, lights.cones);
    }
    glUniform3f(p->u_eye, float(camera.m[3][0]), float(camera.m[3][1]), float(camera.m[3][2]));
    glUniform3f(p->u_view_dir, float(view_dir.x), float(view_dir.y), float(view_dir.z));
    glUniform1i(p->u_texture, 0);
    return true;
  };

  // The state of a group: its program, where its vertices are placed, its
  // texture and its buffers.
  const SceneBatches::Group* current = nullptr;
  auto set_group_state = [&](const SceneBatches::Group& group, bool two_sided = false) -> bool {
    const MeshProgram* before = program;
    if (!use_program(group, two_sided)) return false;
    if (current == &group && program == before) return true;
    current = &group;
    Mat4 model = group.single ? group.place * scene_world : scene_world;
    float f[16];
    ToGl(model * view_clip, f);
    glUniformMatrix4fv(program->u_mvp, 1, GL_FALSE, f);
    ToGl(model, f);
    glUniformMatrix4fv(program->u_model, 1, GL_FALSE, f);
    Mat4 inverse;
    Inverse(model, inverse);
    float nm[9];
    // Normals go through the inverse transpose; uploaded untransposed, GLSL
    // sees the inverse itself, which is what multiplies a column normal.
    // The vertices' normals lie on their faces' fronts as the meshes
    // wind them; a mirroring model or camera makes the other side the one
    // seen as the front, so the normals are turned round with it.
    const float side = (Determinant3(model) < 0) == view_mirrors ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) nm[i * 3 + j] = side * float(inverse.m[j][i]);
    glUniformMatrix3fv(program->u_normal, 1, GL_FALSE, nm);
    if (group.texture) {
      UploadTexture(group.texture);
      glBindTexture(GL_TEXTURE_2D, group.texture->gl_texture);
    }
    glVertexArrayVertexBuffer(g.mesh_vao, 0, group.vbo, 0, GLsizei(group.vertex_stride));
    glVertexArrayElementBuffer(g.mesh_vao, group.ibo);
    return true;
  };
  batches.draws = 0;
  batches.triangles = 0;
  // `side`: which side of the faces the pass shows (u_side).
  auto draw_runs = [&](const SceneBatches::Group& group, int pass, GLenum mode, float side) {
    const auto& counts = group.run_counts[pass];
    if (counts.empty()) return;
    if (program->u_side >= 0) glUniform1f(program->u_side, side);
    ++batches.draws;
    for (int count : counts) batches.triangles += count / (mode == GL_LINES ? 2 : 3);
    const GLenum type = IndexType(group);
    if (counts.size() == 1)
      glDrawElements(mode, counts[0], type, group.run_offsets[pass][0]);
    else if (!counts.empty())
      glMultiDrawElements(mode, counts.data(), type, group.run_offsets[pass].data(), GLsizei(counts.size()));
  };

  auto to_clip = [&](const SceneBatches::Group& group) {
    return (group.single ? group.place * scene_world : scene_world) * view_clip;
  };

  glBindVertexArray(g.mesh_vao);
  batches.in_view.clear();
  int64_t flushed = 0;  // batches.triangles at the last flush
  // Nearest first: what lies behind fails the depth test before it is
  // shaded.
  static std::vector<std::pair<double, const SceneBatches::Group*>> order;
  static std::vector<std::pair<SceneBatches::Group*, Mat4>> seen;
  order.clear();
  seen.clear();
  for (SceneBatches::Group* group : batches.Drawn()) {
    // Only the group's clusters in the view are drawn, and of those only
    // what nearer faces leave to be seen.
    const Mat4 clip = to_clip(*group);
    if (SceneBatches::SelectInView(*group, clip)) seen.push_back({group, clip});
  }
  if (TheEngine().occlusion) SceneBatches::HideOccluded(seen, v->width, v->height);
  for (const auto& [group, clip] : seen) {
    if (!SceneBatches::MakeDrawRuns(*group)) continue;
    const Mat4 to_camera = (group->single ? group->place * scene_world : scene_world) * view;
    const Box& box = group->box;
    Vec3 centre = TransformPoint(to_camera, {(box.lo[0] + box.hi[0]) / 2.0, (box.lo[1] + box.hi[1]) / 2.0,
                                             (box.lo[2] + box.hi[2]) / 2.0});
    order.push_back({centre.z, group});
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [depth, group] : order) {
    if (!set_group_state(*group)) continue;
    batches.in_view.push_back(group);
    draw_runs(*group, kPassCulled, GL_TRIANGLES, 1);
    const bool smooth = !group->run_counts[kPassTwoSidedSmooth].empty();
    if (smooth || !group->run_counts[kPassTwoSided].empty()) {
      // Each of these faces stands for itself and its reversed copy.
      glDisable(GL_CULL_FACE);
      // Those whose corners' normals differ are lit on both sides by a
      // program of their own, which costs more for every vertex and
      // fragment: only they are drawn with it.
      if (smooth && set_group_state(*group, true)) draw_runs(*group, kPassTwoSidedSmooth, GL_TRIANGLES, 0);
      const bool restored = set_group_state(*group);
      if (restored) draw_runs(*group, kPassTwoSided, GL_TRIANGLES, 0);
      glEnable(GL_CULL_FACE);
      if (!restored) continue;
    }
    if (!group->run_counts[kPassBackSides].empty()) {
      // Back copies facing as their fronts: drawn where those are not.
      glCullFace(GL_FRONT);
      draw_runs(*group, kPassBackSides, GL_TRIANGLES, -1);
      glCullFace(GL_BACK);
    }
    draw_runs(*group, kPassLines, GL_LINES, 0);
    // What has been drawn is rasterized while the next groups are set up:
    // the rasterizer keeps what it has been given to draw until a flush,
    // and for a city's first frame, flushed only at its end, that held
    // about 10 MB more at the peak of its memory. Every flush costs the
    // rasterizer's threads a pass over the picture's tiles, though: after
    // every group (a few thousand triangles each) that was a sixth of a
    // moving frame through a large city, whose memory is past its peak.
    if (batches.triangles - flushed >= flush_triangles) {
      glFlush();
      flushed = batches.triangles;
    }
  }

  if (!batches.decals.empty()) {
    // Decals: screen-aligned sprites at the projection of their frame's
    // origin, depth-tested at that point's depth, drawn in device pixels.
    glViewport(0, 0, d->width, d->height);
    glUseProgram(g.decal_program);
    glUniform1i(g.d_texture, 0);
    glBindVertexArray(g.decal_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.decal_vbo);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    for (const SceneBatches::Decal& item : batches.decals) {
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
      ++batches.draws;
      batches.triangles += 2;
    }
    glViewport(v->x, v->y, v->width, v->height);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    glBindVertexArray(g.mesh_vao);
    program = nullptr;  // the decal program was used
    current = nullptr;  // and the decals' textures were bound
  }

  // Faces that can be seen through go last, blended over what is there, in
  // the order of their meshes.
  if (!batches.Blended().empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    for (const SceneBatches::BlendedDraw& draw : batches.Blended()) {
      if (SightOf(draw.group->box, to_clip(*draw.group)) == Sight::kOutside || !set_group_state(*draw.group))
        continue;
      glUniform1f(program->u_side, 1);
      glDrawElements(GL_TRIANGLES, GLsizei(draw.range.count), IndexType(*draw.group),
                     reinterpret_cast<const void*>(size_t(draw.range.first) * draw.group->index_size));
      ++batches.draws;
      batches.triangles += draw.range.count / 3;
    }
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  // Nothing holds on to a group's buffers between renders, so that a
  // buffer deleted is gone with the memory it was drawn from.
  glVertexArrayVertexBuffer(g.mesh_vao, 0, 0, 0, sizeof(GpuVertex));
  glVertexArrayElementBuffer(g.mesh_vao, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace rl

RL_API RLError rl_test_scene_draws(RLFrame scene, int* draws, int64_t* triangles) {
  using namespace rl;
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(scene, Kind::kFrame, &err);
  if (!f) return err;
  if (!f->batches) return RLERR_NOT_FOUND;
  if (draws) *draws = f->batches->draws;
  if (triangles) *triangles = f->batches->triangles;
  return RLERR_NONE;
}

namespace rl {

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
