// Mesh conversion for the GPU (rl_convert.h).
#include "rl_convert.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace rl {
namespace {

// How many of the GPU vertices made from one mesh vertex a corner looks at
// for one it can share.
constexpr int kSharingWalk = 32;

Vec3 FaceNormal(const Mesh& m, const FaceData& f) {
  // Newell's method: robust for any planar polygon, 0 for a degenerate one.
  Vec3 n;
  size_t c = f.corners.size();
  for (size_t i = 0; i < c; ++i) {
    const Vertex& a = m.vertices[f.corners[i].vertex];
    const Vertex& b = m.vertices[f.corners[(i + 1) % c].vertex];
    n.x += (double(a.y) - b.y) * (double(a.z) + b.z);
    n.y += (double(a.z) - b.z) * (double(a.x) + b.x);
    n.z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return Normalized(n);
}

// A triangle that repeats a vertex, (a, b, a), is a line from a to b.
bool IsLine(const FaceData& f) {
  size_t c = f.corners.size();
  if (c == 2) return true;
  if (c != 3) return false;
  const Corner* k = f.corners.data();
  return k[0].vertex == k[2].vertex || k[0].vertex == k[1].vertex || k[1].vertex == k[2].vertex;
}

uint32_t CornerColor(const Mesh& m, const FaceData& f, const Corner& k) {
  const Vertex& v = m.vertices[k.vertex];
  return m.per_vertex_colors && v.has_color ? v.color : f.color;
}

bool SameOrOpposite(const RLVector& a, const RLVector& b) {
  return (a.x == b.x && a.y == b.y && a.z == b.z) || (a.x == -b.x && a.y == -b.y && a.z == -b.z);
}

// Whether every corner of a face has the same normal.
bool OneNormal(const Mesh& m, const FaceData& f) {
  const RLVector& n0 = m.normals[f.corners[0].normal];
  for (size_t i = 1; i < f.corners.size(); ++i) {
    const RLVector& n = m.normals[f.corners[i].normal];
    if (n.x != n0.x || n.y != n0.y || n.z != n0.z) return false;
  }
  return true;
}

// Whether a polygon lies in one plane and turns one way at every corner:
// then a fan from any corner covers the same pixels. The fans of a bent or
// concave polygon from two corners are different surfaces.
bool FlatAndConvex(const Mesh& m, const FaceData& f) {
  const size_t c = f.corners.size();
  const Vec3 n = FaceNormal(m, f);
  if (Length(n) == 0) return false;  // no area, or a bow tie whose halves cancel
  auto at = [&](size_t i) {
    const Vertex& v = m.vertices[f.corners[i % c].vertex];
    return Vec3{v.x, v.y, v.z};
  };
  constexpr double kSlack = 1e-5;
  const Vec3 p0 = at(0);
  for (size_t i = 0; i < c; ++i) {
    const Vec3 a = at(i), b = at(i + 1), d = at(i + 2);
    const Vec3 ab = b - a, bd = d - b;
    if (std::fabs(Dot(a - p0, n)) > kSlack * (Length(a - p0) + Length(ab))) return false;
    if (Dot(Cross(ab, bd), n) < -kSlack * Length(ab) * Length(bd)) return false;
  }
  return true;
}

// A polygon of more than three corners is drawn as a fan from its first
// corner, so a face and its reversed copy are split along different
// diagonals, and what is interpolated across the face differs between the
// two. They share one drawing where the polygon is flat and convex (both
// fans cover the same pixels) and the corners differ in nothing else than
// their places: the same normal and colour at every corner and, where a
// texture is on, texture coordinates that follow the positions linearly (a
// parallelogram on a parallelogram). Only light that changes along the face
// (highlights, point lights and spots) is then interpolated a little
// differently on the back side, a unit or two on large faces under near
// lights; any other pair keeps both splits (kPassBackSides).
bool SplitsAlike(const Mesh& m, const FaceData& f) {
  const Corner* k = f.corners.data();
  const size_t c = f.corners.size();
  const uint32_t color = CornerColor(m, f, k[0]);
  for (size_t i = 1; i < c; ++i)
    if (CornerColor(m, f, k[i]) != color) return false;
  if (!OneNormal(m, f)) return false;
  if (!m.texture) return FlatAndConvex(m, f);
  if (c != 4) return false;
  const Vertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = &m.vertices[k[i].vertex];
  auto off = [](double a, double b, double c, double d) { return std::fabs(a - b + c - d); };
  auto span = [](double a, double b, double c, double d) { return std::fabs(a - c) + std::fabs(b - d); };
  double p_off = off(v[0]->x, v[1]->x, v[2]->x, v[3]->x) + off(v[0]->y, v[1]->y, v[2]->y, v[3]->y) +
                 off(v[0]->z, v[1]->z, v[2]->z, v[3]->z);
  double p_span = span(v[0]->x, v[1]->x, v[2]->x, v[3]->x) + span(v[0]->y, v[1]->y, v[2]->y, v[3]->y) +
                  span(v[0]->z, v[1]->z, v[2]->z, v[3]->z);
  double t_off = off(v[0]->u, v[1]->u, v[2]->u, v[3]->u) + off(v[0]->v, v[1]->v, v[2]->v, v[3]->v);
  double t_span = span(v[0]->u, v[1]->u, v[2]->u, v[3]->u) + span(v[0]->v, v[1]->v, v[2]->v, v[3]->v);
  constexpr double kSlack = 1e-5;
  return p_off <= kSlack * p_span && t_off <= kSlack * t_span + 1e-7;
}

// How the back face of a pair relates to the front one.
enum class Pairing { kNone, kSame, kFrontOnlyHighlight };

struct Pair {
  Pairing kind = Pairing::kNone;
  size_t start = 0;    // the front corner the back face starts at
  bool alike = false;  // both split into the same triangles (see SplitsAlike)
  bool smooth = false;  // corners of different normals
};

// Whether `back` is `front` reversed, starting at any corner: the same
// vertices in the opposite order, normals along the same lines, the same
// colours, all opaque (faces that can be seen through keep both copies, so
// they blend as they always have), and either the same material or none on
// the back.
Pair PairOf(const Mesh& m, const FaceData& front, const FaceData& back) {
  size_t c = front.corners.size();
  if (c < 3 || back.corners.size() != c || IsLine(front) || IsLine(back)) return {};
  Pair pair;
  if (back.material == front.material)
    pair.kind = Pairing::kSame;
  else if (!back.material && front.material)
    pair.kind = front.material->intensity > 0 ? Pairing::kFrontOnlyHighlight : Pairing::kSame;
  else
    return {};
  const Corner* f = front.corners.data();
  const Corner* b = back.corners.data();
  size_t start = 0;
  while (start < c && f[start].vertex != b[0].vertex) ++start;
  if (start == c) return {};
  for (size_t k = 0; k < c; ++k) {
    const Corner& fk = f[(start + c - k) % c];
    const Corner& bk = b[k];
    if (fk.vertex != bk.vertex) return {};
    if (!SameOrOpposite(m.normals[fk.normal], m.normals[bk.normal])) return {};
    uint32_t color = CornerColor(m, front, fk);
    if ((color >> 24) != 255 || color != CornerColor(m, back, bk)) return {};
  }
  pair.start = start;
  pair.alike = c == 3 || SplitsAlike(m, front);
  pair.smooth = !OneNormal(m, front);
  return pair;
}

}  // namespace

void GpuVertices::Begin(void* room, size_t capacity, size_t stride) {
  assert(stride == sizeof(GpuVertex) || stride == kPlainVertexBytes);
  room_ = static_cast<unsigned char*>(room);
  capacity_ = capacity;
  stride_ = stride;
  count_ = 0;
}

GpuVertex GpuVertices::operator[](size_t i) const {
  GpuVertex v{};
  std::memcpy(&v, room_ + i * stride_, stride_);
  return v;
}

void GpuVertices::Add(const GpuVertex& v) {
  assert(count_ < capacity_);
  std::memcpy(room_ + count_++ * stride_, &v, stride_);
}

void GpuLists::Begin(void* room, size_t capacity, size_t stride) {
  vertices.Begin(room, capacity, stride);
  for (auto& list : indices) list.clear();
}

size_t MeshConverter::MostVertices(const Mesh& m) {
  size_t corners = 0;
  for (const FaceData& f : m.faces)
    if (f.corners.size() >= 2) corners += f.corners.size();
  return corners;
}

void MeshConverter::Append(const Mesh& m, const Mat4* place, GpuLists& out, bool pairs) {
  const uint32_t base = uint32_t(out.vertices.size());
  head_.assign(m.vertices.size(), -1);
  next_.clear();
  shared_.clear();
  Mat4 normal_place = Mat4::Identity();
  if (place) Inverse(*place, normal_place);
  // Normals go through the inverse transpose: n'_j = sum_i inverse[j][i] n_i.
  auto placed = [&](Vec3 n) -> Vec3 {
    if (!place) return n;
    const auto& a = normal_place.m;
    return {a[0][0] * n.x + a[0][1] * n.y + a[0][2] * n.z, a[1][0] * n.x + a[1][1] * n.y + a[1][2] * n.z,
            a[2][0] * n.x + a[2][1] * n.y + a[2][2] * n.z};
  };
  // A mirroring place turns the faces' windings round.
  const double winding = place && Determinant3(*place) < 0 ? -1 : 1;

  // `n` is placed already.
  auto make = [&](const Vertex& v, Vec3 n, uint32_t color, const Material* material, bool front_only) {
    GpuVertex g;
    if (place) {
      Vec3 p = TransformPoint(*place, {v.x, v.y, v.z});
      g.pos[0] = float(p.x), g.pos[1] = float(p.y), g.pos[2] = float(p.z);
    } else {
      g.pos[0] = v.x, g.pos[1] = v.y, g.pos[2] = v.z;
    }
    g.normal[0] = float(n.x), g.normal[1] = float(n.y), g.normal[2] = float(n.z);
    g.uv[0] = v.u, g.uv[1] = v.v;
    g.color = color;
    float intensity = material ? material->intensity : 0;
    g.highlight[0] = front_only ? -intensity : intensity;
    g.highlight[1] = material ? material->power : 0;
    out.vertices.Add(g);
    // Every GPU vertex gets its entries, shared or not, so that the tables
    // stay in step with the vertices: a vertex's number less `base` is its
    // place in them.
    next_.push_back(-1);
    shared_.push_back({-1, color, material, front_only, false});
    return uint32_t(out.vertices.size() - 1);
  };

  for (size_t i = 0; i < m.faces.size(); ++i) {
    const FaceData& f = m.faces[i];
    size_t c = f.corners.size();
    if (c < 2) continue;
    const Pair pair = pairs && i + 1 < m.faces.size() ? PairOf(m, f, m.faces[i + 1]) : Pair{};
    const bool front_only = pair.kind == Pairing::kFrontOnlyHighlight;
    // The way the face's front looks: faces clockwise as seen are the
    // front, and Newell's normal points at the side they run
    // counter-clockwise from. Zero for a line or a face without area.
    const Vec3 front = placed(FaceNormal(m, f)) * -winding;
    auto corner = [&](const Corner& k) -> uint32_t {
      const Vertex& v = m.vertices[k.vertex];
      const RLVector& n = m.normals[k.normal];
      uint32_t color = CornerColor(m, f, k);
      bool zero = n.x == 0 && n.y == 0 && n.z == 0;
      if (zero) {
        // No normal given: light the face by its own plane. Such a vertex
        // is the face's own: it is never linked for sharing (its entry's
        // normal, -1, matches no corner).
        return make(v, front, color, f.material, front_only);
      }
      // The shader lights a face's front by its corners' normals and its
      // back by the opposite ones, so each normal is turned to the front
      // of its face: a normal given on the other side of it (a face listed
      // the other way round, a world's inward normals) lights the side it
      // is seen from all the same.
      Vec3 normal = placed(ToVec(n));
      const bool turned = Dot(normal, front) < 0;
      if (turned) normal = normal * -1;
      // Sharing only saves vertices, so the walk stops after a few: a point
      // where many faces meet with normals of their own (the apex of a
      // smooth fan) makes its later corners apart instead of walking every
      // vertex made there for each of them.
      int walked = 0;
      for (int32_t s = head_[k.vertex]; s >= 0 && walked < kSharingWalk; s = next_[s], ++walked) {
        const Shared& h = shared_[s];
        if (h.normal == k.normal && h.color == color && h.material == f.material && h.front_only == front_only &&
            h.turned == turned)
          return base + uint32_t(s);
      }
      uint32_t index = make(v, normal, color, f.material, front_only);
      const int32_t s = int32_t(index - base);
      shared_[s].normal = k.normal;
      shared_[s].turned = turned;
      next_[s] = head_[k.vertex];
      head_[k.vertex] = s;
      return index;
    };
    if (IsLine(f)) {
      int a = 0, b = 1;
      if (c == 3 && f.corners[0].vertex == f.corners[1].vertex) b = 2;
      if (f.corners[a].vertex == f.corners[b].vertex) continue;  // a single point
      out.indices[kPassLines].push_back(corner(f.corners[a]));
      out.indices[kPassLines].push_back(corner(f.corners[b]));
      continue;
    }
    corners_.resize(c);
    for (size_t k = 0; k < c; ++k) corners_[k] = corner(f.corners[k]);
    auto alpha = [&](uint32_t index) { return shared_[index - base].color >> 24; };
    // The face as a fan from its first corner.
    for (size_t k = 2; k < c; ++k) {
      const uint32_t t[3] = {corners_[0], corners_[k - 1], corners_[k]};
      Pass pass = kPassCulled;
      if (pair.kind != Pairing::kNone)
        pass = !pair.alike ? kPassCulled : pair.smooth ? kPassTwoSidedSmooth : kPassTwoSided;
      else if (alpha(t[0]) < 255 || alpha(t[1]) < 255 || alpha(t[2]) < 255)
        pass = kPassBlended;
      out.indices[pass].insert(out.indices[pass].end(), t, t + 3);
    }
    if (pair.kind == Pairing::kNone) continue;
    if (!pair.alike) {
      // The back copy as its own fan (back corner k is front corner
      // start - k), on the front's vertices, each triangle turned round so
      // that it faces the way the front does: drawn where the front would
      // be culled, as the back copy is.
      auto back = [&](size_t k) { return corners_[(pair.start + c - k % c) % c]; };
      for (size_t k = 2; k < c; ++k) {
        const uint32_t t[3] = {back(k), back(k - 1), back(0)};
        out.indices[kPassBackSides].insert(out.indices[kPassBackSides].end(), t, t + 3);
      }
    }
    ++i;  // the back copy is drawn with its front
  }
}

}  // namespace rl
