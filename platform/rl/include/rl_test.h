// Test hooks of the engine kit: what a device has drawn and what its last
// update copied, read without a window in between. Not used by the program.
#pragma once

#include "rl.h"

// The device's current picture, width x height words 0xFFRRGGBB, top row
// first.
RL_API RLError rl_test_device_read_pixels(RLDevice device, uint32_t* pixels);
// The rectangles the last rl_device_update copied (at most max of them);
// returns how many there were.
RL_API int rl_test_device_last_update(RLDevice device, RECT* rects, int max);
// A light's type, colour word and spot angles.
RL_API RLError rl_test_light_get(RLLight light, int* type, RLColor* color, RLValue* umbra, RLValue* penumbra);
// A frame's visuals (meshes and decal textures), in order of adding; the
// array is freed with rl_free.
RL_API RLError rl_test_frame_get_visuals(RLFrame frame, int* count, RLVisual** visuals);
// Off (0): every mesh is drawn on its own, in its own coordinates, and
// every face as it is (a two-sided face as its two copies, each culled), as
// the engine drew before it merged meshes; on (1, the default): merged. The
// pictures of the two ways are compared in tests. A program started with
// PALIX_MERGE_MESHES=0 in its environment starts with merging off.
RL_API RLError rl_test_set_merging(int on);
// On (1, the default): the merged buffers are drawn from the engine's own
// memory where GL can draw from it (GL_AMD_pinned_memory); off (0): GL is
// given copies, as where it cannot. Buffers made from then on follow it.
RL_API RLError rl_test_set_pinned_memory(int on);
// On (1, the default): a render leaves out the parts of the scene wholly
// hidden behind nearer opaque faces; off (0): it draws all it has in the
// view. The pictures of the two ways are compared in tests. A program
// started with PALIX_OCCLUSION=0 in its environment starts with it off.
RL_API RLError rl_test_set_occlusion(int on);
// The draw groups of a scene frame that has been rendered: how many there
// are, how many of them hold one moving mesh, how many times groups'
// buffers have been made since the scene was first rendered, and how many
// groups were in the view (and drawn) in the last render.
RL_API RLError rl_test_scene_batches(RLFrame scene, int* groups, int* single, int* rebuilds, int* in_view);
// The meshes the last render of a scene frame drew: those of the draw
// groups it found in the view, in drawing order, each as two entries (the
// frame holding it, then the mesh); *count pairs, the array freed with
// rl_free.
RL_API RLError rl_test_scene_drawn(RLFrame scene, int* count, RLObject** drawn);
// The draw calls and the triangles (a line counting as one, a decal as two)
// the last render of a scene frame issued.
RL_API RLError rl_test_scene_draws(RLFrame scene, int* draws, int64_t* triangles);
// A viewport's projection (RL_PROJECT_PERSPECTIVE or RL_PROJECT_ORTHOGRAPHIC).
RL_API int rl_test_viewport_get_projection(RLViewport viewport);
// How many object slots the engine has made: those of the objects and faces
// alive, and those freed and waiting to be used again.
RL_API int rl_test_object_slots(void);
