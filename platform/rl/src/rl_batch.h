// The meshes of a scene gathered into a few large vertex and index buffers.
//
// A world of thousands of small shapes would otherwise cost a draw call and
// its state changes per mesh. Meshes whose frames stay where they are
// relative to the scene frame are placed into groups (one vertex and one
// index buffer each, their positions and normals already moved into the
// scene frame's coordinates), one group per texture and lighting mode and as
// many as their size asks for; a frame that keeps moving has its mesh drawn
// on its own in its own coordinates until it has stood still for a while.
//
// Every rendered tick the renderer hands over what it collected (each mesh
// with the frame holding it, in drawing order); what changed since the last
// tick decides what is rebuilt, and only the groups touched are: a mesh whose
// contents changed (a texture put on, colours set), a mesh that came or went
// (a level of detail choosing another child, a sphere given a finer mesh, an
// inline world attached), a frame placed elsewhere. A mesh that is no longer
// in the tree but still alive (the children a level of detail does not show)
// keeps its place in its group and is left out of the draws until it comes
// back.
//
// Meshes and frames are remembered by handle, so one that has gone is
// recognised without touching it; their pointers are used only while their
// handles still answer.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "rl_convert.h"

namespace rl {

// A mesh to draw this tick: the frame that holds it and that frame's place
// relative to the scene frame.
struct Placement {
  Frame* frame;
  Mesh* mesh;
  Mat4 place;
};

struct IndexRange {
  uint32_t first = 0, count = 0;  // in indices
};

// A box around vertices, in the coordinates they are in.
struct Box {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  void Empty();
  void Add(const float p[3]);
};

// Where a box lies against the view (its planes in clip space, through
// `to_clip`): wholly outside one of its planes, wholly inside all of them,
// or neither.
enum class Sight { kOutside, kPartly, kInside };
Sight SightOf(const Box& box, const Mat4& to_clip);

// Neighbouring items of a group with the box around their vertices.
struct Cluster {
  Box box;
  int first_item = 0, end_item = 0;  // in Group::items
  // The first of its runs per pass in Group::cluster_runs.
  uint32_t runs[kPassLines + 1] = {};
};

class SceneBatches {
 public:
  struct Group {
    Texture* texture = nullptr;
    int unlit = 0;
    // One mesh of a frame that moves, kept in its own coordinates and drawn
    // at `place`; otherwise the vertices are in the scene frame's.
    bool single = false;
    Mat4 place = Mat4::Identity();
    std::vector<int> items;
    size_t size = 0;  // mesh vertices of the items, against the cap
    unsigned vbo = 0, ibo = 0;
    // The memory the buffers are drawn from where GL draws from ours
    // (GlFillBuffer); null where GL keeps a copy of its own.
    void* vertex_memory = nullptr;
    void* index_memory = nullptr;
    // Vertices and indices made anew (Update) and not yet given to GL
    // (Upload), from the heap, with their sizes in bytes.
    void* made_vertices = nullptr;
    void* made_indices = nullptr;
    size_t made_vertex_bytes = 0, made_index_bytes = 0;
    // The bytes of a vertex (a whole GpuVertex with a texture,
    // kPlainVertexBytes without) and of an index (2 where every vertex can
    // be numbered so, else 4).
    size_t vertex_stride = sizeof(GpuVertex);
    size_t index_size = sizeof(uint32_t);
    // The box around the vertices, in the coordinates they are in: what
    // lies wholly outside the view is not drawn.
    Box box;
    // The items in runs of neighbours (of the order they were handed over
    // in, which in most worlds keeps things near each other together), each
    // with its own box: a group that reaches out of the view (a street of a
    // city) leaves out the clusters wholly outside it, whose vertices the
    // rasterizer would otherwise shade one by one to find nothing to draw.
    std::vector<Cluster> clusters;
    bool dirty = true;       // the buffers must be made again
    bool runs_dirty = true;  // which items are drawn has changed
    bool any_runs = false;   // anything of the passes below to draw while all of it is in view
    // The index ranges of the clusters' items shown, per pass (culled,
    // two-sided, lines), neighbours within a cluster joined: cluster c's
    // begin at cluster_runs[p][clusters[c].runs[p]] and end where the next
    // cluster's begin (or with the list).
    std::vector<IndexRange> cluster_runs[kPassLines + 1];
    // What the render at hand draws, per pass: the runs of the clusters in
    // the view and not hidden (SelectInView, HideOccluded, MakeDrawRuns),
    // neighbours joined, and which clusters those are.
    std::vector<int> run_counts[kPassLines + 1];
    std::vector<const void*> run_offsets[kPassLines + 1];
    std::vector<int> clusters_drawn;
  };
  struct BlendedDraw {
    const Group* group;
    IndexRange range;
  };

