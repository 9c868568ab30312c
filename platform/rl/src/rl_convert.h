// A mesh as the GPU draws it: vertices carrying what lights them, and its
// triangles sorted by how they are drawn.
//
// Every corner's normal is turned to the front of its face (the side from
// which the face is seen clockwise), so that a face is lit on the side it
// is seen from by its own normals and never by normals turned toward the
// viewer one vertex at a time (which at a smooth surface's outline turns
// them toward a light behind it): a pass that shows the faces' fronts
// lights them with those normals, one that shows their backs with the
// opposites. Corners that agree in vertex, normal (and its turn), colour
// and material share one GPU vertex, so each is lit once however many faces
// meet there. A face followed by its reversed copy (the front and back of a
// two-sided face, as the shapes make faces that are seen from both sides)
// becomes one face drawn without culling where both split into the same
// triangles, and a highlight that only the front copy has is kept off the
// back side. Such a face is lit from the side of its normal that faces the
// viewer where one normal lights all its corners (that is the side seen, at
// every corner); one whose corners' normals differ (a smooth surface, which
// near an outline may face the viewer at one corner and not at the next) is
// lit on both sides at every vertex, each fragment taking the side it
// shows (kPassTwoSidedSmooth).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rl_objects.h"

namespace rl {

struct GpuVertex {
  float pos[3];
  float normal[3];
  uint32_t color;       // 0xAARRGGBB: the bytes blue, green, red, alpha in memory
  float highlight[2];   // intensity (negative: on the front side only) and power
  // Last, so that the vertices of what is drawn without a texture leave
  // the texture coordinates out (kPlainVertexBytes each): a fifth less
  // memory, and less for the rasterizer to fetch.
  float uv[2];
};
constexpr size_t kPlainVertexBytes = offsetof(GpuVertex, uv);

// How a list of indices is drawn.
enum Pass {
  kPassCulled = 0,          // opaque triangles, back faces culled
  kPassTwoSided = 1,        // opaque triangles of two-sided faces of one normal, drawn from both sides
  kPassTwoSidedSmooth = 2,  // the same of corners of different normals, lit on both sides
  kPassBackSides = 3,       // opaque back copies turned round to face as their fronts: front faces culled
  kPassLines = 4,           // lines: triangles that repeat a corner
  kPassBlended = 5,         // triangles that can be seen through, blended, back faces culled
  kPassCount = 6,
};

// The vertices of a group as they are made, written once into the room
// given, which holds `capacity` of them `stride` bytes apart (a whole
// GpuVertex, or kPlainVertexBytes where there is no texture): the memory GL
// then draws them from (GlFillBuffer), with no copy on the way.
class GpuVertices {
 public:
  void Begin(void* room, size_t capacity, size_t stride = sizeof(GpuVertex));
  size_t size() const { return count_; }
  // Vertex i as it was added, its texture coordinates 0 where they are left out.
  GpuVertex operator[](size_t i) const;
  const float* Position(size_t i) const { return reinterpret_cast<const float*>(room_ + i * stride_); }
  // Within the capacity (MeshConverter::MostVertices says how much a mesh
  // needs).
  void Add(const GpuVertex& v);

 private:
  unsigned char* room_ = nullptr;
  size_t capacity_ = 0, count_ = 0, stride_ = sizeof(GpuVertex);
};

struct GpuLists {
  GpuVertices vertices;
  std::vector<uint32_t> indices[kPassCount];  // into vertices
  // Empties the lists, the vertices to go into `room` (see GpuVertices).
  void Begin(void* room, size_t capacity, size_t stride = sizeof(GpuVertex));
};

class MeshConverter {
 public:
  // Appends the mesh to `out`. With `place`, positions go through it and
  // normals through its inverse transpose; without, they stay as they are.
  // Without `pairs`, a face and its reversed copy are drawn as any faces.
  void Append(const Mesh& m, const Mat4* place, GpuLists& out, bool pairs = true);
  // The most GPU vertices Append makes of a mesh: one for each corner.
  static size_t MostVertices(const Mesh& m);

 private:
  struct Shared {
    int normal;
    uint32_t color;
    const Material* material;
    bool front_only;
    bool turned;  // the normal turned round to the front of the face
  };
  // Per mesh vertex the first GPU vertex made from it that corners may
  // share (relative to the mesh's first), and per GPU vertex the next one
  // made from the same mesh vertex (-1: none) and what it was made from:
  // the corners of one point are few, so a short walk finds a match (and
  // the walk is bounded where they are not). Every
  // GPU vertex of the mesh has its entries in `next_` and `shared_`, one
  // lit by its face's plane too (normal -1, never linked, never matched).
  std::vector<int32_t> head_;
  std::vector<int32_t> next_;
  std::vector<Shared> shared_;
  std::vector<uint32_t> corners_;  // the GPU vertices of the face at hand
};

}  // namespace rl
