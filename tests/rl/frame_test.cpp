// Frames, transforms, callbacks and lifetime.
#include <gtest/gtest.h>

#include <vector>

#include "rl.h"
#include "rl_test.h"

namespace {

void ExpectNear(const RLVector& a, const RLVector& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

RLVector Position(RLFrame f) {
  RLVector p{};
  rl_frame_get_position(f, 0, &p);
  return p;
}

// Translation by 1 then scale by 2: combine 1 puts M before (M acts first),
// combine 2 after.
TEST(RlFrame, CombineOrder) {
  struct Row {
    int first, second;
    RLVector expected;  // where the origin goes
  } rows[] = {
      // local = T, then S before: S * T maps the origin to (1, 0, 0).
      {RL_COMBINE_REPLACE, RL_COMBINE_BEFORE, {1, 0, 0}},
      // local = T, then S after: T * S maps it to (2, 0, 0).
      {RL_COMBINE_REPLACE, RL_COMBINE_AFTER, {2, 0, 0}},
  };
  for (const Row& row : rows) {
    RLFrame f = rl_create_frame(0);
    rl_frame_add_translation(f, row.first, 1, 0, 0);
    rl_frame_add_scale(f, row.second, 2, 2, 2);
    ExpectNear(Position(f), row.expected, "combine");
    RLMatrix4d m;
    rl_frame_get_transform(f, m);
    EXPECT_EQ(m[0][3], 0);
    EXPECT_EQ(m[3][3], 1);
    rl_object_destroy(f);
  }
  RLFrame f = rl_create_frame(0);
  EXPECT_EQ(rl_frame_add_scale(f, 7, 1, 1, 1), RLERR_BAD_VALUE);
  rl_object_destroy(f);
}

TEST(RlFrame, TransformRoundTrips) {
  RLFrame root = rl_create_frame(0);
  rl_frame_add_scale(root, RL_COMBINE_REPLACE, 1, 1, -1);
  RLFrame a = rl_create_frame(root);
  RLMatrix4d rot = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}};
  rl_frame_add_transform(a, RL_COMBINE_REPLACE, rot);
  RLFrame b = rl_create_frame(a);
  rl_frame_add_scale(b, RL_COMBINE_REPLACE, 2, 3, 0.5f);
  RLVector local{1, -2, 7}, world{}, back{};
  rl_frame_transform(b, &world, &local);
  // (1,-2,7) scaled (2,-6,3.5), rotated (6,2,3.5), moved (9,6,8.5), mirrored.
  ExpectNear(world, {9, 6, -8.5f}, "world");
  rl_frame_inverse_transform(b, &back, &world);
  ExpectNear(back, local, "back");
  RLVector relative{};
  rl_frame_get_position(b, a, &relative);
  ExpectNear(relative, {0, 0, 0}, "b in a");
  rl_frame_get_position(a, b, &relative);
  ExpectNear(relative, {0, 0, 0}, "a in b");
  rl_object_destroy(root);
}

