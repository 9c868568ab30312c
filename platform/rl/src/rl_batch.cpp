// Scene batches (rl_batch.h).
#define GL_GLEXT_PROTOTYPES 1
#include "rl_batch.h"

#include "rl_gl.h"
#include "rl_occlusion.h"
#include "rl_test.h"
#include "rl_workers.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace rl {
namespace {

// Mesh vertices a group takes before another is begun: small enough that
// remaking one (when a mesh in it changes) costs a fraction of a frame, large
// enough that a city of thousands of shapes is a handful of draws.
constexpr size_t kGroupVertices = 8192;
// Mesh vertices a cluster of a group takes before another is begun: the
// clusters of a city's group are a few buildings each, so that a view down
// a street draws little more than what it sees, and few enough that
// testing their boxes costs a fraction of a millisecond a frame.
constexpr size_t kClusterVertices = 64;
// A frame placed elsewhere again within this many ticks of its last move is
// moving: its mesh leaves its group and is drawn on its own, until it has
// stood still for kSettleTicks * 4.
constexpr uint64_t kSettleTicks = 16;
// A mesh out of the tree (but alive) for this many ticks gives up its place.
constexpr uint64_t kForgetTicks = 1000;

uint64_t KeyOf(RLFrame frame, RLMesh mesh) { return uint64_t(uint32_t(frame)) << 32 | uint32_t(mesh); }

bool SamePlace(const Mat4& a, const Mat4& b) {
  const double* x = &a.m[0][0];
  const double* y = &b.m[0][0];
  for (int i = 0; i < 16; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

int UnlitOf(const Mesh* m) { return m->unlit == 1 ? 1 : 0; }

// The group's buffers go (GL deletes them, and frees the memory they were
// drawn from, the next time a render takes the context), with what was made
// for them and not yet given to GL.
void Bury(SceneBatches::Group& g) {
  if (g.vbo) BuryBuffer(g.vbo, g.vertex_memory);
  if (g.ibo) BuryBuffer(g.ibo, g.index_memory);
  g.vbo = g.ibo = 0;
  g.vertex_memory = g.index_memory = nullptr;
  std::free(g.made_vertices);
  std::free(g.made_indices);
  g.made_vertices = g.made_indices = nullptr;
  g.made_vertex_bytes = g.made_index_bytes = 0;
}

// A block of the heap, for GlFillBuffer.
struct Free {
  void operator()(void* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<void, Free>;

// `bytes` from the heap (at least one); out of memory, as a vector's growth.
HeapBlock Allocate(size_t bytes) {
  void* block = std::malloc(std::max<size_t>(bytes, 1));
  if (!block) throw std::bad_alloc();
  return HeapBlock(block);
}

// A point of a group's coordinates through `to_clip`, into clip space.
void ToClip(const double p[3], const Mat4& to_clip, double c[4]) {
  for (int j = 0; j < 4; ++j)
    c[j] = p[0] * to_clip.m[0][j] + p[1] * to_clip.m[1][j] + p[2] * to_clip.m[2][j] + to_clip.m[3][j];
}

// One of a box's eight corners: bits 0, 1 and 2 of `corner` pick the high
// x, y and z.
void CornerOf(const Box& box, int corner, double p[3]) {
  p[0] = corner & 1 ? box.hi[0] : box.lo[0];
  p[1] = corner & 2 ? box.hi[1] : box.lo[1];
  p[2] = corner & 4 ? box.hi[2] : box.lo[2];
}

}  // namespace

void Box::Empty() {
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::numeric_limits<float>::infinity();
    hi[k] = -std::numeric_limits<float>::infinity();
  }
}

void Box::Add(const float p[3]) {
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::min(lo[k], p[k]);
    hi[k] = std::max(hi[k], p[k]);
  }
}

// Its eight corners in clip space all beyond one of the view's planes: none
// of it can be seen; all within every plane: all of it can.
Sight SightOf(const Box& box, const Mat4& to_clip) {
  int outside[6] = {0, 0, 0, 0, 0, 0};
  int inside = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double p[3], c[4];
    CornerOf(box, corner, p);
    ToClip(p, to_clip, c);
    const bool out[6] = {c[0] < -c[3], c[0] > c[3], c[1] < -c[3], c[1] > c[3], c[2] < 0, c[2] > c[3]};
    bool any = false;
    for (int plane = 0; plane < 6; ++plane) {
      outside[plane] += out[plane];
      any = any || out[plane];
    }
    inside += !any;
  }
  for (int plane : outside)
    if (plane == 8) return Sight::kOutside;
  return inside == 8 ? Sight::kInside : Sight::kPartly;
}

SceneBatches::~SceneBatches() {
  for (auto& g : groups_) Bury(*g);
}

bool SceneBatches::Valid(const Item& it) const {
  const Pool& pool = TheEngine().pool;
  const Slot* f = pool.Find(it.frame_handle);
  const Slot* m = pool.Find(it.mesh_handle);
  return f && m && f->object == it.frame && m->object == it.mesh;
}

int SceneBatches::NewItem(const Placement& p) {
  int index;
  if (!free_items_.empty()) {
    index = free_items_.back();
    free_items_.pop_back();
  } else {
    index = int(items_.size());
    items_.emplace_back();
  }
  Item& it = items_[size_t(index)];
  it = Item{};
  it.alive = true;
  it.frame = p.frame;
  it.mesh = p.mesh;
  it.frame_handle = p.frame->handle;
  it.mesh_handle = p.mesh->handle;
  it.place = p.place;
  // At the end of the chain of its frame and mesh.
  auto [found, fresh] = index_.try_emplace(KeyOf(it.frame_handle, it.mesh_handle), index);
  if (!fresh) {
    int last = found->second;
    while (items_[size_t(last)].next_same >= 0) last = items_[size_t(last)].next_same;
    items_[size_t(last)].next_same = index;
  }
  return index;
}

void SceneBatches::RemoveItem(int index) {
  Item& it = items_[size_t(index)];
  if (it.group) Leave(index);
  auto found = index_.find(KeyOf(it.frame_handle, it.mesh_handle));
  if (found != index_.end()) {
    if (found->second == index) {
      if (it.next_same >= 0)
        found->second = it.next_same;
      else
        index_.erase(found);
    } else {
      int before = found->second;
      while (items_[size_t(before)].next_same >= 0 && items_[size_t(before)].next_same != index)
        before = items_[size_t(before)].next_same;
      if (items_[size_t(before)].next_same == index) items_[size_t(before)].next_same = it.next_same;
    }
  }
  it = Item{};
  free_items_.push_back(index);
  changed_ = true;
}

int SceneBatches::SingleCount() const {
  return int(std::count_if(groups_.begin(), groups_.end(), [](const auto& g) { return g->single; }));
}

void SceneBatches::Reset() {
  for (auto& g : groups_) Bury(*g);
  groups_.clear();
  items_.clear();
  free_items_.clear();
  index_.clear();
  order_.clear();
  drawn_.clear();
  blended_.clear();
  changed_ = true;
}

void SceneBatches::Join(int index) {
  if (!merging_) {
    MakeSingle(index);
    return;
  }
  Item& it = items_[size_t(index)];
  Texture* texture = it.mesh->texture;
  int unlit = UnlitOf(it.mesh);
  it.size = std::max<size_t>(it.mesh->vertices.size(), 1);
  Group* into = nullptr;
  for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
    Group& c = **g;
    if (!c.single && c.texture == texture && c.unlit == unlit && (c.items.empty() || c.size + it.size <= kGroupVertices)) {
      into = &c;
      break;
    }
  }
  if (!into) {
    groups_.push_back(std::make_unique<Group>());
    into = groups_.back().get();
    into->texture = texture;
    into->unlit = unlit;
  }
  into->items.push_back(index);
  into->size += it.size;
  into->dirty = true;
  it.group = into;
  changed_ = true;
}

