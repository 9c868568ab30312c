// Handle pool, lifetime and the object-level operations.
#include "rl_batch.h"
#include "rl_gl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace rl {

Engine* MakeEngine() {
  Engine* e = new Engine;
  // Tests of whole programs (palix) compare the two ways of drawing.
  const char* merge = std::getenv("PALIX_MERGE_MESHES");
  if (merge && std::strcmp(merge, "0") == 0) e->merging = false;
  const char* occlusion = std::getenv("PALIX_OCCLUSION");
  if (occlusion && std::strcmp(occlusion, "0") == 0) e->occlusion = false;
  return e;
}

Pool::Pool() { slots_.emplace_back(); }  // index 0 is never handed out

void Pool::Remove(RLObject handle) {
  if (!Find(handle)) return;
  uint32_t index = static_cast<uint32_t>(handle) & kIndexMask;
  Slot& s = slots_[index];
  s.object = nullptr;
  s.kind = Kind::kNone;
  // First in, first out, so that a slot comes back as late as possible.
  s.generation = s.generation < kMaxGeneration ? uint8_t(s.generation + 1) : 1;
  free_.push_back(index);
}

RLObject Register(Object* object) {
  object->handle = TheEngine().pool.Add(object, object->kind);
  if (!object->handle) {
    delete object;
    return 0;
  }
  return object->handle;
}

void AddBelow(Frame* frame, int visuals, int moves) {
  for (Frame* f = frame; f; f = f->parent) {
    f->visuals_below += visuals;
    f->moves_below += moves;
  }
}

void RemoveFromSiblings(Frame* frame) {
  auto& siblings = frame->parent->children;
  auto at = std::find(siblings.rbegin(), siblings.rend(), frame);
  if (at != siblings.rend()) siblings.erase(std::next(at).base());
}

void Hold(Object* object) { ++object->holders; }

void Release(Object* object) {
  if (--object->holders <= 0 && object->refs <= 0) Free(object);
}

Mat4 WorldMatrix(const Frame* frame) {
  Mat4 m = frame->local;
  for (const Frame* p = frame->parent; p; p = p->parent) m = m * p->local;
  return m;
}

Frame* RootOf(Frame* frame) {
  while (frame->parent) frame = frame->parent;
  return frame;
}

// Whether the release of one hold frees the object.
static bool LastHold(const Object* object) { return object->holders <= 1 && object->refs <= 0; }

// The frames that go with a frame being freed, freed in their turn by the
// Free that freed it rather than by recursion: a tree of frames may be
// thousands deep. A stack under the engine lock, shared by nested frees
// (a destroy callback may free another tree), each taking what lies above
// its own start. A frame on it is marked dying already.
static std::vector<Frame*>& DyingFrames() {
  static std::vector<Frame*> frames;
  return frames;
}

static void FreeFrame(Frame* f) {
  delete f->batches;  // buries its GL buffers
  f->batches = nullptr;
  // Children that something else keeps stay where they are in the world:
  // they, and children that pass the place on to children of their own,
  // take their world transform as their own. A childless frame that goes
  // with this one needs none (most frames of a scene are such leaves).
  for (Frame* child : f->children) {
    if (!LastHold(child) || !child->children.empty()) child->local = WorldMatrix(child);
    child->parent = nullptr;
  }
  auto children = std::move(f->children);
  f->children.clear();
  for (Frame* child : children)
    if (--child->holders <= 0 && child->refs <= 0 && !child->dying) {
      child->dying = true;
      DyingFrames().push_back(child);
    }
  auto visuals = std::move(f->visuals);
  f->visuals.clear();
  for (Object* v : visuals) Release(v);
  auto lights = std::move(f->lights);
  f->lights.clear();
  for (Light* l : lights) Release(l);
  if (f->parent) {  // only reached when the frame was destroyed while held
    AddBelow(f->parent, -f->visuals_below, -f->moves_below);
    RemoveFromSiblings(f);
    f->parent = nullptr;
  }
}

static void FreeMesh(Mesh* m) {
  Pool& pool = TheEngine().pool;
  for (FaceData& face : m->faces) {
    pool.Remove(face.handle);
    if (face.material) Release(face.material);
    face.material = nullptr;
  }
  m->faces.clear();
  if (m->texture) Release(m->texture);
  m->texture = nullptr;
}


static void Destroy(Object* object);

void Free(Object* object) {
  if (object->dying) return;
  object->dying = true;
  auto& dying = DyingFrames();
  const size_t base = dying.size();
  Destroy(object);
  while (dying.size() > base) {
    Frame* f = dying.back();
    dying.pop_back();
    Destroy(f);
  }
}

// Frees an object marked dying: its callbacks, its handle, what it holds.
static void Destroy(Object* object) {
  Changed();
  // Destroy callbacks run first, while the handle still answers.
  auto callbacks = object->destroy_callbacks;
  for (const DestroyEntry& e : callbacks) e.callback(object->handle, e.arg);
  TheEngine().pool.Remove(object->handle);
  switch (object->kind) {
    case Kind::kFrame:
      FreeFrame(static_cast<Frame*>(object));
      break;
    case Kind::kMesh:
      FreeMesh(static_cast<Mesh*>(object));
      break;
    case Kind::kTexture:
      if (auto* t = static_cast<Texture*>(object); t->gl_texture) BuryTexture(t->gl_texture);
      break;
    case Kind::kViewport: {
      auto* v = static_cast<Viewport*>(object);
      if (v->device) {
        auto& list = v->device->viewports;
        list.erase(std::remove(list.begin(), list.end(), v), list.end());
      }
      if (v->camera) Release(v->camera);
      break;
    }
    case Kind::kDevice: {
      auto* d = static_cast<Device*>(object);
      for (Viewport* v : std::vector<Viewport*>(d->viewports)) Free(v);
      FreeDeviceResources(d);
      break;
    }
    default:
      break;
  }
  delete object;
}

