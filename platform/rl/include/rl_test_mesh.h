// Test hooks of the engine kit: what a mesh and its faces hold, read back
// for tests of the shapes that build them. Not used by the program.
#pragma once

#include "rl.h"

typedef struct RLTestMeshInfo {
  int vertices, normals, faces;
  int per_vertex_colors;  // the bool option
  int option_a, option_b;
  int face_byte_first, face_byte_second;
  RLTexture texture;
} RLTestMeshInfo;

typedef struct RLTestVertex {
  RLVector position;
  RLValue u, v;
  RLColor color;
  int has_color;
} RLTestVertex;

RL_API RLError rl_test_mesh_get_info(RLMesh mesh, RLTestMeshInfo* info);
RL_API RLError rl_test_mesh_get_vertex(RLMesh mesh, int index, RLTestVertex* vertex);
RL_API RLError rl_test_mesh_get_normal(RLMesh mesh, int index, RLVector* normal);
// The mesh's face of the given number (in order of making), 0 when there is none.
RL_API RLFace rl_test_mesh_get_face(RLMesh mesh, int index);
// The normal index of a corner, -1 for a bad corner.
RL_API int rl_test_face_get_normal_index(RLFace face, int corner);
// A material's intensity and power.
RL_API RLError rl_test_material_get(RLMaterial material, RLValue* intensity, RLValue* power);