void SceneBatches::Leave(int index) {
  Item& it = items_[size_t(index)];
  Group* g = it.group;
  if (!g) return;
  it.group = nullptr;
  g->items.erase(std::remove(g->items.begin(), g->items.end(), index), g->items.end());
  g->size -= std::min(g->size, it.size);
  g->dirty = true;
  changed_ = true;
  if (g->items.empty()) {
    Bury(*g);
    groups_.erase(std::find_if(groups_.begin(), groups_.end(), [&](const auto& p) { return p.get() == g; }));
  }
}

void SceneBatches::MakeSingle(int index) {
  if (items_[size_t(index)].group) Leave(index);
  Item& it = items_[size_t(index)];
  groups_.push_back(std::make_unique<Group>());
  Group* g = groups_.back().get();
  g->texture = it.mesh->texture;
  g->unlit = UnlitOf(it.mesh);
  g->single = true;
  g->place = it.place;
  g->items.push_back(index);
  it.size = std::max<size_t>(it.mesh->vertices.size(), 1);
  g->size = it.size;
  it.group = g;
  changed_ = true;
}

// Matches the meshes handed over with the items, when they are not the same
// as last tick's in the same order.
void SceneBatches::Rematch(const std::vector<Placement>& placements) {
  changed_ = true;
  was_visible_.assign(items_.size(), false);
  for (size_t i = 0; i < items_.size(); ++i) {
    was_visible_[i] = items_[i].visible;
    items_[i].visible = false;
  }
  order_.clear();
  order_.reserve(placements.size());
  if (index_.empty()) {
    index_.reserve(placements.size());
    items_.reserve(placements.size());
  }
  for (const Placement& p : placements) {
    // The first item of this frame and mesh not met yet this tick.
    int index = -1;
    auto found = index_.find(KeyOf(p.frame->handle, p.mesh->handle));
    if (found != index_.end())
      for (index = found->second; index >= 0 && items_[size_t(index)].visible;) index = items_[size_t(index)].next_same;
    if (index < 0) index = NewItem(p);
    items_[size_t(index)].visible = true;
    order_.push_back(index);
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    if (!it.alive) continue;
    bool was = i < was_visible_.size() && was_visible_[i];
    if (!it.visible && (!Valid(it) || tick_ - it.seen > kForgetTicks)) {
      RemoveItem(int(i));
      continue;
    }
    if (was != it.visible && it.group) it.group->runs_dirty = true;
  }
}

