// The engine kit: a retained-mode 3D engine (librlddf.so).
//
// Every engine object is named by an integer handle, 0 for none. A handle
// carries a generation count, so a handle of an object that has gone answers
// an error instead of reaching freed memory, and no handle is ever handed out
// twice. Commands return 0 or one of the RLERR_ codes; creators return a
// handle or 0; getters return the value (0 for a bad handle).
//
// Conventions:
// - Matrices are 4x4 floats for row vectors: a point times the matrix, the
//   translation in the last row, the last column 0, 0, 0, 1. A frame's world
//   matrix is its local matrix times its parent's world matrix.
// - Colours are words 0xAARRGGBB.
// - A camera looks along its frame's +z with +y up and +x right; screen x runs
//   right and screen y down, in device pixels.
// - Lifetime: an object lives while a frame or a mesh holds it, or while the
//   program holds a reference (rl_object_reference). rl_object_destroy drops
//   one program reference; an object that nothing holds (a root) is freed by
//   it. An object is also freed when the last frame or mesh lets it go and the
//   program holds no reference. Destroying a device also destroys its
//   viewports.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "win/types.h"

#define RL_API extern "C" __attribute__((visibility("default")))

typedef int32_t RLObject;
typedef RLObject RLFrame;
typedef RLObject RLMesh;
typedef RLObject RLFace;
typedef RLObject RLMaterial;
typedef RLObject RLTexture;
typedef RLObject RLLight;
typedef RLObject RLViewport;
typedef RLObject RLDevice;
typedef RLObject RLVisual;  // a mesh, or a texture shown as a decal
typedef uint32_t RLColor;   // 0xAARRGGBB
typedef float RLValue;
typedef int RLError;

typedef struct RLVector {
  RLValue x, y, z;
} RLVector;

typedef struct RLVector4d {
  RLValue x, y, z, w;
} RLVector4d;

typedef RLValue RLMatrix4d[4][4];

// Return codes.
enum {
  RLERR_NONE = 0,
  RLERR_OBJECT_EXPECTED = 1,  // 0, a stale handle, or no object
  RLERR_BAD_TYPE = 2,         // an object of another kind
  RLERR_NO_MEMORY = 3,
  RLERR_NOT_FOUND = 5,  // not found, or nothing picked
  RLERR_DEVICE = 9,     // the device cannot be used
  RLERR_BAD_VALUE = 10,
};

// How a transform is combined with a frame's local matrix.
enum {
  RL_COMBINE_REPLACE = 0,
  RL_COMBINE_BEFORE = 1,  // M times local: M acts first
  RL_COMBINE_AFTER = 2,   // local times M
};

enum {
  RL_LIGHT_AMBIENT = 0,
  RL_LIGHT_POINT = 1,        // at the frame's origin
  RL_LIGHT_SPOT = 2,         // from the origin along the frame's +z
  RL_LIGHT_DIRECTIONAL = 3,  // along the frame's +z
};

enum {
  RL_PROJECT_PERSPECTIVE = 0,
  RL_PROJECT_ORTHOGRAPHIC = 1,
};

// The engine image record: a pixel buffer that a texture points at without
// copying; it and its pixels must stay valid while the texture exists. Rows
// run top first; a pixel is the bytes blue, green, red (and alpha at depth 32).
typedef struct RLPaletteEntry {
  unsigned char red, green, blue, flags;
} RLPaletteEntry;

typedef struct RLImage {
  int32_t width, height;
  int32_t aspectx, aspecty;
  int32_t depth;  // bits per pixel: 24 or 32
  int32_t rgb;    // 1: direct colour
  int32_t bytes_per_line;
  void* buffer1;
  void* buffer2;
  uint32_t red_mask, green_mask, blue_mask, alpha_mask;
  int32_t palette_size;
  RLPaletteEntry* palette;
} RLImage;

typedef void (*RLFrameMoveCallback)(RLFrame frame, void* arg);
typedef void (*RLDestroyCallback)(RLObject object, void* arg);

// Memory handed out by the engine (arrays of faces, children, lights,
// callbacks).
RL_API void rl_free(void* block);

// ---- objects ----
RL_API RLError rl_object_reference(RLObject object);
RL_API RLError rl_object_destroy(RLObject object);
RL_API RLError rl_object_set_app_data(RLObject object, void* data);
RL_API void* rl_object_get_app_data(RLObject object);
RL_API RLError rl_object_add_destroy_callback(RLObject object, RLDestroyCallback callback, void* arg);
RL_API RLError rl_object_delete_destroy_callback(RLObject object, RLDestroyCallback callback, void* arg);
// Two arrays of *count entries, each freed with rl_free.
RL_API RLError rl_object_get_destroy_callbacks(RLObject object, int* count, RLDestroyCallback** callbacks,
                                               void*** args);

