// Meshes, faces, materials and textures: the CPU side of everything drawn.
// Other threads build meshes here under the program's lock; the renderer
// uploads a mesh when its revision has moved on.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rl_objects.h"

namespace rl {

// Revisions come from one counter shared by all meshes, so the new number is unique across them.
// Changed() then moves the engine's epoch on as well.
void Mesh::Touch() {
  revision = ++revisions;
  Changed();
}

// The box is cached under the revision it was computed for. A mesh's first revision is at least 1
// and bounds_revision starts at 0, so the first call does the work.
void Mesh::UpdateBounds() {
  if (bounds_revision == revision) return;
  bounds_revision = revision;
  double inf = std::numeric_limits<double>::infinity();
  // Starting inverted lets the first vertex set both corners. A mesh with no vertices keeps this
  // inverted box, with its minimum above its maximum.
  bounds_min = {inf, inf, inf};
  bounds_max = {-inf, -inf, -inf};
  for (const Vertex& v : vertices) {
    bounds_min = {std::min(bounds_min.x, double(v.x)), std::min(bounds_min.y, double(v.y)),
                  std::min(bounds_min.z, double(v.z))};
    bounds_max = {std::max(bounds_max.x, double(v.x)), std::max(bounds_max.y, double(v.y)),
                  std::max(bounds_max.z, double(v.z))};
  }
}

uint32_t Texture::Texel(int x, int y) const {
  x %= width;
  y %= height;
  // The remainder keeps the sign of x in C++, so a negative one is shifted into range: with width
  // 4, x = -1 gives -1 and then 3.
  if (x < 0) x += width;
  if (y < 0) y += height;
  const auto* row = static_cast<const uint8_t*>(image->buffer1) + static_cast<size_t>(y) * image->bytes_per_line;
  if (image->depth == 32) {
    const uint8_t* p = row + x * 4;
    // The pixel's fourth byte counts as alpha only if the image declares an alpha mask; otherwise
    // the texel is opaque. The bytes lie in memory as blue, green, red.
    uint32_t a = image->alpha_mask ? p[3] : 255;
    return (a << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
  const uint8_t* p = row + x * 3;
  return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Makes an empty face at the end of the list. Its pool slot records the position it is about to
// take, so the handle must be made just before the append, and faces must not be reordered
// afterwards. With the pool full it returns 0 and the list is unchanged.
static RLFace NewFace(Mesh* m) {
  uint32_t index = static_cast<uint32_t>(m->faces.size());
  RLFace h = TheEngine().pool.Add(m, Kind::kFace, index);
  if (!h) return 0;
  m->faces.emplace_back();
  m->faces.back().handle = h;
  return h;
}

static void SetFaceMaterial(FaceData& face, Material* material) {
  if (face.material == material) return;
  // The face owns one hold on its material, which FreeMesh gives back. Releasing the old material
  // may free it.
  if (material) Hold(material);
  if (face.material) Release(face.material);
  face.material = material;
}

static bool Finite(RLValue v) { return std::isfinite(v); }

// Room for `more` elements past the end of a list, at least doubling it.
template <typename T>
static void GrowFor(std::vector<T>& list, size_t more) {
  size_t needed = list.size() + more;
  // Reserving just what is needed would copy the list on nearly every small addition. With 100
  // elements in a capacity of 100, adding 4 reserves 200, not 104.
  if (needed > list.capacity()) list.reserve(std::max(needed, list.capacity() * 2));
}

}  // namespace rl

using namespace rl;

// Declares err and m in the calling function, so it can stand only once in a scope and needs
// RL_LOCK taken before it.
#define MESH_OR_RETURN(name)                        \
  RLError err;                                      \
  Mesh* m = Get<Mesh>(name, Kind::kMesh, &err);     \
  if (!m) return err

RL_API RLMesh rl_create_mesh(void) {
  RL_LOCK;
  // Register deletes the mesh and returns 0 if the pool has no slot left.
  return Register(new Mesh);
}

RL_API RLError rl_mesh_reserve(RLMesh mesh, int vertices, int normals, int faces) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  // Only a hint: a wild figure must not exhaust memory.
  constexpr int kMaxHint = 1 << 22;
  if (vertices > 0) m->vertices.reserve(m->vertices.size() + std::min(vertices, kMaxHint));
  if (normals > 0) m->normals.reserve(m->normals.size() + std::min(normals, kMaxHint));
  if (faces > 0) m->faces.reserve(m->faces.size() + std::min(faces, kMaxHint));
  return RLERR_NONE;
}

RL_API RLError rl_mesh_add_vertex(RLMesh mesh, RLValue x, RLValue y, RLValue z) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  if (!Finite(x) || !Finite(y) || !Finite(z)) return RLERR_BAD_VALUE;
  // The other vertex fields keep their defaults: texture coordinates 0, white, and has_color
  // false.
  m->vertices.push_back({x, y, z});
  m->Touch();
  return RLERR_NONE;
}

RL_API RLError rl_mesh_add_normal(RLMesh mesh, RLValue x, RLValue y, RLValue z) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  if (!Finite(x) || !Finite(y) || !Finite(z)) return RLERR_BAD_VALUE;
  m->normals.push_back({x, y, z});
  m->Touch();
  return RLERR_NONE;
}