void SceneBatches::Check(Item& it, const Placement& p) {
  int index = int(&it - items_.data());
  it.seen = tick_;
  it.frame = p.frame;
  it.mesh = p.mesh;
  if (!it.group) {
    it.place = p.place;
    Join(index);
    return;
  }
  if (!SamePlace(it.place, p.place)) {
    bool moving = it.moved > 0 && tick_ - it.moved < kSettleTicks;
    it.place = p.place;
    it.moved = tick_;
    if (it.group->single) {
      it.group->place = p.place;
    } else if (moving) {
      MakeSingle(index);
    } else {
      it.group->dirty = true;
    }
  } else if (it.group->single && merging_ && tick_ - it.moved > kSettleTicks * 4) {
    Leave(index);  // it has settled: back into a group
    Join(index);
    return;
  }
  Group& g = *it.group;
  if (g.texture != it.mesh->texture || g.unlit != UnlitOf(it.mesh)) {
    if (g.single) {
      g.texture = it.mesh->texture;
      g.unlit = UnlitOf(it.mesh);
      g.dirty = true;
      changed_ = true;
    } else {
      Leave(index);
      Join(index);
    }
  } else if (it.revision != it.mesh->revision) {
    g.dirty = true;
  }
}

void SceneBatches::RebuildDirty() {
  std::vector<Group*> dirty;
  for (const auto& g : groups_)
    if (g->dirty) {
      // A buffer drawn from memory of ours keeps that memory as long as it
      // lives: new buffers are made each time. The old ones go, with their
      // memory, when the render takes the context, before the new ones are
      // given to GL.
      Bury(*g);
      dirty.push_back(g.get());
    }
  if (dirty.empty()) return;
  // A world's first frame makes all of its groups here: they are made side
  // by side.
  Workers::Start();
  while (scratch_.size() < size_t(Workers::Count())) scratch_.push_back(std::make_unique<Scratch>());
  Workers::Run(dirty.size(), [&](size_t i, int worker) { Rebuild(*dirty[i], *scratch_[size_t(worker)]); });
  rebuilds_ += dirty.size();
  changed_ = true;
}

