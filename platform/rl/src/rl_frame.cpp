// Frames: the tree, local transforms, visuals, lights and move callbacks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rl_objects.h"
#include "rl_test.h"

namespace rl {

// Climbs the parent links from `frame` to its root looking for `candidate`. rl_frame_add_child
// asks it whether the new parent lies inside the child's own subtree.
static bool IsAncestorOrSelf(const Frame* candidate, const Frame* frame) {
  for (const Frame* f = frame; f; f = f->parent)
    if (f == candidate) return true;
  return false;
}

// Moves child out of its parent's list without letting it go.
static void Unlink(Frame* child) {
  if (!child->parent) return;
  // The subtree's counts come off the old ancestors while the parent link still leads to them, so
  // the link is cleared last. The hold the parent had on the child is left standing: the caller
  // passes it on or releases it.
  AddBelow(child->parent, -child->visuals_below, -child->moves_below);
  Changed();
  RemoveFromSiblings(child);
  child->parent = nullptr;
}

// A point goes through `local` first and the parent's matrix after it (world = local * parent's
// world), so the left factor acts first. With a local translation of 5 along x and a scale of 2 as
// `m`, x = 1 becomes 1 * 2 + 5 = 7 with RL_COMBINE_BEFORE and (1 + 5) * 2 = 12 with
// RL_COMBINE_AFTER.
static RLError Combine(Frame* f, int combine, const Mat4& m) {
  if (f->visuals_below > 0) Changed();
  switch (combine) {
    case RL_COMBINE_REPLACE:
      f->local = m;
      return RLERR_NONE;
    case RL_COMBINE_BEFORE:
      f->local = m * f->local;
      return RLERR_NONE;
    case RL_COMBINE_AFTER:
      f->local = f->local * m;
      return RLERR_NONE;
    default:
      return RLERR_BAD_VALUE;
  }
}

// Hands out the handles of a list in a malloc'ed block that becomes the caller's. The handles
// carry no hold of their own, and the outputs are written only on success.
template <typename T>
static RLError CopyOut(const std::vector<T*>& list, int* count, RLObject** out) {
  if (!count || !out) return RLERR_BAD_VALUE;
  // The spare element keeps the size above zero: malloc(0) may return null, and an empty list
  // would then be reported as out of memory.
  auto* a = static_cast<RLObject*>(std::malloc((list.size() + 1) * sizeof(RLObject)));
  if (!a) return RLERR_NO_MEMORY;
  for (size_t i = 0; i < list.size(); ++i) a[i] = list[i]->handle;
  *count = static_cast<int>(list.size());
  *out = a;
  return RLERR_NONE;
}

// Walks the move callbacks depth first, into the subtrees that have any.
// Callbacks may attach, detach or free frames, so the walk goes by handles
// and checks each frame again when it comes to it: still there, and still
// the child of the frame it was found under. The stack is shared by nested
// walks (a callback may move another tree), each using what lies above its
// own start.
static void Move(RLFrame root) {
  static std::vector<std::pair<RLFrame, RLFrame>> stack;  // a frame and the parent it was found under
  const size_t base = stack.size();
  stack.push_back({root, 0});
  while (stack.size() > base) {
    // Copied out before the pop, since the entry goes away with it and a nested walk may
    // reallocate the stack.
    auto [handle, parent] = stack.back();
    stack.pop_back();
    Frame* f = Get<Frame>(handle, Kind::kFrame);
    // The count is looked at again here because a callback run since the push may have removed the
    // last callback below this frame.
    if (!f || f->moves_below <= 0) continue;
    // The root was pushed with parent 0 and skips this check, so a walk can start at a frame that
    // itself has a parent.
    if (parent) {
      Frame* p = Get<Frame>(parent, Kind::kFrame);
      if (!p || f->parent != p) continue;
    }
    if (!f->moves.empty()) {
      // The loop runs over a copy because a callback may add or remove entries of this very frame.
      // An entry added meanwhile waits for the next walk.
      auto moves = f->moves;
      for (const MoveEntry& m : moves) {
        // Looked up anew for each entry, as the callback before may have freed the frame.
        f = Get<Frame>(handle, Kind::kFrame);
        if (!f) break;
        auto& now = f->moves;
        // An entry removed by an earlier callback is not called any more. Entries are compared by
        // value: if the same pair was added twice and its first call removes one, the other still
        // matches and the second call is made.
        bool still = std::any_of(now.begin(), now.end(),
                                 [&](const MoveEntry& e) { return e.callback == m.callback && e.arg == m.arg; });
        if (still) m.callback(handle, m.arg);
      }
      f = Get<Frame>(handle, Kind::kFrame);
      if (!f) continue;
    }
    // Pushed last to first, so that the first child is popped first and its whole subtree is
    // walked before its next sibling. The list is read after the frame's callbacks have run, so
    // children they attached are walked too.
    for (auto c = f->children.rbegin(); c != f->children.rend(); ++c)
      if ((*c)->moves_below > 0) stack.push_back({(*c)->handle, handle});
  }
}

}  // namespace rl