// Re-parenting keeps the world position, and so does detaching.
TEST(RlFrame, ReparentingKeepsTheWorldPosition) {
  RLFrame root = rl_create_frame(0);
  RLFrame p1 = rl_create_frame(root);
  RLFrame p2 = rl_create_frame(root);
  rl_frame_add_translation(p1, RL_COMBINE_REPLACE, 1, 2, 3);
  rl_frame_add_scale(p2, RL_COMBINE_REPLACE, 2, 2, 2);
  rl_frame_add_translation(p2, RL_COMBINE_AFTER, -5, 0, 0);
  RLFrame child = rl_create_frame(p1);
  rl_frame_add_translation(child, RL_COMBINE_REPLACE, 1, 1, 1);
  ExpectNear(Position(child), {2, 3, 4}, "start");
  ASSERT_EQ(rl_frame_add_child(p2, child), 0);
  EXPECT_EQ(rl_frame_get_parent(child), p2);
  ExpectNear(Position(child), {2, 3, 4}, "after add_child");
  rl_object_reference(child);
  ASSERT_EQ(rl_frame_delete_child(p2, child), 0);
  EXPECT_EQ(rl_frame_get_parent(child), 0);
  ExpectNear(Position(child), {2, 3, 4}, "after delete_child");
  ASSERT_EQ(rl_frame_add_child(p1, child), 0);
  ExpectNear(Position(child), {2, 3, 4}, "attached again");
  EXPECT_EQ(rl_frame_delete_child(p2, child), RLERR_NOT_FOUND);
  int count = 0;
  RLFrame* children = nullptr;
  ASSERT_EQ(rl_frame_get_children(p1, &count, &children), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(children[0], child);
  rl_free(children);
  rl_object_destroy(child);  // drops the reference; p1 still holds it
  EXPECT_EQ(rl_frame_get_parent(child), p1);
  rl_object_destroy(root);
}

TEST(RlFrame, RefusesItselfAndItsAncestorsAsChildren) {
  RLFrame root = rl_create_frame(0);
  RLFrame mid = rl_create_frame(root);
  RLFrame leaf = rl_create_frame(mid);
  struct Row {
    RLFrame parent, child;
    RLError expected;
  } rows[] = {{leaf, leaf, RLERR_BAD_VALUE}, {leaf, mid, RLERR_BAD_VALUE}, {leaf, root, RLERR_BAD_VALUE},
              {mid, leaf, RLERR_NONE},       {root, leaf, RLERR_NONE},     {leaf, 0, RLERR_OBJECT_EXPECTED}};
  for (const Row& row : rows)
    EXPECT_EQ(rl_frame_add_child(row.parent, row.child), row.expected) << row.parent << " " << row.child;
  EXPECT_EQ(rl_frame_get_parent(leaf), root);
  rl_object_destroy(root);
}

// A move callback that swaps the frame's children, as level of detail does:
// the walk visits the child that is there once the callback has run, and
// never the one it took away.
struct SwapState {
  RLFrame a, b;
  std::vector<RLFrame> visited;
};

void Visit(RLFrame frame, void* arg) { static_cast<SwapState*>(arg)->visited.push_back(frame); }

void Swap(RLFrame frame, void* arg) {
  auto* s = static_cast<SwapState*>(arg);
  rl_frame_delete_child(frame, s->a);
  rl_frame_add_child(frame, s->b);
  std::swap(s->a, s->b);
}

TEST(RlFrame, MoveSurvivesCallbacksThatReparent) {
  RLFrame root = rl_create_frame(0);
  RLFrame lod = rl_create_frame(root);
  SwapState state;
  state.a = rl_create_frame(lod);
  state.b = rl_create_frame(lod);
  RLFrame grandchild = rl_create_frame(state.b);
  rl_object_reference(state.a);
  rl_object_reference(state.b);
  rl_frame_delete_child(lod, state.b);  // b waits outside, kept by the reference
  RLFrame first_a = state.a, first_b = state.b;
  ASSERT_EQ(rl_frame_add_callback(lod, Swap, &state), 0);
  for (RLFrame f : {root, lod, first_a, first_b, grandchild}) rl_frame_add_callback(f, Visit, &state);
  ASSERT_EQ(rl_frame_move(root), 0);
  // lod's own callbacks run first (swap, then visit), then its children: only b.
  std::vector<RLFrame> expected{root, lod, first_b, grandchild};
  EXPECT_EQ(state.visited, expected);
  state.visited.clear();
  ASSERT_EQ(rl_frame_move(root), 0);
  expected = {root, lod, first_a};
  EXPECT_EQ(state.visited, expected);
  EXPECT_EQ(rl_frame_remove_callback(lod, Swap, &state), 0);
  EXPECT_EQ(rl_frame_remove_callback(lod, Swap, &state), RLERR_NOT_FOUND);
  rl_object_destroy(root);
  rl_object_destroy(first_a);
  rl_object_destroy(first_b);
}

// The walk goes only into subtrees with callbacks, and finds a callback
// wherever its frame is moved to, as often as it is registered.
TEST(RlFrame, MoveFindsCallbacksWhereverTheirFramesHang) {
  RLFrame root = rl_create_frame(0);
  RLFrame left = rl_create_frame(root);
  RLFrame right = rl_create_frame(root);
  RLFrame deep = rl_create_frame(rl_create_frame(right));
  SwapState state{};
  ASSERT_EQ(rl_frame_add_callback(deep, Visit, &state), 0);
  ASSERT_EQ(rl_frame_add_callback(deep, Visit, &state), 0);
  struct Row {
    RLFrame parent;  // deep hangs here
    size_t visits;
  } rows[] = {{left, 2}, {root, 2}, {right, 2}};
  for (const Row& row : rows) {
    ASSERT_EQ(rl_frame_add_child(row.parent, deep), 0);
    state.visited.clear();
    ASSERT_EQ(rl_frame_move(root), 0);
    EXPECT_EQ(state.visited.size(), row.visits);
  }
  ASSERT_EQ(rl_frame_remove_callback(deep, Visit, &state), 0);
  state.visited.clear();
  ASSERT_EQ(rl_frame_move(root), 0);
  EXPECT_EQ(state.visited.size(), 1u);
  ASSERT_EQ(rl_frame_remove_callback(deep, Visit, &state), 0);
  // Out of the tree (kept by a reference), it is not walked; hung back
  // with a callback again, it is.
  rl_object_reference(deep);
  ASSERT_EQ(rl_frame_delete_child(right, deep), 0);
  ASSERT_EQ(rl_frame_add_callback(deep, Visit, &state), 0);
  state.visited.clear();
  ASSERT_EQ(rl_frame_move(root), 0);
  EXPECT_TRUE(state.visited.empty());
  ASSERT_EQ(rl_frame_add_child(left, deep), 0);
  ASSERT_EQ(rl_frame_move(root), 0);
  EXPECT_EQ(state.visited, std::vector<RLFrame>{deep});
  rl_object_destroy(deep);
  rl_object_destroy(root);
}

// A callback may destroy the very frame being walked.
void DestroyChild(RLFrame frame, void* arg) {
  (void)frame;
  rl_frame_delete_child(*static_cast<RLFrame*>(arg), frame);
}

TEST(RlFrame, MoveSurvivesACallbackThatFreesItsFrame) {
  RLFrame root = rl_create_frame(0);
  RLFrame child = rl_create_frame(root);
  RLFrame grandchild = rl_create_frame(child);
  rl_frame_add_callback(child, DestroyChild, &root);
  rl_frame_add_callback(child, DestroyChild, &root);
  EXPECT_EQ(rl_frame_move(root), 0);
  EXPECT_EQ(rl_frame_get_parent(grandchild), 0);  // gone with its parent
  EXPECT_EQ(rl_frame_move(child), RLERR_OBJECT_EXPECTED);
  rl_object_destroy(root);
}

struct DestroyLog {
  std::vector<std::pair<RLObject, int>> calls;  // object, callback id
  int app_data_seen = 0;
};

void OnDestroyA(RLObject object, void* arg) {
  auto* log = static_cast<DestroyLog*>(arg);
  log->calls.push_back({object, 1});
  // The object still answers while its callbacks run.
  if (rl_object_get_app_data(object) == log) ++log->app_data_seen;
}
void OnDestroyB(RLObject object, void* arg) { static_cast<DestroyLog*>(arg)->calls.push_back({object, 2}); }

TEST(RlLifetime, DestroyCallbacksRunBeforeTheObjectGoes) {
  DestroyLog log;
  RLFrame root = rl_create_frame(0);
  RLFrame child = rl_create_frame(root);
  rl_object_set_app_data(child, &log);
  ASSERT_EQ(rl_object_add_destroy_callback(child, OnDestroyA, &log), 0);
  ASSERT_EQ(rl_object_add_destroy_callback(child, OnDestroyB, &log), 0);
  // List them, take them off and put them back, as a device re-creation does.
  int count = 0;
  RLDestroyCallback* callbacks = nullptr;
  void** args = nullptr;
  ASSERT_EQ(rl_object_get_destroy_callbacks(child, &count, &callbacks, &args), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(callbacks[0], OnDestroyA);
  EXPECT_EQ(args[1], &log);
  for (int i = 0; i < count; ++i) EXPECT_EQ(rl_object_delete_destroy_callback(child, callbacks[i], args[i]), 0);
  EXPECT_EQ(rl_object_delete_destroy_callback(child, OnDestroyA, &log), RLERR_NOT_FOUND);
  for (int i = 0; i < count; ++i) rl_object_add_destroy_callback(child, callbacks[i], args[i]);
  rl_free(callbacks);
  rl_free(args);
  rl_object_destroy(root);  // the child goes with it
  std::vector<std::pair<RLObject, int>> expected{{child, 1}, {child, 2}};
  EXPECT_EQ(log.calls, expected);
  EXPECT_EQ(log.app_data_seen, 1);
}

// Meshes, textures, materials and lights live while a frame or mesh holds
// them; a mesh taken off its only frame goes.
TEST(RlLifetime, ObjectsGoWithTheirLastHolder) {
  DestroyLog log;
  RLFrame root = rl_create_frame(0);
  RLFrame f = rl_create_frame(root);
  RLMesh mesh = rl_create_mesh();
  RLMesh kept = rl_create_mesh();
  RLMaterial material = rl_create_material(0.5f, 10);
  RLLight light = rl_create_light(RL_LIGHT_POINT, 1, 1, 1);
  for (RLObject o : {mesh, kept, material, light}) rl_object_add_destroy_callback(o, OnDestroyB, &log);
  rl_mesh_add_vertex(mesh, 0, 0, 0);
  rl_mesh_add_normal(mesh, 0, 0, 1);
  RLFace face = rl_mesh_create_face(mesh);
  rl_face_set_material(face, material);
  rl_frame_add_visual(f, mesh);
  rl_frame_add_visual(f, kept);
  rl_object_reference(kept);
  rl_frame_add_light(f, light);
  ASSERT_EQ(rl_frame_delete_visual(f, mesh), 0);
  // The mesh went, and with it the material its face held.
  std::vector<std::pair<RLObject, int>> expected{{mesh, 2}, {material, 2}};
  EXPECT_EQ(log.calls, expected);
  EXPECT_EQ(rl_face_get_material(face), 0);
  EXPECT_EQ(rl_face_set_color(face, 0), RLERR_OBJECT_EXPECTED);
  rl_object_destroy(root);
  expected.push_back({light, 2});
  EXPECT_EQ(log.calls, expected);
  EXPECT_EQ(rl_mesh_get_bool_option(kept), 0);
  EXPECT_EQ(rl_mesh_set_bool_option(kept, 1), 0);  // still there: referenced
  rl_object_destroy(kept);
  expected.push_back({kept, 2});
  EXPECT_EQ(log.calls, expected);
}

// A handle of an object that has gone answers an error, and no later object
// gets the same handle.
TEST(RlLifetime, StaleHandlesAnswerAnError) {
  std::vector<RLFrame> gone;
  for (int i = 0; i < 300; ++i) {
    RLFrame f = rl_create_frame(0);
    ASSERT_NE(f, 0);
    for (RLFrame g : gone) ASSERT_NE(f, g);
    rl_object_destroy(f);
    gone.push_back(f);
  }
  RLFrame live = rl_create_frame(0);
  RLMesh mesh = rl_create_mesh();
  for (RLFrame f : gone) {
    EXPECT_EQ(rl_frame_add_child(live, f), RLERR_OBJECT_EXPECTED);
    EXPECT_EQ(rl_object_destroy(f), RLERR_OBJECT_EXPECTED);
    EXPECT_EQ(rl_frame_get_parent(f), 0);
  }
  // Wrong kinds answer 2.
  EXPECT_EQ(rl_frame_add_child(live, mesh), RLERR_BAD_TYPE);
  EXPECT_EQ(rl_mesh_set_bool_option(live, 1), RLERR_BAD_TYPE);
  EXPECT_EQ(rl_frame_add_light(live, mesh), RLERR_BAD_TYPE);
  EXPECT_EQ(rl_object_destroy(0), RLERR_OBJECT_EXPECTED);
  rl_object_destroy(live);
  rl_object_destroy(mesh);
}

// A program that makes and lets go of objects again and again (a browser
// showing one world after another) reuses their slots: the engine's memory
// for handles stays as it is, however long it runs.
TEST(RlLifetime, ObjectsMadeAndGoneAgainAndAgainReuseTheirSlots) {
  const RLVector v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const RLVector n{0, 0, 1};
  constexpr int kFaces = 2000;
  std::vector<uint32_t> faces;
  for (int i = 0; i < kFaces; ++i) faces.insert(faces.end(), {3, 0, 0, 1, 0, 2, 0});
  faces.push_back(0);
  auto make_and_let_go = [&] {
    RLMesh mesh = rl_create_mesh();
    RLFrame frame = rl_create_frame(0);
    int count = 0;
    ASSERT_EQ(rl_mesh_add_faces(mesh, 3, v, 1, &n, faces.data(), &count, nullptr), 0);
    ASSERT_EQ(count, kFaces);
    ASSERT_EQ(rl_frame_add_visual(frame, mesh), 0);
    rl_object_destroy(frame);
    rl_object_destroy(mesh);
  };
  for (int round = 0; round < 20; ++round) make_and_let_go();
  const int slots = rl_test_object_slots();
  // Each slot is used some 200 times over, past its 127 generations.
  for (int round = 0; round < 300; ++round) make_and_let_go();
  EXPECT_EQ(rl_test_object_slots(), slots);
}

TEST(RlLifetime, AppDataIsPointerSized) {
  RLFrame f = rl_create_frame(0);
  void* p = reinterpret_cast<void*>(uintptr_t(0x123456789ABCDEF0ull));
  rl_object_set_app_data(f, p);
  EXPECT_EQ(rl_object_get_app_data(f), p);
  rl_object_destroy(f);
  EXPECT_EQ(rl_object_get_app_data(f), nullptr);
}

}  // namespace