// ---- colours ----
// Each component is clamped to 0..1 and stored as round(value x 255).
RL_API RLColor rl_create_color_rgba(RLValue red, RLValue green, RLValue blue, RLValue alpha);
RL_API RLValue rl_color_get_red(RLColor color);
RL_API RLValue rl_color_get_green(RLColor color);
RL_API RLValue rl_color_get_blue(RLColor color);
RL_API RLValue rl_color_get_alpha(RLColor color);

// ---- devices ----
// A device drawing into the client area of a window (0: no window, the
// pixels stay in the device). Sides from 1 to 4096.
RL_API RLDevice rl_create_window_device(HWND window, int driver, int width, int height);
RL_API int rl_device_get_width(RLDevice device);
RL_API int rl_device_get_height(RLDevice device);
RL_API RLError rl_device_set_shades(RLDevice device, int shades);
RL_API int rl_device_get_shades(RLDevice device);
RL_API RLError rl_device_set_dither(RLDevice device, int dither);
RL_API int rl_device_get_dither(RLDevice device);
RL_API RLError rl_device_set_driver_mode(RLDevice device, int mode);
RL_API int rl_device_get_driver_mode(RLDevice device);
RL_API RLError rl_device_set_quality(RLDevice device, int quality);
RL_API int rl_device_get_quality(RLDevice device);
RL_API RLError rl_set_default_texture_colors(int colors);
RL_API RLError rl_set_default_texture_shades(int shades);
// Copies the changed rectangles to the window: the pixels that differ from
// the last frame copied, and the marked areas.
RL_API RLError rl_device_update(RLDevice device);
// Marks the whole device area for the next update.
RL_API RLError rl_device_handle_paint(RLDevice device, HDC dc);
RL_API RLError rl_device_handle_activate(RLDevice device, int state);

// ---- viewports ----
RL_API RLViewport rl_create_viewport(RLDevice device, RLFrame camera, int x, int y, int width, int height);
RL_API RLFrame rl_viewport_get_camera(RLViewport viewport);
RL_API int rl_viewport_get_width(RLViewport viewport);
RL_API int rl_viewport_get_height(RLViewport viewport);
// Front must be positive and before back, back beyond front, field positive;
// a refused value (10) leaves the old one.
RL_API RLError rl_viewport_set_front(RLViewport viewport, RLValue front);
RL_API RLValue rl_viewport_get_front(RLViewport viewport);
RL_API RLError rl_viewport_set_back(RLViewport viewport, RLValue back);
RL_API RLValue rl_viewport_get_back(RLViewport viewport);
// Half the larger viewport side, measured at the front plane.
RL_API RLError rl_viewport_set_field(RLViewport viewport, RLValue field);
RL_API RLValue rl_viewport_get_field(RLViewport viewport);
RL_API RLError rl_viewport_set_projection(RLViewport viewport, int projection);
// Fills the viewport with the background of the camera's root frame.
RL_API RLError rl_viewport_clear(RLViewport viewport);
RL_API RLError rl_viewport_render(RLViewport viewport, RLFrame scene);
// Marks device pixels left <= x < right, top <= y < bottom for the next update.
RL_API RLError rl_viewport_force_update(RLViewport viewport, int left, int top, int right, int bottom);
// The nearest visual at device pixel (x, y) and the frame holding it; 5 when
// nothing is hit.
RL_API RLError rl_viewport_pick_visual(RLViewport viewport, int x, int y, RLVisual* visual, RLFrame* frame);
// The nearest hit's frame and its screen position (x, y, z): the inverse
// transform of (x, y, z, 1) is the world point hit.
RL_API RLError rl_viewport_pick(RLViewport viewport, int x, int y, RLFrame* frame, RLVector* position);
// World point to homogeneous screen coordinates: w is the camera-space depth,
// x / w and y / w the device pixel, z / w 0 at the front plane and 1 at the
// back plane.
RL_API RLError rl_viewport_transform(RLViewport viewport, RLVector4d* screen, const RLVector* world);
RL_API RLError rl_viewport_inverse_transform(RLViewport viewport, RLVector* world, const RLVector4d* screen);