using namespace rl;

RL_API RLFrame rl_create_frame(RLFrame parent) {
  RL_LOCK;
  Frame* p = nullptr;
  if (parent) {
    p = Get<Frame>(parent, Kind::kFrame);
    if (!p) return 0;
  }
  auto* f = new Frame;
  if (!Register(f)) return 0;
  // The parent's list takes a hold of its own, which rl_frame_delete_child releases. A new frame
  // has no visuals or callbacks yet, so the counts above it stay as they are.
  if (p) {
    f->parent = p;
    p->children.push_back(f);
    Hold(f);
    Changed();
  }
  return f->handle;
}

// Moves a frame, with all below it, under another parent without moving it in the world: its local
// transform is worked out anew. Under a parent at x = 10, a child standing at x = 12 gets a local
// x of 2.
RL_API RLError rl_frame_add_child(RLFrame parent, RLFrame child) {
  RL_LOCK;
  RLError err;
  Frame* p = Get<Frame>(parent, Kind::kFrame, &err);
  if (!p) return err;
  Frame* c = Get<Frame>(child, Kind::kFrame, &err);
  if (!c) return err;
  // Hanging a frame below itself would close a ring of parent links, and the loops that climb them
  // would not end.
  if (IsAncestorOrSelf(c, p)) return RLERR_BAD_VALUE;
  if (c->parent == p) return RLERR_NONE;
  Mat4 inverse;
  Inverse(WorldMatrix(p), inverse);
  // The world matrix and `was_held` both depend on the old parent, so they are taken before Unlink
  // cuts the link.
  Mat4 world = WorldMatrix(c);
  bool was_held = c->parent != nullptr;
  Unlink(c);
  c->local = world * inverse;
  c->parent = p;
  p->children.push_back(c);
  AddBelow(p, c->visuals_below, c->moves_below);
  Changed();
  if (!was_held) Hold(c);  // the new parent takes over the old parent's hold
  return RLERR_NONE;
}

RL_API RLError rl_frame_delete_child(RLFrame parent, RLFrame child) {
  RL_LOCK;
  RLError err;
  Frame* p = Get<Frame>(parent, Kind::kFrame, &err);
  if (!p) return err;
  Frame* c = Get<Frame>(child, Kind::kFrame, &err);
  if (!c) return err;
  if (c->parent != p) return RLERR_NOT_FOUND;
  // The detached frame becomes a root, where local and world are the same, so it takes its world
  // matrix while the parent can still be reached. Release comes last because it may free the
  // frame.
  c->local = WorldMatrix(c);
  Unlink(c);
  Release(c);
  return RLERR_NONE;
}

RL_API RLError rl_frame_get_children(RLFrame frame, int* count, RLFrame** children) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  return CopyOut(f->children, count, children);
}

// Returns 0 both for a frame without a parent and for a handle that is no frame.
RL_API RLFrame rl_frame_get_parent(RLFrame frame) {
  RL_LOCK;
  Frame* f = Get<Frame>(frame, Kind::kFrame);
  return f && f->parent ? f->parent->handle : 0;
}