void BuryBuffer(unsigned name, void* memory) {
  Engine& e = TheEngine();
  e.dead_buffers.push_back(name);
  if (memory) e.dead_memory.push_back(memory);
}
void BuryTexture(unsigned name) { TheEngine().dead_textures.push_back(name); }
void BuryFramebuffer(unsigned name) { TheEngine().dead_framebuffers.push_back(name); }
void BuryRenderbuffer(unsigned name) { TheEngine().dead_renderbuffers.push_back(name); }

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Resolves any object handle, faces included (they keep app data).
static Object* AnyObject(RLObject handle, RLError* err) {
  const Slot* slot = TheEngine().pool.Find(handle);
  if (!slot) {
    *err = RLERR_OBJECT_EXPECTED;
    return nullptr;
  }
  *err = RLERR_NONE;
  return slot->kind == Kind::kFace ? nullptr : slot->object;
}

}  // namespace rl

using namespace rl;

RL_API void rl_free(void* block) { std::free(block); }

RL_API RLError rl_object_reference(RLObject object) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return err;
  if (o) ++o->refs;
  return RLERR_NONE;
}

RL_API RLError rl_object_destroy(RLObject object) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return err;
  if (!o) return RLERR_NONE;  // faces go with their mesh
  if (o->refs > 0) {
    if (--o->refs > 0 || o->holders > 0) return RLERR_NONE;
    Free(o);
  } else if (o->holders <= 0 || o->kind == Kind::kViewport) {
    // Roots go; a viewport goes from its device at once.
    Free(o);
  }
  return RLERR_NONE;
}

RL_API RLError rl_object_set_app_data(RLObject object, void* data) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return err;
  if (o) {
    o->app_data = data;
  } else {
    GetFace(object).face->app_data = data;
  }
  return RLERR_NONE;
}

RL_API void* rl_object_get_app_data(RLObject object) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return nullptr;
  return o ? o->app_data : GetFace(object).face->app_data;
}

RL_API RLError rl_object_add_destroy_callback(RLObject object, RLDestroyCallback callback, void* arg) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return err;
  if (!o) return RLERR_BAD_TYPE;
  if (!callback) return RLERR_BAD_VALUE;
  o->destroy_callbacks.push_back({callback, arg});
  return RLERR_NONE;
}

RL_API RLError rl_object_delete_destroy_callback(RLObject object, RLDestroyCallback callback, void* arg) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return err;
  if (!o) return RLERR_BAD_TYPE;
  auto& list = o->destroy_callbacks;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const DestroyEntry& e) { return e.callback == callback && e.arg == arg; });
  if (it == list.end()) return RLERR_NOT_FOUND;
  list.erase(it);
  return RLERR_NONE;
}

RL_API RLError rl_object_get_destroy_callbacks(RLObject object, int* count, RLDestroyCallback** callbacks,
                                               void*** args) {
  RL_LOCK;
  RLError err;
  Object* o = AnyObject(object, &err);
  if (err) return err;
  if (!o) return RLERR_BAD_TYPE;
  if (!count || !callbacks || !args) return RLERR_BAD_VALUE;
  size_t n = o->destroy_callbacks.size();
  // malloc(0) may give null; one spare entry keeps the arrays real.
  auto* fns = static_cast<RLDestroyCallback*>(std::malloc((n + 1) * sizeof(RLDestroyCallback)));
  auto* as = static_cast<void**>(std::malloc((n + 1) * sizeof(void*)));
  if (!fns || !as) {
    std::free(fns);
    std::free(as);
    return RLERR_NO_MEMORY;
  }
  for (size_t i = 0; i < n; ++i) {
    fns[i] = o->destroy_callbacks[i].callback;
    as[i] = o->destroy_callbacks[i].arg;
  }
  *count = static_cast<int>(n);
  *callbacks = fns;
  *args = as;
  return RLERR_NONE;
}

// ---- colours ----

static uint32_t ColorByte(RLValue v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<uint32_t>(std::floor(v * 255.0 + 0.5));
}

RL_API RLColor rl_create_color_rgba(RLValue red, RLValue green, RLValue blue, RLValue alpha) {
  return (ColorByte(alpha) << 24) | (ColorByte(red) << 16) | (ColorByte(green) << 8) | ColorByte(blue);
}
RL_API RLValue rl_color_get_red(RLColor c) { return ((c >> 16) & 0xFF) / 255.0f; }
RL_API RLValue rl_color_get_green(RLColor c) { return ((c >> 8) & 0xFF) / 255.0f; }
RL_API RLValue rl_color_get_blue(RLColor c) { return (c & 0xFF) / 255.0f; }
RL_API RLValue rl_color_get_alpha(RLColor c) { return ((c >> 24) & 0xFF) / 255.0f; }