void SceneBatches::Rebuild(Group& g, Scratch& scratch) {
  MeshConverter& converter = scratch.converter;
  GpuLists& lists = scratch.lists;
  // The vertices are made once, where GL draws them from: into room for
  // the most the meshes can make, whose unused end then goes back.
  size_t most = 0;
  for (int index : g.items) most += MeshConverter::MostVertices(*items_[size_t(index)].mesh);
  const size_t stride = g.texture ? sizeof(GpuVertex) : kPlainVertexBytes;
  HeapBlock room = Allocate(most * stride);
  lists.Begin(room.get(), most, stride);
  g.clusters.clear();
  g.box.Empty();
  size_t cluster_size = 0;
  for (size_t i = 0; i < g.items.size(); ++i) {
    Item& it = items_[size_t(g.items[i])];
    uint32_t start[kPassCount];
    for (int p = 0; p < kPassCount; ++p) start[p] = uint32_t(lists.indices[p].size());
    const size_t first_vertex = lists.vertices.size();
    converter.Append(*it.mesh, g.single ? nullptr : &it.place, lists, merging_);
    for (int p = 0; p < kPassCount; ++p) it.range[p] = {start[p], uint32_t(lists.indices[p].size()) - start[p]};
    it.revision = it.mesh->revision;
    if (g.clusters.empty() || cluster_size >= kClusterVertices) {
      g.clusters.emplace_back();
      g.clusters.back().box.Empty();
      g.clusters.back().first_item = int(i);
      cluster_size = 0;
    }
    Cluster& c = g.clusters.back();
    c.end_item = int(i + 1);
    cluster_size += it.size;
    for (size_t v = first_vertex; v < lists.vertices.size(); ++v) c.box.Add(lists.vertices.Position(v));
  }
  for (const Cluster& c : g.clusters)
    if (c.box.lo[0] <= c.box.hi[0]) {
      g.box.Add(c.box.lo);
      g.box.Add(c.box.hi);
    }
  const size_t count = lists.vertices.size();
  if (void* fitted = std::realloc(room.get(), std::max<size_t>(count, 1) * stride)) {
    (void)room.release();
    room.reset(fitted);
  }
  // Passes one after the other in the index buffer.
  uint32_t base[kPassCount];
  uint32_t total = 0;
  for (int p = 0; p < kPassCount; ++p) {
    base[p] = total;
    total += uint32_t(lists.indices[p].size());
  }
  for (int index : g.items) {
    Item& it = items_[size_t(index)];
    for (int p = 0; p < kPassCount; ++p) it.range[p].first += base[p];
  }
  // Indices of two bytes where they reach every vertex (a merged group
  // always): half the memory, and half for the rasterizer to read.
  const size_t index_size = count <= 65536 ? sizeof(uint16_t) : sizeof(uint32_t);
  HeapBlock corners = Allocate(size_t(total) * index_size);
  for (int p = 0; p < kPassCount; ++p) {
    if (index_size == sizeof(uint16_t))
      std::transform(lists.indices[p].begin(), lists.indices[p].end(), static_cast<uint16_t*>(corners.get()) + base[p],
                     [](uint32_t i) { return uint16_t(i); });
    else
      std::copy(lists.indices[p].begin(), lists.indices[p].end(), static_cast<uint32_t*>(corners.get()) + base[p]);
  }
  g.made_vertices = room.release();
  g.made_vertex_bytes = count * stride;
  g.vertex_stride = stride;
  g.made_indices = corners.release();
  g.made_index_bytes = size_t(total) * index_size;
  g.index_size = index_size;
  g.dirty = false;
  g.runs_dirty = true;
}