RL_API RLError rl_frame_add_transform(RLFrame frame, int combine, RLMatrix4d matrix) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  if (!matrix) return RLERR_BAD_VALUE;
  return Combine(f, combine, Mat4::FromFloat(matrix));
}

RL_API RLError rl_frame_add_translation(RLFrame frame, int combine, RLValue x, RLValue y, RLValue z) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  return Combine(f, combine, Mat4::Translation(x, y, z));
}

RL_API RLError rl_frame_add_scale(RLFrame frame, int combine, RLValue sx, RLValue sy, RLValue sz) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  return Combine(f, combine, Mat4::Scale(sx, sy, sz));
}

RL_API RLError rl_frame_get_transform(RLFrame frame, RLMatrix4d matrix) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  if (!matrix) return RLERR_BAD_VALUE;
  f->local.ToFloat(matrix);
  return RLERR_NONE;
}

// Takes the frame's origin to world space and, given a reference, on into that frame's space.
// Without rotation or scale, a frame at x = 12 seen from a reference at x = 10 is at 2. A bad
// reference leaves `position` unwritten.
RL_API RLError rl_frame_get_position(RLFrame frame, RLFrame reference, RLVector* position) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  if (!position) return RLERR_BAD_VALUE;
  Vec3 p = TransformPoint(WorldMatrix(f), {});
  if (reference) {
    Frame* r = Get<Frame>(reference, Kind::kFrame, &err);
    if (!r) return err;
    Mat4 inverse;
    Inverse(WorldMatrix(r), inverse);
    p = TransformPoint(inverse, p);
  }
  *position = ToRL(p);
  return RLERR_NONE;
}

RL_API RLError rl_frame_transform(RLFrame frame, RLVector* world, const RLVector* local) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  if (!world || !local) return RLERR_BAD_VALUE;
  *world = ToRL(TransformPoint(WorldMatrix(f), ToVec(*local)));
  return RLERR_NONE;
}

RL_API RLError rl_frame_inverse_transform(RLFrame frame, RLVector* local, const RLVector* world) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  if (!world || !local) return RLERR_BAD_VALUE;
  Mat4 inverse;
  Inverse(WorldMatrix(f), inverse);
  *local = ToRL(TransformPoint(inverse, ToVec(*world)));
  return RLERR_NONE;
}

RL_API RLError rl_frame_set_scene_background(RLFrame frame, RLColor color) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  f->background = color;
  return RLERR_NONE;
}

RL_API RLError rl_frame_add_callback(RLFrame frame, RLFrameMoveCallback callback, void* arg) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  if (!callback) return RLERR_BAD_VALUE;
  // The same callback and argument may be added more than once: each entry is called, and each
  // removal takes one away.
  f->moves.push_back({callback, arg});
  // Move skips subtrees whose count is 0, so the count must follow the list here and in
  // rl_frame_remove_callback.
  AddBelow(f, 0, 1);
  return RLERR_NONE;
}

RL_API RLError rl_frame_remove_callback(RLFrame frame, RLFrameMoveCallback callback, void* arg) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  auto& list = f->moves;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const MoveEntry& e) { return e.callback == callback && e.arg == arg; });
  if (it == list.end()) return RLERR_NOT_FOUND;
  list.erase(it);
  AddBelow(f, 0, -1);
  return RLERR_NONE;
}

RL_API RLError rl_frame_move(RLFrame frame) {
  RL_LOCK;
  RLError err;
  if (!Get<Frame>(frame, Kind::kFrame, &err)) return err;
  // Passes the handle and not the pointer just checked, as the callbacks may free even this frame.
  Move(frame);
  return RLERR_NONE;
}

RL_API RLError rl_frame_add_visual(RLFrame frame, RLVisual visual) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  // A visual may be of either of two kinds, so the slot is looked up directly and its kind checked
  // by hand.
  const Slot* slot = TheEngine().pool.Find(visual);
  if (!slot) return RLERR_OBJECT_EXPECTED;
  if (slot->kind != Kind::kMesh && slot->kind != Kind::kTexture) return RLERR_BAD_TYPE;
  f->visuals.push_back(slot->object);
  Hold(slot->object);
  AddBelow(f, 1, 0);
  Changed();
  return RLERR_NONE;
}