// face_data is a run of faces ended by a 0: each is a corner count followed by that many vertex
// and normal index pairs. The indices count within the arrays of this call, not within the mesh.
// So 3, 0,0, 1,0, 2,0, 0 is one triangle whose corners share normal 0.
RL_API RLError rl_mesh_add_faces(RLMesh mesh, int vertex_count, const RLVector* vertices, int normal_count,
                                 const RLVector* normals, const uint32_t* face_data, int* face_count,
                                 RLFace** faces) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  if (vertex_count < 0 || normal_count < 0 || (vertex_count && !vertices) || (normal_count && !normals) ||
      !face_data)
    return RLERR_BAD_VALUE;
  for (int i = 0; i < vertex_count; ++i)
    if (!Finite(vertices[i].x) || !Finite(vertices[i].y) || !Finite(vertices[i].z)) return RLERR_BAD_VALUE;
  // Check the whole list before anything is added, so that a bad list
  // leaves the mesh as it was.
  size_t n_faces = 0;
  // Each index is compared with the arrays passed in, so a face with corners needs at least one
  // normal in the same call.
  for (const uint32_t* p = face_data; *p; ++n_faces) {
    uint32_t corners = *p++;
    for (uint32_t c = 0; c < corners; ++c, p += 2)
      if (p[0] >= uint32_t(vertex_count) || p[1] >= uint32_t(normal_count)) return RLERR_BAD_VALUE;
  }
  RLFace* out = nullptr;
  if (faces) {
    // The spare entry keeps the size above zero for an empty list, so a null result can only mean
    // failure. The caller owns the block and gives it back with rl_free.
    out = static_cast<RLFace*>(std::malloc((n_faces + 1) * sizeof(RLFace)));
    if (!out) return RLERR_NO_MEMORY;
  }
  // Taken before the append, these turn the call's indices into the mesh's: with 8 vertices
  // already there, index 2 becomes 10.
  int base_v = static_cast<int>(m->vertices.size());
  int base_n = static_cast<int>(m->normals.size());
  // Room for the new faces, vertices and normals at once, growing
  // geometrically so that many small lists added one after the other stay
  // linear.
  GrowFor(m->faces, n_faces);
  GrowFor(m->vertices, size_t(vertex_count));
  GrowFor(m->normals, size_t(normal_count));
  for (int i = 0; i < vertex_count; ++i) m->vertices.push_back({vertices[i].x, vertices[i].y, vertices[i].z});
  for (int i = 0; i < normal_count; ++i) m->normals.push_back(normals[i]);
  size_t made = 0;
  for (const uint32_t* p = face_data; *p;) {
    uint32_t corners = *p++;
    RLFace h = NewFace(m);
    // The pool is full. Faces made so far stay in the mesh and are reported through face_count and
    // faces, although the call returns RLERR_NO_MEMORY.
    if (!h) break;
    // Resize leaves the corners for the caller to write, and the loop below fills every one. The
    // pointer lasts only until the face list grows again.
    Corner* made_corners = m->faces.back().corners.Resize(corners);
    for (uint32_t c = 0; c < corners; ++c, p += 2) made_corners[c] = {base_v + int(p[0]), base_n + int(p[1])};
    if (out) out[made] = h;
    ++made;
  }
  // One Touch covers the whole batch.
  m->Touch();
  if (face_count) *face_count = static_cast<int>(made);
  if (faces) {
    *faces = out;
  }
  return made == n_faces ? RLERR_NONE : RLERR_NO_MEMORY;
}