bool SceneBatches::Upload() {
  bool any = false;
  for (auto& group : groups_) {
    Group& g = *group;
    if (!g.made_vertices) continue;
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    g.vertex_memory = GlFillBuffer(g.vbo, g.made_vertices, g.made_vertex_bytes);
    g.index_memory = GlFillBuffer(g.ibo, g.made_indices, g.made_index_bytes);
    g.made_vertices = g.made_indices = nullptr;
    g.made_vertex_bytes = g.made_index_bytes = 0;
    any = true;
  }
  return any;
}

// Appends `r` to `runs`, joined to the last one where it follows it.
static void AddRun(std::vector<IndexRange>& runs, const IndexRange& r) {
  if (!r.count) return;
  if (!runs.empty() && runs.back().first + runs.back().count == r.first)
    runs.back().count += r.count;
  else
    runs.push_back(r);
}

void SceneBatches::MakeRuns(Group& g) {
  g.any_runs = false;
  for (int p = 0; p <= kPassLines; ++p) {
    std::vector<IndexRange>& runs = g.cluster_runs[p];
    runs.clear();
    for (Cluster& c : g.clusters) {
      c.runs[p] = uint32_t(runs.size());
      // A cluster's runs stand apart from the last one's, to be joined
      // again only where both are drawn.
      const size_t before = runs.size();
      for (int i = c.first_item; i < c.end_item; ++i) {
        const Item& it = items_[size_t(g.items[size_t(i)])];
        if (!it.visible) continue;
        if (runs.size() == before)
          runs.push_back(it.range[p]);
        else
          AddRun(runs, it.range[p]);
        if (!runs.back().count) runs.pop_back();
      }
    }
    g.any_runs = g.any_runs || !runs.empty();
  }
  g.runs_dirty = false;
}

bool SceneBatches::SelectInView(Group& g, const Mat4& to_clip) {
  const Sight sight = SightOf(g.box, to_clip);
  g.clusters_drawn.clear();
  for (int p = 0; p <= kPassLines; ++p) {
    g.run_counts[p].clear();
    g.run_offsets[p].clear();
  }
  if (sight == Sight::kOutside) return false;
  for (size_t c = 0; c < g.clusters.size(); ++c)
    if (sight == Sight::kInside || SightOf(g.clusters[c].box, to_clip) != Sight::kOutside)
      g.clusters_drawn.push_back(int(c));
  return !g.clusters_drawn.empty();
}