RL_API RLError rl_frame_delete_visual(RLFrame frame, RLVisual visual) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  const Slot* slot = TheEngine().pool.Find(visual);
  if (!slot) return RLERR_OBJECT_EXPECTED;
  auto it = std::find(f->visuals.begin(), f->visuals.end(), slot->object);
  if (it == f->visuals.end()) return RLERR_NOT_FOUND;
  // Kept because erasing invalidates the iterator. The release waits until the list no longer
  // points at the object, which may be freed by it.
  Object* o = *it;
  f->visuals.erase(it);
  AddBelow(f, -1, 0);
  Changed();
  Release(o);
  return RLERR_NONE;
}

RL_API RLError rl_frame_add_light(RLFrame frame, RLLight light) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  Light* l = Get<Light>(light, Kind::kLight, &err);
  if (!l) return err;
  f->lights.push_back(l);
  Hold(l);
  Changed();
  return RLERR_NONE;
}

RL_API RLError rl_frame_get_lights(RLFrame frame, int* count, RLLight** lights) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  return CopyOut(f->lights, count, lights);
}

// ---- lights ----

RL_API RLLight rl_create_light_rgb(int type, RLColor color) {
  RL_LOCK;
  if (type < RL_LIGHT_AMBIENT || type > RL_LIGHT_DIRECTIONAL) return 0;
  auto* l = new Light;
  l->type = type;
  // Lights are kept opaque whatever alpha is passed in: 0x00112233 is stored as 0xFF112233.
  l->color = color | 0xFF000000u;
  return Register(l);
}

RL_API RLLight rl_create_light(int type, RLValue red, RLValue green, RLValue blue) {
  // Takes no lock of its own: rl_create_light_rgb does, and it checks the type as well.
  return rl_create_light_rgb(type, rl_create_color_rgba(red, green, blue, 1));
}

RL_API RLError rl_light_set_color_rgb(RLLight light, RLColor color) {
  RL_LOCK;
  RLError err;
  Light* l = Get<Light>(light, Kind::kLight, &err);
  if (!l) return err;
  l->color = color | 0xFF000000u;
  return RLERR_NONE;
}

RL_API RLError rl_light_set_umbra(RLLight light, RLValue angle) {
  RL_LOCK;
  RLError err;
  Light* l = Get<Light>(light, Kind::kLight, &err);
  if (!l) return err;
  // Written as a negation so that NaN, for which every comparison is false, is refused along with
  // negative angles.
  if (!(angle >= 0)) return RLERR_BAD_VALUE;
  l->umbra = angle;
  return RLERR_NONE;
}

RL_API RLError rl_light_set_penumbra(RLLight light, RLValue angle) {
  RL_LOCK;
  RLError err;
  Light* l = Get<Light>(light, Kind::kLight, &err);
  if (!l) return err;
  if (!(angle >= 0)) return RLERR_BAD_VALUE;
  l->penumbra = angle;
  return RLERR_NONE;
}

// Each output is optional: a null pointer skips that value.
RL_API RLError rl_test_light_get(RLLight light, int* type, RLColor* color, RLValue* umbra, RLValue* penumbra) {
  RL_LOCK;
  RLError err;
  Light* l = Get<Light>(light, Kind::kLight, &err);
  if (!l) return err;
  if (type) *type = l->type;
  if (color) *color = l->color;
  if (umbra) *umbra = l->umbra;
  if (penumbra) *penumbra = l->penumbra;
  return RLERR_NONE;
}

RL_API RLError rl_test_frame_get_visuals(RLFrame frame, int* count, RLVisual** visuals) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(frame, Kind::kFrame, &err);
  if (!f) return err;
  return CopyOut(f->visuals, count, visuals);
}

RL_API int rl_test_object_slots(void) {
  RL_LOCK;
  return int(TheEngine().pool.Size());
}
