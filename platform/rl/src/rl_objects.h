// The engine's objects, their handle pool and their lifetime rules.
//
// Objects sit in one pool; a handle is a slot index (low 24 bits) and the
// slot's generation (7 bits above it, never 0). A slot's generation moves on
// when its object goes, so old handles stop matching; past its last
// generation it starts again at the first. Freed slots come back first in,
// first out, and only while at least kMinFreeSlots wait: a slot is used
// again only once kMinFreeSlots - 1 others have been freed after it, so a
// handle comes back only after some 127 x kMinFreeSlots objects have gone.
// (Retiring a slot for good instead would keep its memory for as long as
// the program runs, and after 2^31 objects in all, however few at a time,
// none could be made.) Faces live inside their mesh: their slots point at
// the mesh and a face number.
//
// Lifetime: `holders` counts the frames, meshes and viewports that keep an
// object, `refs` the program's references. An object nothing holds is a root;
// it goes on rl_object_destroy or when its last holder lets it go.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "rl.h"
#include "rl_lock.h"
#include "rl_math.h"

namespace rl {

enum class Kind : uint8_t { kNone, kFrame, kMesh, kFace, kMaterial, kTexture, kLight, kViewport, kDevice };

struct DestroyEntry {
  RLDestroyCallback callback;
  void* arg;
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  RLObject handle = 0;
  int holders = 0;
  int refs = 0;
  bool dying = false;
  void* app_data = nullptr;
  std::vector<DestroyEntry> destroy_callbacks;
};

struct Texture;
struct Light;
struct Mesh;
struct Device;
struct Viewport;
class SceneBatches;

struct MoveEntry {
  RLFrameMoveCallback callback;
  void* arg;
};

struct Frame : Object {
  Frame() : Object(Kind::kFrame) {}
  Frame* parent = nullptr;
  std::vector<Frame*> children;
  Mat4 local = Mat4::Identity();
  std::vector<Object*> visuals;  // meshes and decal textures
  std::vector<Light*> lights;
  std::vector<MoveEntry> moves;
  // Counts over the frame and everything below it: the visuals, and the
  // move callbacks. A subtree without visuals can move without changing
  // what the scene's meshes look like, and one without callbacks is not
  // walked by rl_frame_move.
  int visuals_below = 0;
  int moves_below = 0;
  RLColor background = 0xFF000000u;
  // The merged vertex and index buffers of what is drawn below this frame,
  // made the first time it is rendered as a scene (rl_batch.h); owned.
  SceneBatches* batches = nullptr;
};

struct Material : Object {
  Material() : Object(Kind::kMaterial) {}
  float intensity = 0;
  float power = 0;
};

struct Texture : Object {
  Texture() : Object(Kind::kTexture) {}
  RLImage* image = nullptr;
  int width = 0, height = 0;
  int decal_x = 0, decal_y = 0;
  int decal_scale = 1;
  unsigned gl_texture = 0;
  // Reads texel (x, y) (repeating) as 0xAARRGGBB.
  uint32_t Texel(int x, int y) const;
};

struct Light : Object {
  Light() : Object(Kind::kLight) {}
  int type = RL_LIGHT_AMBIENT;
  RLColor color = 0xFFFFFFFFu;
  float umbra = 0.4f;
  float penumbra = 0.8f;
};

struct Corner {
  int vertex;
  int normal;
};

// A face's corners. Nearly every face has three or four, kept in place;
// longer ones move to a block of their own, whose address takes the place
// of the corners kept in place. A large world's meshes hold hundreds of
// thousands of faces: a heap block for each made building and freeing them
// slow, and every byte of the list is one more for each of them.
class CornerList {
 public:
  CornerList() = default;
  CornerList(const CornerList& other) { Append(other.data(), other.size_); }
  CornerList(CornerList&& other) noexcept { Take(other); }
  CornerList& operator=(const CornerList& other) {
    if (this != &other) {
      size_ = 0;
      Append(other.data(), other.size_);
    }
    return *this;
  }
  CornerList& operator=(CornerList&& other) noexcept {
    if (this != &other) {
      FreeBlock();
      Take(other);
    }
    return *this;
  }
  ~CornerList() { FreeBlock(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Corner* data() { return InBlock() ? room_.block : room_.in_place; }
  const Corner* data() const { return InBlock() ? room_.block : room_.in_place; }
  Corner& operator[](size_t i) { return data()[i]; }
  const Corner& operator[](size_t i) const { return data()[i]; }
  Corner* begin() { return data(); }
  Corner* end() { return data() + size_; }
  const Corner* begin() const { return data(); }
  const Corner* end() const { return data() + size_; }

  void reserve(size_t n) {
    if (n <= capacity_) return;
    if (n > kMost) throw std::bad_alloc();  // more corners than the list can count
    auto* grown = new Corner[n];
    std::copy(data(), data() + size_, grown);
    FreeBlock();
    room_.block = grown;
    capacity_ = uint32_t(n);
  }
  // Makes the list n corners long and gives where they are, for the caller
  // to write them all (a face made whole at once).
  Corner* Resize(size_t n) {
    reserve(n);
    size_ = uint32_t(n);
    return data();
  }
  void push_back(const Corner& c) {
    if (size_ == capacity_) reserve(size_t(capacity_) * 2);
    data()[size_++] = c;
  }

 private:
  static constexpr uint32_t kInPlace = 4;
  static constexpr size_t kMost = UINT32_MAX;

  bool InBlock() const { return capacity_ > kInPlace; }
  void FreeBlock() {
    if (InBlock()) delete[] room_.block;
  }
  void Append(const Corner* from, size_t n) {
    reserve(size_t(size_) + n);
    std::copy(from, from + n, data() + size_);
    size_ += uint32_t(n);
  }
  void Take(CornerList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.InBlock())
      room_.block = other.room_.block;
    else
      std::copy(other.room_.in_place, other.room_.in_place + size_, room_.in_place);
    other.size_ = 0;
    other.capacity_ = kInPlace;
  }

  union Room {
    Corner in_place[kInPlace];
    Corner* block;
  } room_;
  uint32_t size_ = 0;
  uint32_t capacity_ = kInPlace;
};

struct FaceData {
  RLFace handle = 0;
  RLColor color = 0xFFFFFFFFu;
  Material* material = nullptr;
  void* app_data = nullptr;
  CornerList corners;
};

struct Vertex {
  float x, y, z;
  float u = 0, v = 0;
  RLColor color = 0xFFFFFFFFu;
  bool has_color = false;
};

struct Mesh : Object {
  Mesh() : Object(Kind::kMesh), revision(++revisions) {}
  std::vector<Vertex> vertices;
  std::vector<RLVector> normals;
  std::vector<FaceData> faces;
  Texture* texture = nullptr;
  int per_vertex_colors = 0;  // the bool option
  int unlit = 0;              // int option a
  int option_b = 0;
  int face_byte_first = 0, face_byte_second = 0;
  // Moves on with every change the picture depends on. No two meshes ever
  // have the same one (all are counted in `revisions`, under the engine
  // lock): what the renderer keeps of a mesh that has gone is never taken
  // for a later mesh that comes to have its handle.
  uint64_t revision;
  static inline uint64_t revisions = 0;
  // Bounding box in the mesh's coordinates, for picking.
  uint64_t bounds_revision = 0;
  Vec3 bounds_min, bounds_max;
  void Touch();  // the revision moves on, and so does the engine's epoch
  void UpdateBounds();
};

struct Rect {
  int left, top, right, bottom;
};

struct Viewport : Object {
  Viewport() : Object(Kind::kViewport) {}
  Device* device = nullptr;
  Frame* camera = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  double front = 1.0, back = 100.0, field = 0.4;
  int projection = RL_PROJECT_PERSPECTIVE;
};

struct Device : Object {
  Device() : Object(Kind::kDevice) {}
  HWND window = nullptr;
  int width = 0, height = 0;
  int shades = 32, dither = 1, driver_mode = 0, quality = 3, activate_state = 0;
  std::vector<Viewport*> viewports;
  unsigned fbo = 0, color_rb = 0, depth_rb = 0;
  bool targets_failed = false;  // the framebuffer could not be made
  // Until a mesh or a decal is drawn into it, a device's picture is its
  // viewports' clears alone: they are kept here (the later ones last), the
  // picture is painted from them on the CPU, and the framebuffer is made,
  // with them replayed into it, by the first drawing that needs OpenGL. A
  // page with nothing to draw then never waits for OpenGL's start-up.
  struct Clear {
    Rect rect;      // in device pixels, the first row the top of the picture
    uint32_t color; // as read back: 0xFFRRGGBB
  };
  std::vector<Clear> clears;
  std::vector<uint32_t> shown;  // the pixels last copied to the window
  std::vector<uint32_t> frame;  // the pixels read back for the current update
  bool shown_valid = false;
  std::vector<Rect> marked;
  std::vector<Rect> last_update;
};

// ---- engine state ----
struct Slot {
  Object* object = nullptr;
  uint32_t face = 0;
  uint8_t generation = 1;
  Kind kind = Kind::kNone;
};

class Pool {
 public:
  Pool();
  // Inline, as a mesh's faces are added by the hundred thousand.
  RLObject Add(Object* object, Kind kind, uint32_t face = 0) {
    uint32_t index;
    if (!free_.empty() && (free_.size() >= kMinFreeSlots || slots_.size() > kIndexMask)) {
      index = free_.front();
      free_.pop_front();
    } else {
      if (slots_.size() > kIndexMask) return 0;
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.object = object;
    s.face = face;
    s.kind = kind;
    return static_cast<RLObject>((static_cast<uint32_t>(s.generation) << kIndexBits) | index);
  }
  void Remove(RLObject handle);
  // The slots made so far, in use or free (a test hook reads it).
  size_t Size() const { return slots_.size(); }
  // Inline: every entry point resolves its handles through it.
  const Slot* Find(RLObject handle) const {
    if (handle <= 0) return nullptr;
    uint32_t index = static_cast<uint32_t>(handle) & kIndexMask;
    uint32_t generation = static_cast<uint32_t>(handle) >> kIndexBits;
    if (index == 0 || index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    if (s.kind == Kind::kNone || s.generation != generation) return nullptr;
    return &s;
  }

 private:
  static constexpr uint32_t kIndexBits = 24;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  static constexpr uint8_t kMaxGeneration = 127;
  static constexpr size_t kMinFreeSlots = 1024;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
};

struct Engine {
  RecursiveLock mutex;
  Pool pool;
  int default_texture_colors = 64;
  int default_texture_shades = 16;
  // Moves on with every change to what the scenes draw or where: meshes,
  // visuals, lights, the tree, transforms of frames that hold visuals, and
  // every object that goes. While it stands still, a scene drawn again is
  // the same scene seen from elsewhere.
  uint64_t epoch = 1;
  // Off (a test hook, rl_test_set_merging, or PALIX_MERGE_MESHES=0 in the
  // environment): every mesh is drawn on its own and every face as it is,
  // as the engine drew before it merged meshes.
  bool merging = true;
  // Off (a test hook, rl_test_set_pinned_memory): GL keeps copies of the
  // merged buffers of its own even where it can draw from ours.
  bool pin_memory = true;
  // Off (a test hook, rl_test_set_occlusion, or PALIX_OCCLUSION=0 in the
  // environment): a render draws every cluster in the view, hidden or not.
  bool occlusion = true;
  // GL names whose objects went while no GL context was current.
  std::vector<unsigned> dead_buffers, dead_textures, dead_framebuffers, dead_renderbuffers;
  // The memory dead buffers were drawn from (GlFillBuffer), freed once they
  // are deleted.
  std::vector<void*> dead_memory;
};

Engine* MakeEngine();
// Inline, as every entry point asks for it more than once. Never destroyed:
// objects the program leaks at exit must not be torn down after the GL
// driver has gone.
inline Engine& TheEngine() {
  static Engine* const engine = MakeEngine();
  return *engine;
}

// Every entry point holds the engine lock for its whole run; callbacks that
// come back into the engine take it again (it is recursive).
using EngineLock = std::lock_guard<RecursiveLock>;
#define RL_LOCK ::rl::EngineLock rl_engine_lock_(::rl::TheEngine().mutex)

// Looks a handle up as an object of the given kind; err receives 1 for no
// object and 2 for another kind.
template <typename T>
T* Get(RLObject handle, Kind kind, RLError* err = nullptr) {
  const Slot* slot = TheEngine().pool.Find(handle);
  if (!slot || slot->kind == Kind::kFace) {
    if (err) *err = slot ? RLERR_BAD_TYPE : RLERR_OBJECT_EXPECTED;
    return nullptr;
  }
  if (slot->kind != kind) {
    if (err) *err = RLERR_BAD_TYPE;
    return nullptr;
  }
  if (err) *err = RLERR_NONE;
  return static_cast<T*>(slot->object);
}

// A face handle resolved to its mesh and face record.
struct FaceRef {
  Mesh* mesh = nullptr;
  FaceData* face = nullptr;
};
inline FaceRef GetFace(RLFace handle, RLError* err = nullptr) {
  const Slot* slot = TheEngine().pool.Find(handle);
  if (!slot || slot->kind != Kind::kFace) {
    if (err) *err = slot ? RLERR_BAD_TYPE : RLERR_OBJECT_EXPECTED;
    return {};
  }
  if (err) *err = RLERR_NONE;
  auto* mesh = static_cast<Mesh*>(slot->object);
  return {mesh, &mesh->faces[slot->face]};
}

// The epoch moves on (see Engine::epoch).
inline void Changed() { ++TheEngine().epoch; }
// Adds to the counts below of a frame and of all its ancestors.
void AddBelow(Frame* frame, int visuals, int moves);
// Takes a frame out of its parent's list of children (where it stands once).
// The list is searched from its end, so detaching the children of a frame
// last to first costs one step each, not a pass over the whole list.
void RemoveFromSiblings(Frame* frame);

RLObject Register(Object* object);
void Hold(Object* object);
void Release(Object* object);
// Runs the destroy callbacks, retires the handle, lets go of everything the
// object holds and deletes it.
void Free(Object* object);

// World matrix of a frame: local times the parent's world.
Mat4 WorldMatrix(const Frame* frame);
Frame* RootOf(Frame* frame);

// Calls visit(frame, matrix) for a frame and every frame below it, each
// parent before its children and the children in order, where a frame's
// matrix is its local matrix times its parent's (the root's is given). An
// explicit stack rather than recursion: a tree of frames may be thousands
// of levels deep. The visit must leave the tree as it is.
template <typename F, typename Visit>
void ForEachFrameBelow(F* root, const Mat4& root_matrix, Visit visit) {
  std::vector<std::pair<F*, Mat4>> stack{{root, root_matrix}};
  while (!stack.empty()) {
    auto [f, matrix] = stack.back();
    stack.pop_back();
    visit(f, matrix);
    for (auto c = f->children.rbegin(); c != f->children.rend(); ++c) stack.push_back({*c, (*c)->local * matrix});
  }
}

// GL names to delete the next time a context is current.
// With `memory`, the block (from malloc) the buffer is drawn from.
void BuryBuffer(unsigned name, void* memory = nullptr);
void BuryTexture(unsigned name);
void BuryFramebuffer(unsigned name);
void BuryRenderbuffer(unsigned name);

bool IsPowerOfTwo(int n);

}  // namespace rl