// The new face has no corners; rl_face_add_vertex_and_normal adds them one at a time.
RL_API RLFace rl_mesh_create_face(RLMesh mesh) {
  RL_LOCK;
  Mesh* m = Get<Mesh>(mesh, Kind::kMesh);
  if (!m) return 0;
  m->Touch();
  return NewFace(m);
}

RL_API RLError rl_face_add_vertex_and_normal(RLFace face, int vertex, int normal) {
  RL_LOCK;
  RLError err;
  // The reference points into the mesh's face list, so it must not be kept past anything that adds
  // faces.
  FaceRef f = GetFace(face, &err);
  if (!f.face) return err;
  // Here the indices count within the whole mesh, so the vertex and normal must have been added
  // first.
  if (vertex < 0 || vertex >= int(f.mesh->vertices.size()) || normal < 0 || normal >= int(f.mesh->normals.size()))
    return RLERR_BAD_VALUE;
  f.face->corners.push_back({vertex, normal});
  f.mesh->Touch();
  return RLERR_NONE;
}

// Coordinates belong to the vertex, so every face corner that uses it shares them.
RL_API RLError rl_mesh_set_texture_coordinates(RLMesh mesh, int vertex, RLValue u, RLValue v) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  if (vertex < 0 || vertex >= int(m->vertices.size()) || !Finite(u) || !Finite(v)) return RLERR_BAD_VALUE;
  m->vertices[vertex].u = u;
  m->vertices[vertex].v = v;
  m->Touch();
  return RLERR_NONE;
}

RL_API RLError rl_mesh_set_vertex_color(RLMesh mesh, int vertex, RLColor color) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  if (vertex < 0 || vertex >= int(m->vertices.size())) return RLERR_BAD_VALUE;
  m->vertices[vertex].color = color;
  m->vertices[vertex].has_color = true;
  m->Touch();
  return RLERR_NONE;
}

RL_API RLError rl_mesh_set_bool_option(RLMesh mesh, int on) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  m->per_vertex_colors = on ? 1 : 0;
  m->Touch();
  return RLERR_NONE;
}

RL_API int rl_mesh_get_bool_option(RLMesh mesh) {
  RL_LOCK;
  Mesh* m = Get<Mesh>(mesh, Kind::kMesh);
  return m ? m->per_vertex_colors : 0;
}

RL_API RLError rl_mesh_set_int_option_a(RLMesh mesh, int value) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  m->unlit = value;
  // Only the epoch moves on. The mesh's revision stays, and with it the cached bounds.
  Changed();
  return RLERR_NONE;
}

RL_API RLError rl_mesh_set_int_option_b(RLMesh mesh, int value) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  m->option_b = value;
  return RLERR_NONE;
}

RL_API RLError rl_mesh_set_face_byte_options(RLMesh mesh, int first, int second) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  // Only the low eight bits are kept: 256 becomes 0 and -1 becomes 255.
  m->face_byte_first = first & 0xFF;
  m->face_byte_second = second & 0xFF;
  return RLERR_NONE;
}

// Sets the material of the faces the mesh has now; faces added later start without one. A handle
// of 0 clears it.
RL_API RLError rl_mesh_set_material(RLMesh mesh, RLMaterial material) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  Material* mat = nullptr;
  if (material) {
    mat = Get<Material>(material, Kind::kMaterial, &err);
    if (!mat) return err;
  }
  // Hold it across the loop: the faces' old material may be this one.
  if (mat) Hold(mat);
  for (FaceData& f : m->faces) SetFaceMaterial(f, mat);
  if (mat) Release(mat);
  m->Touch();
  return RLERR_NONE;
}

