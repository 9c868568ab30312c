// The mesh test hooks (rl_test_mesh.h).
#include "rl_test_mesh.h"

#include "rl_objects.h"

using namespace rl;

// A stale or foreign handle is reported with the lookup's own error, ahead of the check on info;
// on either failure nothing is written.
RL_API RLError rl_test_mesh_get_info(RLMesh mesh, RLTestMeshInfo* info) {
  RL_LOCK;
  RLError err;
  Mesh* m = Get<Mesh>(mesh, Kind::kMesh, &err);
  if (!m) return err;
  if (!info) return RLERR_BAD_VALUE;
  info->vertices = int(m->vertices.size());
  info->normals = int(m->normals.size());
  info->faces = int(m->faces.size());
  info->per_vertex_colors = m->per_vertex_colors;
  info->option_a = m->unlit;
  info->option_b = m->option_b;
  info->face_byte_first = m->face_byte_first;
  info->face_byte_second = m->face_byte_second;
  // 0 stands for a mesh without a texture.
  info->texture = m->texture ? m->texture->handle : 0;
  return RLERR_NONE;
}

RL_API RLError rl_test_mesh_get_vertex(RLMesh mesh, int index, RLTestVertex* vertex) {
  RL_LOCK;
  RLError err;
  Mesh* m = Get<Mesh>(mesh, Kind::kMesh, &err);
  if (!m) return err;
  // The size is cast to int so that the comparison with index stays signed; the negative test must
  // come before the cast to size_t below.
  if (!vertex || index < 0 || index >= int(m->vertices.size())) return RLERR_BAD_VALUE;
  const Vertex& v = m->vertices[size_t(index)];
  vertex->position = RLVector{v.x, v.y, v.z};
  vertex->u = v.u;
  vertex->v = v.v;
  vertex->color = v.color;
  vertex->has_color = v.has_color ? 1 : 0;
  return RLERR_NONE;
}

RL_API RLError rl_test_mesh_get_normal(RLMesh mesh, int index, RLVector* normal) {
  RL_LOCK;
  RLError err;
  Mesh* m = Get<Mesh>(mesh, Kind::kMesh, &err);
  if (!m) return err;
  if (!normal || index < 0 || index >= int(m->normals.size())) return RLERR_BAD_VALUE;
  *normal = m->normals[size_t(index)];
  return RLERR_NONE;
}

// There is no error code here: a bad handle and an index out of range both give 0.
RL_API RLFace rl_test_mesh_get_face(RLMesh mesh, int index) {
  RL_LOCK;
  Mesh* m = Get<Mesh>(mesh, Kind::kMesh);
  if (!m || index < 0 || index >= int(m->faces.size())) return 0;
  return m->faces[size_t(index)].handle;
}

// Failure is -1 rather than 0, because 0 is an ordinary index.
RL_API int rl_test_face_get_normal_index(RLFace face, int corner) {
  RL_LOCK;
  FaceRef f = GetFace(face);
  if (!f.face || corner < 0 || corner >= int(f.face->corners.size())) return -1;
  return f.face->corners[size_t(corner)].normal;
}

// Either output may be null and is then skipped, so a caller can ask for just one of the two.
RL_API RLError rl_test_material_get(RLMaterial material, RLValue* intensity, RLValue* power) {
  RL_LOCK;
  RLError err;
  Material* m = Get<Material>(material, Kind::kMaterial, &err);
  if (!m) return err;
  if (intensity) *intensity = m->intensity;
  if (power) *power = m->power;
  return RLERR_NONE;
}