namespace {

// The opaque passes and the side of their faces each draws: the front (as
// GL tells it, counter-clockwise in window coordinates), the back, or both.
struct OccludingPass {
  int pass;
  int side;  // 1 front, -1 back, 0 both
};
constexpr OccludingPass kOccludingPasses[] = {
    {kPassCulled, 1}, {kPassTwoSided, 0}, {kPassTwoSidedSmooth, 0}, {kPassBackSides, -1}};
// Triangles a render takes into its coarse depth at most: the nearest
// clusters' faces hide the most, and past these the rest costs more than it
// saves.
constexpr int kOccluderTriangles = 4096;

// A point of a group through `to_clip` into the viewport's pixels; false
// when it lies outside the depth range (or behind the eye).
bool ToScreen(const float* p, const Mat4& to_clip, double half_width, double half_height, ScreenPoint& out) {
  const double point[3] = {p[0], p[1], p[2]};
  double c[4];
  ToClip(point, to_clip, c);
  if (!(c[3] > 0) || !(c[2] >= 0) || !(c[2] <= c[3])) return false;
  out = {(c[0] / c[3] + 1) * half_width, (c[1] / c[3] + 1) * half_height, c[2] / c[3]};
  return true;
}

// The corner `at` of a group's index list.
uint32_t IndexAt(const SceneBatches::Group& g, size_t at) {
  const auto* indices = static_cast<const unsigned char*>(g.index_memory);
  if (g.index_size == sizeof(uint16_t)) {
    uint16_t small;
    std::memcpy(&small, indices + at * sizeof small, sizeof small);
    return small;
  }
  uint32_t v;
  std::memcpy(&v, indices + at * sizeof v, sizeof v);
  return v;
}

// Takes the faces of a cluster's opaque passes that GL draws into `depth`:
// a face's triangles (the fan from its first corner, one after the other)
// together, so that the blocks its diagonals cross are covered too. Returns
// how many triangles it took.
int Occlude(const SceneBatches::Group& g, size_t cluster, const Mat4& to_clip, double half_width,
            double half_height, CoarseDepth& depth) {
  const auto* vertices = static_cast<const unsigned char*>(g.vertex_memory);
  auto project = [&](uint32_t v, ScreenPoint& out) {
    float position[3];
    std::memcpy(position, vertices + size_t(v) * g.vertex_stride, sizeof position);
    return ToScreen(position, to_clip, half_width, half_height, out);
  };
  int taken = 0;
  ScreenPoint fan[CoarseDepth::kMaxCorners];
  int corners = 0;
  uint32_t fan_first = 0, fan_last = 0;
  auto flush = [&] {
    if (corners >= 3 && !depth.Cover(fan, corners))
      for (int k = 2; k < corners; ++k) {
        const ScreenPoint triangle[3] = {fan[0], fan[k - 1], fan[k]};
        depth.Cover(triangle, 3);
      }
    corners = 0;
  };
  for (const OccludingPass& o : kOccludingPasses) {
    const std::vector<IndexRange>& runs = g.cluster_runs[o.pass];
    const uint32_t end = cluster + 1 < g.clusters.size() ? g.clusters[cluster + 1].runs[o.pass] : uint32_t(runs.size());
    for (uint32_t r = g.clusters[cluster].runs[o.pass]; r < end; ++r)
      for (uint32_t i = runs[r].first; i + 2 < runs[r].first + runs[r].count; i += 3) {
        const uint32_t v[3] = {IndexAt(g, i), IndexAt(g, i + 1), IndexAt(g, i + 2)};
        ScreenPoint t[3];
        const bool inside = project(v[0], t[0]) && project(v[1], t[1]) && project(v[2], t[2]);
        const double area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        // Drawn, as GL culls the pass's faces?
        if (!inside || o.side * area < 0 || (o.side != 0 && area == 0)) {
          flush();
          continue;
        }
        ++taken;
        // The next triangle of the fan goes on from the last one's edge.
        if (corners > 0 && v[0] == fan_first && v[1] == fan_last && corners < CoarseDepth::kMaxCorners) {
          fan[corners++] = t[2];
        } else {
          flush();
          fan[0] = t[0];
          fan[1] = t[1];
          fan[2] = t[2];
          corners = 3;
          fan_first = v[0];
        }
        fan_last = v[2];
      }
    flush();
  }
  return taken;
}

}  // namespace