RL_API RLError rl_mesh_set_texture(RLMesh mesh, RLTexture texture) {
  RL_LOCK;
  MESH_OR_RETURN(mesh);
  Texture* t = nullptr;
  if (texture) {
    t = Get<Texture>(texture, Kind::kTexture, &err);
    if (!t) return err;
    // rl_create_texture accepts any sides within its limit, so the power-of-two rule is applied
    // here, before the mesh changes.
    if (!IsPowerOfTwo(t->width) || !IsPowerOfTwo(t->height)) return RLERR_BAD_VALUE;
  }
  // Setting the same texture again changes neither holds nor revision. A handle of 0 takes the
  // texture off.
  if (t == m->texture) return RLERR_NONE;
  if (t) Hold(t);
  if (m->texture) Release(m->texture);
  m->texture = t;
  m->Touch();
  return RLERR_NONE;
}

RL_API RLError rl_face_set_color(RLFace face, RLColor color) {
  RL_LOCK;
  RLError err;
  FaceRef f = GetFace(face, &err);
  if (!f.face) return err;
  f.face->color = color;
  f.mesh->Touch();
  return RLERR_NONE;
}

RL_API RLColor rl_face_get_color(RLFace face) {
  RL_LOCK;
  FaceRef f = GetFace(face);
  // An unknown handle gives 0, which is also a valid colour, transparent black.
  return f.face ? f.face->color : 0;
}

RL_API RLError rl_face_set_material(RLFace face, RLMaterial material) {
  RL_LOCK;
  RLError err;
  FaceRef f = GetFace(face, &err);
  if (!f.face) return err;
  Material* mat = nullptr;
  if (material) {
    mat = Get<Material>(material, Kind::kMaterial, &err);
    if (!mat) return err;
  }
  SetFaceMaterial(*f.face, mat);
  f.mesh->Touch();
  return RLERR_NONE;
}

RL_API RLMaterial rl_face_get_material(RLFace face) {
  RL_LOCK;
  FaceRef f = GetFace(face);
  // The handle is returned without adding a reference, so it lasts only as long as something else
  // keeps the material.
  return f.face && f.face->material ? f.face->material->handle : 0;
}

RL_API int rl_face_get_vertex_count(RLFace face) {
  RL_LOCK;
  FaceRef f = GetFace(face);
  return f.face ? static_cast<int>(f.face->corners.size()) : 0;
}

RL_API int rl_face_get_vertex_index(RLFace face, int corner) {
  RL_LOCK;
  FaceRef f = GetFace(face);
  // Index 0 is valid, so -1 marks a bad face handle or corner.
  if (!f.face || corner < 0 || corner >= int(f.face->corners.size())) return -1;
  return f.face->corners[corner].vertex;
}

// ---- materials, textures ----

RL_API RLMaterial rl_create_material(RLValue intensity, RLValue power) {
  RL_LOCK;
  auto* m = new Material;
  m->intensity = intensity > 0 ? std::min(intensity, 1.0f) : 0.0f;  // NaN gives 0
  // Unlike intensity, which is clamped to 1, an infinite power becomes 0.
  m->power = power > 0 && std::isfinite(power) ? power : 0.0f;
  return Register(m);
}

RL_API RLTexture rl_create_texture(RLImage* image) {
  RL_LOCK;
  // Sides above kMaxTextureSide are refused: the rasterizer takes no more,
  // and the program asks for textures of any size (text bitmaps grow with
  // the font size).
  constexpr int kMaxTextureSide = 4096;
  if (!image || !image->buffer1 || image->width <= 0 || image->height <= 0 || image->rgb != 1) return 0;
  if (image->width > kMaxTextureSide || image->height > kMaxTextureSide) return 0;
  if (image->depth != 24 && image->depth != 32) return 0;
  // A row must hold all its pixels, as Texel steps by bytes_per_line: 5 pixels at 24 bits need 15
  // bytes, and padding beyond that is fine. A negative line length is refused too.
  int64_t min_line = int64_t(image->width) * (image->depth / 8);
  if (image->bytes_per_line < min_line) return 0;
  auto* t = new Texture;
  // Only the pointer is kept, and destroying the texture does not free the image. The caller must
  // keep the image and its pixels alive as long as the texture is used.
  t->image = image;
  t->width = image->width;
  t->height = image->height;
  return Register(t);
}