  // What the last walk of the scene's tree found, kept while the engine's
  // epoch stands still (Engine::epoch): the meshes, the decals with the world
  // position of their frames' origins, the lights with their frames (whose
  // places are taken anew on every render: lights may hang below the
  // camera).
  struct Decal {
    Texture* texture;
    Vec3 origin;
  };
  uint64_t epoch = 0;
  // The groups the last render found in the view and drew, in drawing
  // order; for tests, which read them before the next render.
  std::vector<const Group*> in_view;
  // The draw calls and triangles the last render issued (lines, decals and
  // blended faces included), for tests and benchmarks.
  int draws = 0;
  int64_t triangles = 0;
  std::vector<Placement> meshes;
  std::vector<Decal> decals;
  std::vector<std::pair<Frame*, Light*>> lights;

  SceneBatches() = default;
  ~SceneBatches();
  SceneBatches(const SceneBatches&) = delete;
  SceneBatches& operator=(const SceneBatches&) = delete;

  // Brings the groups up to the meshes handed over for render number
  // `tick`, making anew the vertices and indices of the groups that
  // changed. Needs no GL, so a first frame makes them while OpenGL is still
  // starting up; Upload then gives them to GL.
  void Update(const std::vector<Placement>& placements, uint64_t tick);
  // Gives GL the buffers of the groups Update made anew; true when there
  // were any. Called with the GL context current.
  bool Upload();
  // The groups with something to draw, in drawing order.
  const std::vector<Group*>& Drawn() const { return drawn_; }
  // What a render draws of the groups, in three steps. First the group's
  // clusters in the view, through `to_clip` (from the coordinates its
  // vertices are in), as its clusters_drawn; false when there are none.
  static bool SelectInView(Group& g, const Mat4& to_clip);
  // Leaves out of the groups' clusters in the view those hidden wholly
  // behind the opaque faces of nearer ones, in a viewport of `width` x
  // `height` pixels; each group comes with its `to_clip`. The picture is the
  // same: what is left out would have failed the depth test wherever it fell.
  static void HideOccluded(const std::vector<std::pair<Group*, Mat4>>& groups, int width, int height);
  // Sets the group's runs to those of its clusters in the view; false when
  // there are none.
  static bool MakeDrawRuns(Group& g);
  // The triangles that are blended, in the order their meshes were handed
  // over, neighbours in one buffer joined.
  const std::vector<BlendedDraw>& Blended() const { return blended_; }

  // Counts for tests: the groups, and how many times a group's buffers
  // were made since the batches were.
  int GroupCount() const { return int(groups_.size()); }
  int SingleCount() const;
  // Whether a mesh drawn on its own may go back into a group: then the
  // meshes are to be handed over on every render, moved or not, so that it
  // is seen to stand still.
  bool Settling() const { return merging_ && settling_ > 0; }
  uint64_t Rebuilds() const { return rebuilds_; }
  // For tests: the meshes, with the frames holding them, that the groups in
  // `in_view` drew (of the clusters they drew), in drawing order.
  std::vector<std::pair<RLFrame, RLMesh>> DrawnInView() const;

 private:
  struct Item {
    RLFrame frame_handle = 0;
    RLMesh mesh_handle = 0;
    Frame* frame = nullptr;
    Mesh* mesh = nullptr;
    Mat4 place = Mat4::Identity();
    uint64_t revision = 0;  // of the mesh, as its group's buffers hold it
    Group* group = nullptr;
    uint64_t seen = 0;   // tick last handed over
    uint64_t moved = 0;  // tick its frame was last placed elsewhere
    bool visible = false;
    bool alive = false;
    int next_same = -1;  // the next item of the same frame and mesh (a mesh hung twice in one frame)
    size_t size = 0;
    IndexRange range[kPassCount];
  };

  void Reset();
  void Rematch(const std::vector<Placement>& placements);
  void Check(Item& it, const Placement& p);
  int NewItem(const Placement& p);
  void RemoveItem(int index);
  void Join(int index);   // into a group of its kind with room
  void Leave(int index);  // out of its group; an empty group goes
  void MakeSingle(int index);
  // What one thread needs to make a group's vertices and indices.
  struct Scratch {
    MeshConverter converter;
    GpuLists lists;
  };
  // Makes the vertices and indices of a group whose buffers have gone, on
  // any thread: the groups made at once share nothing but `items_`, of which
  // each touches only its own.
  void Rebuild(Group& g, Scratch& scratch);
  void RebuildDirty();
  void MakeRuns(Group& g);
  void MakeBlended();
  bool Valid(const Item& it) const;

  uint64_t tick_ = 0;
  std::vector<Item> items_;
  std::vector<int> free_items_;
  // (frame handle, mesh handle) to the first item placed so; the others
  // follow by next_same.
  std::unordered_map<uint64_t, int> index_;
  std::vector<bool> was_visible_;
  std::vector<int> order_;  // the items of the last tick, in drawing order
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<Group*> drawn_;
  std::vector<BlendedDraw> blended_;
  bool changed_ = true;
  bool merging_ = true;  // the engine's merging when the groups were made
  int settling_ = 0;     // groups of one moving mesh
  uint64_t rebuilds_ = 0;
  std::vector<std::unique_ptr<Scratch>> scratch_;  // one per worker (Workers::Count)
};

}  // namespace rl