void SceneBatches::HideOccluded(const std::vector<std::pair<Group*, Mat4>>& groups, int width, int height) {
  // A cluster in the view: its nearest depth and the rectangle of pixels
  // its box covers; `near` when the box reaches behind the eye, where it
  // cannot be projected (and is kept).
  struct Seen {
    double z, x0, y0, x1, y1;
    uint32_t group, cluster;
    bool near, hidden;
  };
  static std::vector<Seen> seen;
  static CoarseDepth depth;
  seen.clear();
  const double half_width = width / 2.0, half_height = height / 2.0;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    const Group& g = *groups[gi].first;
    const Mat4& to_clip = groups[gi].second;
    for (int c : g.clusters_drawn) {
      const Box& box = g.clusters[size_t(c)].box;
      Seen s{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), uint32_t(gi), uint32_t(c), false, false};
      for (int corner = 0; corner < 8 && !s.near; ++corner) {
        double p[3], clip[4];
        CornerOf(box, corner, p);
        ToClip(p, to_clip, clip);
        if (!(clip[3] > 1e-9)) {
          s.near = true;
          break;
        }
        const double x = (clip[0] / clip[3] + 1) * half_width, y = (clip[1] / clip[3] + 1) * half_height;
        s.z = std::min(s.z, clip[2] / clip[3]);
        s.x0 = std::min(s.x0, x);
        s.x1 = std::max(s.x1, x);
        s.y0 = std::min(s.y0, y);
        s.y1 = std::max(s.y1, y);
      }
      // Kept too where the box is not finite (a world's coordinates out of
      // range), so that the order below is one of numbers.
      if (!std::isfinite(s.z) || !std::isfinite(s.x0) || !std::isfinite(s.x1) || !std::isfinite(s.y0) ||
          !std::isfinite(s.y1))
        s.near = true;
      if (s.near) s.z = -std::numeric_limits<double>::infinity();
      seen.push_back(s);
    }
  }
  // Nearest first: those drawn are what hides the farther ones.
  std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.z < b.z; });
  depth.Begin(width, height);
  int budget = kOccluderTriangles;
  bool any_hidden = false;
  for (Seen& s : seen) {
    if (!s.near && depth.Hides(s.x0, s.y0, s.x1, s.y1, s.z)) {
      s.hidden = any_hidden = true;
      continue;
    }
    // A cluster narrower than a block covers none wholly.
    const Group& g = *groups[s.group].first;
    if (budget > 0 && !g.texture && g.vertex_memory && g.index_memory && s.x1 - s.x0 >= CoarseDepth::kBlock &&
        s.y1 - s.y0 >= CoarseDepth::kBlock)
      budget -= Occlude(g, s.cluster, groups[s.group].second, half_width, half_height, depth);
  }
  if (!any_hidden) return;
  static std::vector<std::vector<char>> hidden;
  hidden.resize(groups.size());
  for (size_t gi = 0; gi < groups.size(); ++gi) hidden[gi].assign(groups[gi].first->clusters.size(), 0);
  for (const Seen& s : seen)
    if (s.hidden) hidden[s.group][s.cluster] = 1;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    std::vector<int>& drawn = groups[gi].first->clusters_drawn;
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [&](int c) { return hidden[gi][size_t(c)] != 0; }),
                drawn.end());
  }
}

bool SceneBatches::MakeDrawRuns(Group& g) {
  static std::vector<IndexRange> joined;
  bool any = false;
  for (int p = 0; p <= kPassLines; ++p) {
    g.run_counts[p].clear();
    g.run_offsets[p].clear();
    joined.clear();
    const uint32_t end = uint32_t(g.cluster_runs[p].size());
    for (size_t k = 0; k < g.clusters_drawn.size(); ++k) {
      const size_t c = size_t(g.clusters_drawn[k]);
      const uint32_t last = c + 1 < g.clusters.size() ? g.clusters[c + 1].runs[p] : end;
      for (uint32_t r = g.clusters[c].runs[p]; r < last; ++r) AddRun(joined, g.cluster_runs[p][r]);
    }
    for (const IndexRange& r : joined) {
      g.run_counts[p].push_back(int(r.count));
      g.run_offsets[p].push_back(reinterpret_cast<const void*>(size_t(r.first) * g.index_size));
    }
    any = any || !joined.empty();
  }
  return any;
}

std::vector<std::pair<RLFrame, RLMesh>> SceneBatches::DrawnInView() const {
  std::vector<std::pair<RLFrame, RLMesh>> out;
  for (const Group* g : in_view) {
    // Only groups that are still the batches' own (none has gone since).
    bool ours = false;
    for (const auto& mine : groups_) ours = ours || mine.get() == g;
    if (!ours) continue;
    for (int c : g->clusters_drawn)
      for (int i = g->clusters[size_t(c)].first_item; i < g->clusters[size_t(c)].end_item; ++i) {
        const Item& it = items_[size_t(g->items[size_t(i)])];
        if (it.visible && Valid(it)) out.push_back({it.frame_handle, it.mesh_handle});
      }
  }
  return out;
}