RL_API RLError rl_texture_set_decal_origin(RLTexture texture, int x, int y) {
  RL_LOCK;
  RLError err;
  Texture* t = Get<Texture>(texture, Kind::kTexture, &err);
  if (!t) return err;
  t->decal_x = x;
  t->decal_y = y;
  return RLERR_NONE;
}

RL_API RLError rl_texture_set_decal_scale(RLTexture texture, int scale) {
  RL_LOCK;
  RLError err;
  Texture* t = Get<Texture>(texture, Kind::kTexture, &err);
  if (!t) return err;
  t->decal_scale = scale;
  return RLERR_NONE;
}

// ---- merging a subtree ----

// One frame's visuals into the merged mesh; false once no face can be made.
static bool MergeFrame(Mesh* out, const Frame* f, const Mat4& to_root) {
  Mat4 normal_inverse;
  Inverse(to_root, normal_inverse);
  for (Object* o : f->visuals) {
    // Visuals may also be decal textures, which have no geometry to merge.
    if (o->kind != Kind::kMesh) continue;
    auto* src = static_cast<Mesh*>(o);
    // Each source mesh's indices start at 0, so its corners are shifted by what the merged mesh
    // held before it.
    int base_v = static_cast<int>(out->vertices.size());
    int base_n = static_cast<int>(out->normals.size());
    for (const Vertex& v : src->vertices) {
      Vertex nv = v;
      Vec3 p = TransformPoint(to_root, {v.x, v.y, v.z});
      nv.x = float(p.x);
      nv.y = float(p.y);
      nv.z = float(p.z);
      out->vertices.push_back(nv);
    }
    for (const RLVector& n : src->normals) {
      // Normals go through the inverse transpose: (n . M^-T) = row of M^-1 products.
      Vec3 in = ToVec(n);
      const auto& a = normal_inverse.m;
      // Scaling x by 2 puts 0.5 in a[0][0], so the normal (1, 1, 0) becomes (0.5, 1, 0) and is
      // then normalized to about (0.45, 0.89, 0), still perpendicular to the stretched surface.
      Vec3 r{in.x * a[0][0] + in.y * a[0][1] + in.z * a[0][2], in.x * a[1][0] + in.y * a[1][1] + in.z * a[1][2],
             in.x * a[2][0] + in.y * a[2][1] + in.z * a[2][2]};
      out->normals.push_back(ToRL(Normalized(r)));
    }
    for (const FaceData& face : src->faces) {
      if (!NewFace(out)) return false;
      FaceData& nf = out->faces.back();
      nf.color = face.color;
      // Materials are shared, not copied: each merged face takes its own hold on the source's
      // material.
      SetFaceMaterial(nf, face.material);
      for (const Corner& c : face.corners) nf.corners.push_back({base_v + c.vertex, base_n + c.normal});
    }
    // A mesh has a single texture, so the first one met in the walk is used for the whole result.
    if (!out->texture && src->texture) {
      out->texture = src->texture;
      Hold(out->texture);
    }
    // One source with the option on turns it on for the entire merged mesh.
    out->per_vertex_colors |= src->per_vertex_colors;
  }
  return true;
}

static void MergeInto(Mesh* out, const Frame* root, const Mat4& to_root) {
  bool room = true;
  // The walk cannot be stopped early, so once the pool is full the flag makes the remaining visits
  // do nothing.
  ForEachFrameBelow(root, to_root, [&](const Frame* f, const Mat4& matrix) {
    if (room) room = MergeFrame(out, f, matrix);
  });
}

RL_API RLMesh rl_create_mesh_from_frame(RLFrame frame) {
  RL_LOCK;
  Frame* f = Get<Frame>(frame, Kind::kFrame);
  if (!f) return 0;
  auto* m = new Mesh;
  // On failure Register has already deleted the mesh, so m must not be used after it.
  if (!Register(m)) return 0;
  // The identity stands in for the frame's own transform, so the result is in that frame's
  // coordinates; only transforms below it are applied. No Touch is needed, since the lock is held
  // and the handle has not been given out. If handles run out, the mesh is returned with what was
  // merged so far.
  MergeInto(m, f, Mat4::Identity());
  return m->handle;
}