// ---- frames ----
RL_API RLFrame rl_create_frame(RLFrame parent);
// Re-parents child under parent keeping its world position; refuses (10) the
// frame itself and its ancestors.
RL_API RLError rl_frame_add_child(RLFrame parent, RLFrame child);
// Detaches child keeping its world position; it goes unless something else
// holds it.
RL_API RLError rl_frame_delete_child(RLFrame parent, RLFrame child);
RL_API RLError rl_frame_get_children(RLFrame frame, int* count, RLFrame** children);
RL_API RLFrame rl_frame_get_parent(RLFrame frame);
RL_API RLError rl_frame_add_transform(RLFrame frame, int combine, RLMatrix4d matrix);
RL_API RLError rl_frame_add_translation(RLFrame frame, int combine, RLValue x, RLValue y, RLValue z);
RL_API RLError rl_frame_add_scale(RLFrame frame, int combine, RLValue sx, RLValue sy, RLValue sz);
RL_API RLError rl_frame_get_transform(RLFrame frame, RLMatrix4d matrix);
// The frame's origin in the coordinates of reference (0: world).
RL_API RLError rl_frame_get_position(RLFrame frame, RLFrame reference, RLVector* position);
// Local to world, and world to local.
RL_API RLError rl_frame_transform(RLFrame frame, RLVector* world, const RLVector* local);
RL_API RLError rl_frame_inverse_transform(RLFrame frame, RLVector* local, const RLVector* world);
RL_API RLError rl_frame_set_scene_background(RLFrame frame, RLColor color);
RL_API RLError rl_frame_add_callback(RLFrame frame, RLFrameMoveCallback callback, void* arg);
RL_API RLError rl_frame_remove_callback(RLFrame frame, RLFrameMoveCallback callback, void* arg);
// Runs the move callbacks of the frame, then of its children, depth first.
RL_API RLError rl_frame_move(RLFrame frame);
RL_API RLError rl_frame_add_visual(RLFrame frame, RLVisual visual);
RL_API RLError rl_frame_delete_visual(RLFrame frame, RLVisual visual);
RL_API RLError rl_frame_add_light(RLFrame frame, RLLight light);
RL_API RLError rl_frame_get_lights(RLFrame frame, int* count, RLLight** lights);

// ---- meshes and faces ----
RL_API RLMesh rl_create_mesh(void);
// One mesh holding every mesh below the frame, in the frame's coordinates.
RL_API RLMesh rl_create_mesh_from_frame(RLFrame frame);
RL_API RLError rl_mesh_reserve(RLMesh mesh, int vertices, int normals, int faces);
RL_API RLError rl_mesh_add_vertex(RLMesh mesh, RLValue x, RLValue y, RLValue z);
RL_API RLError rl_mesh_add_normal(RLMesh mesh, RLValue x, RLValue y, RLValue z);
// face_data: per face its corner count, then a vertex and a normal index per
// corner (relative to the arrays of this call), ...; a 0 ends the list. The
// faces made come back in list order in *faces (freed with rl_free).
RL_API RLError rl_mesh_add_faces(RLMesh mesh, int vertex_count, const RLVector* vertices, int normal_count,
                                 const RLVector* normals, const uint32_t* face_data, int* face_count,
                                 RLFace** faces);
RL_API RLFace rl_mesh_create_face(RLMesh mesh);
// Mesh-wide vertex and normal indices.
RL_API RLError rl_face_add_vertex_and_normal(RLFace face, int vertex, int normal);
RL_API RLError rl_mesh_set_texture_coordinates(RLMesh mesh, int vertex, RLValue u, RLValue v);
RL_API RLError rl_mesh_set_vertex_color(RLMesh mesh, int vertex, RLColor color);
// On: the faces take the colours of their vertices.
RL_API RLError rl_mesh_set_bool_option(RLMesh mesh, int on);
RL_API int rl_mesh_get_bool_option(RLMesh mesh);
// 1: the faces are drawn unlit at their colours.
RL_API RLError rl_mesh_set_int_option_a(RLMesh mesh, int value);
RL_API RLError rl_mesh_set_int_option_b(RLMesh mesh, int value);
RL_API RLError rl_mesh_set_face_byte_options(RLMesh mesh, int first, int second);
RL_API RLError rl_mesh_set_material(RLMesh mesh, RLMaterial material);
// 0 removes the texture; sides that are not powers of two are refused (10).
RL_API RLError rl_mesh_set_texture(RLMesh mesh, RLTexture texture);
RL_API RLError rl_face_set_color(RLFace face, RLColor color);
RL_API RLColor rl_face_get_color(RLFace face);
RL_API RLError rl_face_set_material(RLFace face, RLMaterial material);
RL_API RLMaterial rl_face_get_material(RLFace face);
RL_API int rl_face_get_vertex_count(RLFace face);
// The mesh-wide vertex index of a corner, -1 for a bad corner.
RL_API int rl_face_get_vertex_index(RLFace face, int corner);

// ---- materials, textures ----
// A white specular highlight of intensity (0..1) and exponent power (>= 0).
RL_API RLMaterial rl_create_material(RLValue intensity, RLValue power);
RL_API RLTexture rl_create_texture(RLImage* image);
// The texel placed at a decal's point.
RL_API RLError rl_texture_set_decal_origin(RLTexture texture, int x, int y);
// 0: one texel per pixel; otherwise one texel per world unit at the decal's depth.
RL_API RLError rl_texture_set_decal_scale(RLTexture texture, int scale);

// ---- lights ----
RL_API RLLight rl_create_light(int type, RLValue red, RLValue green, RLValue blue);
RL_API RLLight rl_create_light_rgb(int type, RLColor color);
RL_API RLError rl_light_set_color_rgb(RLLight light, RLColor color);
// Spot cone half-angles in radians: full light inside the umbra, none beyond
// the penumbra.
RL_API RLError rl_light_set_umbra(RLLight light, RLValue angle);
RL_API RLError rl_light_set_penumbra(RLLight light, RLValue angle);