void SceneBatches::MakeBlended() {
  blended_.clear();
  for (int index : order_) {
    const Item& it = items_[size_t(index)];
    const IndexRange& r = it.range[kPassBlended];
    if (!r.count || !it.group) continue;
    if (!blended_.empty()) {
      BlendedDraw& last = blended_.back();
      if (last.group == it.group && last.range.first + last.range.count == r.first) {
        last.range.count += r.count;
        continue;
      }
    }
    blended_.push_back({it.group, r});
  }
}

void SceneBatches::Update(const std::vector<Placement>& placements, uint64_t tick) {
  tick_ = tick;
  if (merging_ != TheEngine().merging) {
    Reset();
    merging_ = TheEngine().merging;
  }
  bool same = placements.size() == order_.size();
  for (size_t i = 0; same && i < placements.size(); ++i) {
    const Item& it = items_[size_t(order_[i])];
    same = it.frame_handle == placements[i].frame->handle && it.mesh_handle == placements[i].mesh->handle;
  }
  if (!same) Rematch(placements);
  for (size_t i = 0; i < placements.size(); ++i) Check(items_[size_t(order_[i])], placements[i]);
  // Groups about to be made again first let go of the meshes out of the
  // tree that have gone meanwhile (those in the tree are alive).
  std::vector<int> gone;
  for (const auto& g : groups_)
    if (g->dirty)
      for (int index : g->items)
        if (!Valid(items_[size_t(index)])) gone.push_back(index);
  for (int index : gone) RemoveItem(index);
  RebuildDirty();
  if (!changed_) return;
  changed_ = false;
  settling_ = SingleCount();
  drawn_.clear();
  for (auto& g : groups_) {
    if (g->runs_dirty) MakeRuns(*g);
    if (g->any_runs) drawn_.push_back(g.get());
  }
  MakeBlended();
}

}  // namespace rl

using namespace rl;

RL_API RLError rl_test_set_merging(int on) {
  RL_LOCK;
  TheEngine().merging = on != 0;
  Changed();
  return RLERR_NONE;
}

RL_API RLError rl_test_set_occlusion(int on) {
  RL_LOCK;
  TheEngine().occlusion = on != 0;
  return RLERR_NONE;
}

RL_API RLError rl_test_set_pinned_memory(int on) {
  RL_LOCK;
  TheEngine().pin_memory = on != 0;
  return RLERR_NONE;
}

RL_API RLError rl_test_scene_batches(RLFrame scene, int* groups, int* single, int* rebuilds, int* in_view) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(scene, Kind::kFrame, &err);
  if (!f) return err;
  if (!f->batches) return RLERR_NOT_FOUND;
  if (groups) *groups = f->batches->GroupCount();
  if (single) *single = f->batches->SingleCount();
  if (rebuilds) *rebuilds = int(f->batches->Rebuilds());
  if (in_view) *in_view = int(f->batches->in_view.size());
  return RLERR_NONE;
}

RL_API RLError rl_test_scene_drawn(RLFrame scene, int* count, RLObject** drawn) {
  RL_LOCK;
  RLError err;
  Frame* f = Get<Frame>(scene, Kind::kFrame, &err);
  if (!f) return err;
  if (!count || !drawn) return RLERR_BAD_VALUE;
  if (!f->batches) return RLERR_NOT_FOUND;
  std::vector<std::pair<RLFrame, RLMesh>> list = f->batches->DrawnInView();
  // One spare entry: malloc(0) may give null.
  auto* a = static_cast<RLObject*>(std::malloc((list.size() * 2 + 1) * sizeof(RLObject)));
  if (!a) return RLERR_NO_MEMORY;
  for (size_t i = 0; i < list.size(); ++i) {
    a[i * 2] = list[i].first;
    a[i * 2 + 1] = list[i].second;
  }
  *count = int(list.size());
  *drawn = a;
  return RLERR_NONE;
}
