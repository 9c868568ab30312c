// Worlds that ask for far more work than they are worth, through the
// plug-in: inline fan-out and cycles (plain and zip), DEF/USE doubling, more
// inline names than a world may fetch, gzip bombs, temporary files, and
// allocations that fail. Each ends with what it may build, the status line
// saying why the rest is missing, and nothing left in the temporary folder.
// The fixtures come from tests/data/stress/make_hostile.py --small, run once
// per build (tests/CMakeLists.txt).
#include "plugin_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

#include "scene/VmInlineRequest.h"
#include "scene/VmTextureData.h"
#include "shell/VmCommands.h"
#include "shell/VmUnpack.h"
#include "vrml/QvNodes.h"

// ---- allocations that fail -----------------------------------------------
// While armed, every allocation of at least g_failFrom bytes throws, as it
// does when the address space runs out for a large block.

namespace {
std::atomic<size_t> g_failFrom{0};
std::atomic<int> g_failed{0};

void* Allocate(size_t size) {
  size_t from = g_failFrom.load(std::memory_order_relaxed);
  if (from && size >= from) {
    ++g_failed;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form of the plain operators is replaced, so each block is freed by
// the same allocator that made it.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

class WorldBudgetTest : public FreshInstanceTest {
 protected:
  static constexpr int kLongSettle = 500;
  void TearDown() override {
    g_failFrom = 0;
    FreshInstanceTest::TearDown();
  }

  // The hostile worlds (made once per build, and only read) as the test's
  // folder h.
  void MakeHostile() {
    std::error_code error;
    fs::create_directory_symlink(PALIX_HOSTILE_WORLDS, m_dir + "/h", error);
    ASSERT_FALSE(error) << error.message();
  }
  // The instance bound these worlds were first measured at: a third of the
  // real one, so that the sanitizer build makes no more instances than it
  // did then; the bound works the same at any size.
  void BoundInstancesAsBefore() {
    VmWorldBudget::Bounds bounds;
    bounds.instances = 100000;
    View()->m_worldBudget.SetBounds(bounds);
  }
  // Streams one of them as the page's world and delivers all it asks for.
  void ShowHostile(const std::string& name) {
    std::string path = m_dir + "/h/" + name;
    Stream(Url("h/" + name), path, "x-world/x-vrml");
    // A world at the instance bound takes long to build under the sanitizers.
    SettleWithFiles(kLongSettle);
  }
  int GetsOf(const std::string& name) const {
    int n = 0;
    for (const Get& g : m_gets) n += g.url.size() >= name.size() && g.url.compare(g.url.size() - name.size(), name.size(), name) == 0;
    return n;
  }
  int StatusCount(const char* text) const {
    int n = 0;
    for (const std::string& s : m_status) n += s == text;
    return n;
  }
};

const char kCube[] = "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n"
                     "Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } Cube { width 2 height 2 depth 2 } }\n";

// The WWWInline nodes of a tree, in order.
void Inlines(QvNode* node, std::vector<QvGroup*>& out) {
  CString name;
  if (!node) return;
  if (node->getNodeType(name) == QV_WWW_INLINE) out.push_back(static_cast<QvGroup*>(node));
  if (QvNodeChildren* children = node->getChildList())
    for (int i = 0; i < children->getLength(); ++i) Inlines((*children)[i], out);
}

TEST_F(WorldBudgetTest, AnInlineNamedOftenIsFetchedAndReadOnceAndSharedByEveryUse) {
  Open(NP_EMBED, 100, 100);
  Write("leaf.wrl", "#VRML V1.0 ascii\nCube { }\n");
  std::string inner = "#VRML V1.0 ascii\nSeparator {\n";
  for (int i = 0; i < 10; ++i) inner += "WWWInline { name \"leaf.wrl\" }\n";
  Write("inner.wrl", inner + "}\n");
  LoadWorld("outer.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"inner.wrl\" }\n"
                         "DEF I WWWInline { name \"inner.wrl\" } USE I USE I WWWInline { name \"INNER.wrl\" } }\n");
  SettleWithFiles();
  EXPECT_EQ(GetsOf("/inner.wrl"), 1);
  EXPECT_EQ(GetsOf("/leaf.wrl"), 1);
  // INNER.wrl is another file on this file system (and there is none).
  EXPECT_EQ(GetsOf("/INNER.wrl"), 1);
  std::vector<QvGroup*> outer;
  QvNodeChildren* top = View()->GetScene()->getChildList();
  for (int i = 0; i < top->getLength(); ++i) outer.push_back(static_cast<QvGroup*>((*top)[i]));
  ASSERT_EQ(outer.size(), 5u);
  EXPECT_EQ(outer[4]->childCount(), 0);
  outer.pop_back();
  // Every node naming inner.wrl shows the one tree, which shows one leaf.
  for (QvGroup* node : outer) {
    ASSERT_EQ(node->childCount(), 1);
    EXPECT_EQ(node->childAt(0), outer[0]->childAt(0));
  }
  std::vector<QvGroup*> leaves;
  Inlines(outer[0]->childAt(0), leaves);
  ASSERT_EQ(leaves.size(), 10u);
  for (QvGroup* leaf : leaves) {
    ASSERT_EQ(leaf->childCount(), 1);
    EXPECT_EQ(leaf->childAt(0), leaves[0]->childAt(0));
  }
  // Four uses of inner.wrl (the USEd node three times), ten leaves each.
  QvNode* cube = leaves[0]->childAt(0);
  EXPECT_EQ(cube->getNodeData()->instances.GetCount(), 40);
  EXPECT_EQ(StatusCount(kVmTextLimitInstances), 0);
}

TEST_F(WorldBudgetTest, FanOutAndCyclesAreBoundedAndTheStatusSaysWhy) {
  MakeHostile();
  Open(NP_EMBED, 100, 100);
  BoundInstancesAsBefore();
  struct Row {
    const char* world;
    const char* part;  // the file inlined most
    int maxGets;
  } rows[] = {
      {"fanout_9x10.wrl", "/f5.wrl", 1},    // nine files, each inlining the next ten times
      {"use_fanout.wrl", "/use_d.wrl", 1},  // an inline USEd forty times at each level
      {"cycle_zip.zip", "/za.zip", 4},      // two zip files inlining each other ten times: once per depth
      {"cycle_gzip.wrl.gz", "/ga.wrl.gz", 4},  // the same, gzip files
  };
  for (const Row& r : rows) {
    m_gets.clear();
    m_status.clear();
    ShowHostile(r.world);
    EXPECT_LE(GetsOf(r.part), r.maxGets) << r.world;
    EXPECT_GE(GetsOf(r.part), 1) << r.world;
    EXPECT_LE((int)m_gets.size(), 2 * VmInlineRequest::kMaxDepth) << r.world;
    const VmWorldBudget& budget = View()->m_worldBudget;
    EXPECT_LE(budget.GetInstanceCount(), VmWorldBudget::kMaxInstances) << r.world;
    if (budget.HasReached(VmWorldBudget::LIMIT_INSTANCES)) {
      // Said once when it happened; the status line keeps it.
      EXPECT_EQ(m_status.back(), kVmTextLimitInstances) << r.world;
      EXPECT_GE(StatusCount(kVmTextLimitInstances), 1) << r.world;
    }
    EXPECT_EQ(FilesLeft(), 0u) << r.world << ": unpacked inlines left behind";
  }
}

TEST_F(WorldBudgetTest, DoublingUsesStopAtTheInstanceBound) {
  MakeHostile();
  Open(NP_EMBED, 100, 100);
  BoundInstancesAsBefore();
  // 40 levels: the passes that walk every path (scan, fetch, the camera
  // query) are bounded too.
  for (const char* world : {"doubling_40.wrl"}) {
    m_status.clear();
    ShowHostile(world);
    EXPECT_EQ(View()->m_worldBudget.GetInstanceCount(), View()->m_worldBudget.GetBounds().instances) << world;
    EXPECT_TRUE(View()->m_worldBudget.HasReached(VmWorldBudget::LIMIT_INSTANCES)) << world;
    EXPECT_EQ(m_status.back(), kVmTextLimitInstances) << world;
  }
  // The next world starts with a budget of its own.
  m_status.clear();
  LoadWorld("cube.wrl", kCube);
  EXPECT_LT(View()->m_worldBudget.GetInstanceCount(), 10);
  EXPECT_EQ(StatusCount(kVmTextLimitInstances), 0);
  EXPECT_EQ(m_status.back(), kVmTextComplete);
  Tick(2);
  EXPECT_EQ(Pixel(50, 50), 0xFF0000u);
}

TEST_F(WorldBudgetTest, AWorldFetchesAtMostSoManyInlines) {
  MakeHostile();
  Open(NP_EMBED, 100, 100);
  ShowHostile("many_inlines.wrl");  // 300 names
  EXPECT_EQ(GetsOf(".wrl"), VmWorldBudget::kMaxInlineFetches);
  EXPECT_EQ(View()->m_worldBudget.GetInlineFetches(), VmWorldBudget::kMaxInlineFetches);
  EXPECT_EQ(m_status.back(), kVmTextLimitInlines);
}

TEST_F(WorldBudgetTest, GzipBombsUnpackToTheWorldsBoundAltogether) {
  MakeHostile();  // twenty inlines of 20 MB each
  Open(NP_EMBED, 100, 100);
  ShowHostile("bombs.wrl");
  const VmWorldBudget& budget = View()->m_worldBudget;
  EXPECT_EQ(budget.GetUnpackedBytes(), VmWorldBudget::kMaxUnpackedBytes);
  EXPECT_TRUE(budget.HasReached(VmWorldBudget::LIMIT_UNPACKED));
  EXPECT_EQ(m_status.back(), kVmTextLimitUnpacked);
  EXPECT_EQ(FilesLeft(), 0u);
  // Those that fitted are shown.
  std::vector<QvGroup*> inlines;
  Inlines(View()->GetScene(), inlines);
  ASSERT_EQ(inlines.size(), 20u);
  int shown = 0;
  for (QvGroup* node : inlines) shown += node->childCount();
  EXPECT_EQ(shown, int(VmWorldBudget::kMaxUnpackedBytes / (20u << 20)));
}

TEST_F(WorldBudgetTest, UnpackedWorldsAreTheirUsersAloneAndGoOnceRead) {
  std::string gz = m_dir + "/cube.wrl.gz";
  std::string cmd = "gzip -c " SHELL_TEST_DATA "/cube.wrl > " + gz;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  CString world;
  ASSERT_EQ(VmUnpackWorld(gz.c_str(), world, VmWorldBudget::kMaxUnpackedBytes), kVmUnpacked);
  struct stat st{};
  ASSERT_EQ(stat(world, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::path((LPCSTR)world).parent_path(), fs::path(m_temp));
  std::remove(world);
  // Too large for its bound: refused, and nothing stays.
  EXPECT_EQ(VmUnpackWorld(gz.c_str(), world, 10), kVmUnpackTooLarge);
  EXPECT_EQ(FilesLeft(), 0u);

  // Through the plug-in: a world replaced again and again leaves nothing.
  Open(NP_EMBED, 100, 100);
  for (int i = 0; i < 5; ++i) {
    Stream(Url("cube.wrl.gz"), gz, "x-world/x-vrml");
    Settle();
    EXPECT_EQ(FilesLeft(), 0u) << "world " << i;
  }
  EXPECT_EQ(View()->m_sceneGeneration, 5);
  EXPECT_NE(View()->GetScene(), nullptr);
}

TEST_F(WorldBudgetTest, AWorldTooLargeForMemoryIsRefusedWithABoxAndTheNextOneShows) {
  Open(NP_EMBED, 100, 100);
  // Read: the coordinates grow beyond what may be allocated.
  std::string points = "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n";
  for (int i = 0; i < 200000; ++i) points += "1 2 3,\n";
  points += "] } }\n";
  // Built: a face set that reads in small pieces but whose mesh does not fit.
  std::string faces = "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n";
  for (int i = 0; i < 60000; ++i) faces += std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0,\n";
  faces += "] } IndexedFaceSet { coordIndex [\n";
  for (int i = 0; i + 101 < 60000; i += 2) faces += std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 101) + ",-1,\n";
  faces += "] } }\n";
  struct Row {
    const char* name;
    std::string text;
    size_t failFrom;
    const char* box;
  } rows[] = {
      {"points.wrl", points, 1u << 20, "Not enough memory to read this world"},
      {"faces.wrl", faces, 1u << 20, kVmTextOutOfMemory},
  };
  for (const Row& r : rows) {
    PalixClearMessageLog();
    std::string path = Write(r.name, r.text);
    g_failed = 0;
    g_failFrom = r.failFrom;
    Stream(Url(r.name), path, "x-world/x-vrml");
    Settle();
    Tick(3);
    Settle();
    g_failFrom = 0;
    EXPECT_GT(g_failed.load(), 0) << r.name;
    bool boxed = false;
    for (const PalixMessageRecord& m : PalixGetMessageLog())
      boxed |= m.kind == PalixMessageRecord::kMessageBox && m.text.find(r.box) != std::string::npos;
    EXPECT_TRUE(boxed) << r.name << ": no box saying \"" << r.box << "\"";
    EXPECT_EQ(View()->GetScene(), nullptr) << r.name;
    // The browser goes on: the next world shows.
    LoadWorld("cube.wrl", kCube);
    Tick(2);
    EXPECT_EQ(Pixel(50, 50), 0xFF0000u) << "after " << r.name;
  }
}

// ---- bounds by cost ----------------------------------------------------------

// The nodes of a class in a tree, in order, each once.
void NodesOf(QvNode* node, int type, std::vector<QvNode*>& out) {
  CString name;
  if (!node) return;
  if (node->getNodeType(name) == type && std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
  if (QvNodeChildren* children = node->getChildList())
    for (int i = 0; i < children->getLength(); ++i) NodesOf((*children)[i], type, out);
}

// A face set of n x n quads over (n + 1)^2 points, DEF'd and then doubled by
// DEF/USE `levels` times: 2^(levels + 1) - 1 uses of one small node.
std::string DoubledFaceSet(int n, int levels) {
  std::string t = "#VRML V1.0 ascii\nSeparator {\nDEF A0 Separator { Coordinate3 { point [\n";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) t += std::to_string(i) + " " + std::to_string(j) + " 0,\n";
  t += "] } IndexedFaceSet { coordIndex [\n";
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = j * (n + 1) + i;
      t += std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + n + 2) + "," +
           std::to_string(a + n + 1) + ",-1,\n";
    }
  t += "] } }\n";
  for (int k = 1; k <= levels; ++k)
    t += "DEF A" + std::to_string(k) + " Separator { Translation { translation 0.01 0 0 } USE A" +
         std::to_string(k - 1) + " USE A" + std::to_string(k - 1) + " }\n";
  return t + "}\n";
}

TEST_F(WorldBudgetTest, HeavyShapesPointsTexturesAndNodesStopAtTheirBoundsAndTheStatusSaysWhy) {
  Open(NP_EMBED, 100, 100);
  // Ten copies of one texture file (each a file of its own) and ten inline
  // worlds of a thousand nodes each.
  std::string cubes = "#VRML V1.0 ascii\nSeparator {\n";
  for (int i = 0; i < 1000; ++i) cubes += "Cube { }\n";
  cubes += "}\n";
  std::string textures = "#VRML V1.0 ascii\nSeparator {\n", inlines = textures, values = textures;
  std::string valuesWorld = "#VRML V1.0 ascii\nSeparator { Cube { } Thing { fields [ MFLong v ] v [";
  for (int i = 0; i < 3000; ++i) valuesWorld += "7,";
  valuesWorld += "] } }\n";
  for (int i = 0; i < 10; ++i) {
    std::string name = "t" + std::to_string(i) + ".bmp";
    fs::copy_file(PALIX_SOURCE_DIR "/examples/textures/brick.bmp", m_dir + "/" + name);
    textures += "Separator { Texture2 { filename \"" + name + "\" } Cube { } }\n";
    Write("cubes" + std::to_string(i) + ".wrl", cubes);
    inlines += "WWWInline { name \"cubes" + std::to_string(i) + ".wrl\" }\n";
    // 3000 integers (12 KB of values) each, written alike in files of
    // their own.
    Write("values" + std::to_string(i) + ".wrl", valuesWorld);
    values += "WWWInline { name \"values" + std::to_string(i) + ".wrl\" }\n";
  }
  std::string points = "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n";
  for (int i = 0; i < 20000; ++i) points += std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0,\n";
  points += "] } PointSet { } }\n";

  const VmWorldBudget& budget = View()->m_worldBudget;
  struct Row {
    const char* name;
    std::string text;
    VmWorldBudget::Limit limit;
    const char* status;
    int64_t VmWorldBudget::Bounds::*bound;
    int64_t (VmWorldBudget::*spent)() const;
    int64_t most;
  } rows[] = {
      // 511 uses of a face set of 100 quads (200 faces, front and back).
      {"heavy.wrl", DoubledFaceSet(10, 8), VmWorldBudget::LIMIT_GEOMETRY, kVmTextLimitGeometry,
       &VmWorldBudget::Bounds::faces, &VmWorldBudget::GetFaceCount, 20000},
      {"points.wrl", points, VmWorldBudget::LIMIT_FRAMES, kVmTextLimitFrames, &VmWorldBudget::Bounds::frames,
       &VmWorldBudget::GetFrameCount, 5000},
      // 64 x 64 texels each: three fit.
      {"textures.wrl", textures + "}\n", VmWorldBudget::LIMIT_TEXELS, kVmTextLimitTexels, &VmWorldBudget::Bounds::texels,
       &VmWorldBudget::GetTexelCount, 3 * 64 * 64},
      {"inlines.wrl", inlines + "}\n", VmWorldBudget::LIMIT_NODES, kVmTextLimitNodes, &VmWorldBudget::Bounds::nodes,
       &VmWorldBudget::GetNodeCount, 3500},
      // Three or four of the ten inlines' values fit; those that do not
      // are not shown at all.
      {"values.wrl", values + "}\n", VmWorldBudget::LIMIT_VALUES, kVmTextLimitValues, &VmWorldBudget::Bounds::values,
       &VmWorldBudget::GetValueBytes, 50000},
  };
  for (const Row& r : rows) {
    VmWorldBudget::Bounds bounds;
    bounds.*r.bound = r.most;
    View()->m_worldBudget.SetBounds(bounds);
    m_status.clear();
    Stream(Url(r.name), Write(r.name, r.text), "x-world/x-vrml");
    SettleWithFiles();
    EXPECT_TRUE(budget.HasReached(r.limit)) << r.name;
    EXPECT_LE((budget.*r.spent)(), r.most) << r.name;
    EXPECT_GT((budget.*r.spent)(), r.most / 2) << r.name << ": what fits is built";
    ASSERT_FALSE(m_status.empty()) << r.name;
    EXPECT_EQ(m_status.back(), r.status) << r.name;
    if (r.limit == VmWorldBudget::LIMIT_TEXELS) {
      // What fitted is shown; the rest was not decoded at all.
      std::vector<QvNode*> nodes;
      NodesOf(View()->GetScene(), QV_TEXTURE2, nodes);
      int textured = 0;
      for (QvNode* node : nodes) textured += dynamic_cast<VmTextureData*>(node->getNodeData())->m_texture != 0;
      EXPECT_EQ(textured, 3);
    }
  }
  // The next world starts afresh, under the real bounds.
  View()->m_worldBudget.SetBounds(VmWorldBudget::Bounds());
  m_status.clear();
  LoadWorld("cube.wrl", kCube);
  EXPECT_EQ(m_status.back(), kVmTextComplete);
}

TEST_F(WorldBudgetTest, AFileNamedUnderOtherSpellingsIsDecodedOrReadOnce) {
  Open(NP_EMBED, 100, 100);
  fs::create_directories(m_dir + "/sub");
  fs::copy_file(PALIX_SOURCE_DIR "/examples/textures/brick.bmp", m_dir + "/tex.bmp");
  fs::create_symlink(m_dir + "/tex.bmp", m_dir + "/alias.bmp");
  std::string part = Write("part.wrl", "#VRML V1.0 ascii\nSeparator { Cube { } Sphere { } }\n");
  fs::create_symlink(part, m_dir + "/alias.wrl");
  std::string world = "#VRML V1.0 ascii\nSeparator {\n";
  for (const char* name : {"tex.bmp", "./tex.bmp", "sub/../tex.bmp", "alias.bmp"})
    world += std::string("Separator { Texture2 { filename \"") + name + "\" } Cube { } }\n";
  for (const char* name : {"part.wrl", "./part.wrl", "sub/../part.wrl", "alias.wrl"})
    world += std::string("WWWInline { name \"") + name + "\" }\n";
  Stream(Url("spellings.wrl"), Write("spellings.wrl", world + "}\n"), "x-world/x-vrml");
  SettleWithFiles();

  const VmWorldBudget& budget = View()->m_worldBudget;
  std::vector<QvNode*> textures;
  NodesOf(View()->GetScene(), QV_TEXTURE2, textures);
  ASSERT_EQ(textures.size(), 4u);
  RLTexture first = dynamic_cast<VmTextureData*>(textures[0]->getNodeData())->m_texture;
  EXPECT_NE(first, 0);
  for (QvNode* node : textures) EXPECT_EQ(dynamic_cast<VmTextureData*>(node->getNodeData())->m_texture, first);
  EXPECT_EQ(budget.GetTexelCount(), 64 * 64) << "decoded once";

  std::vector<QvNode*> inlines;
  NodesOf(View()->GetScene(), QV_WWW_INLINE, inlines);
  ASSERT_EQ(inlines.size(), 4u);
  QvGroup* shown = static_cast<QvGroup*>(inlines[0]);
  ASSERT_EQ(shown->childCount(), 1);
  for (QvNode* node : inlines) {
    ASSERT_EQ(static_cast<QvGroup*>(node)->childCount(), 1);
    EXPECT_EQ(static_cast<QvGroup*>(node)->childAt(0), shown->childAt(0));
  }
  // Read once: its three nodes and its bytes count once toward the bounds.
  EXPECT_EQ(budget.GetUnpackedBytes(), fs::file_size(part));
  std::vector<QvNode*> spheres;
  NodesOf(View()->GetScene(), QV_SPHERE, spheres);
  EXPECT_EQ(spheres.size(), 1u);
}

// A world whose field values would hold more memory than its budget allows
// is refused whole, with a read error that names the bound; one whose
// values fit is shown and its values count toward what its inlines may
// hold.
TEST_F(WorldBudgetTest, AWorldWhoseValuesPassTheBoundIsRefusedAndOneWithinItShown) {
  Open(NP_EMBED, 100, 100);
  const int64_t bound = 200000;
  struct Row {
    const char* name;
    int strings;
    bool shown;
  } rows[] = {
      // 280 KB of text objects (first: a world refused leaves the page as
      // it was).
      {"past.wrl", 5000, false},
      // 56 KB of them, 170 KB at most while the list grows.
      {"within.wrl", 1000, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    VmWorldBudget::Bounds bounds;
    bounds.values = bound;
    View()->m_worldBudget.SetBounds(bounds);
    std::string text = "#VRML V1.0 ascii\nSeparator { Cube { } Words { fields [ MFString w ] w [";
    for (int i = 0; i < r.strings; ++i) text += "\"\",";
    PalixClearMessageLog();
    LoadWorld(r.name, text + "] } }\n");
    std::vector<std::string> boxes;
    for (const PalixMessageRecord& m : PalixGetMessageLog())
      if (m.kind == PalixMessageRecord::kMessageBox) boxes.push_back(m.text);
    EXPECT_EQ(Instance()->IsWorldMissing(), !r.shown);
    if (r.shown) {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      EXPECT_GE(View()->m_worldBudget.GetValueBytes(), int64_t(r.strings) * int64_t(sizeof(QvText)));
      EXPECT_LE(View()->m_worldBudget.GetValueBytes(), bound);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind("VRML read error: Field values would take more than 200000 bytes\n", 0), 0u)
          << boxes[0];
    }
  }
  View()->m_worldBudget.SetBounds(VmWorldBudget::Bounds());
}

// What names a file is the file as it is now: one written anew in place
// (the same index, another size or write time) or another file moved under
// its name is not the file seen before, so nothing read of the old one is
// taken for it; another name of the same file is the same file.
TEST(FileIdentity, AFileWrittenAnewOrReplacedIsNotTheOneSeenBefore) {
  const std::string dir = fs::temp_directory_path().string() + "/palix_file_identity_" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto writeFile = [](const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  // Sets a file's write time to that of another, plus some seconds.
  auto writtenAs = [](const std::string& path, const std::string& like, int seconds) {
    struct stat st {};
    ASSERT_EQ(stat(like.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const std::string kept = dir + "/kept";
  struct Row {
    const char* what;
    std::function<void(const std::string& path)> change;
    bool same;
  } rows[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"another name (a hard link)",
       [&](const std::string& path) {
         fs::remove(path + ".link");
         fs::create_hard_link(path, path + ".link");
         fs::rename(path + ".link", path);
       },
       true},
      {"written anew in place, longer, its write time kept",
       [&](const std::string& path) {
         writeFile(kept, "");
         writtenAs(kept, path, 0);
         writeFile(path, "the first text, and more");
         writtenAs(path, kept, 0);
       },
       false},
      {"written anew in place, as long, written later",
       [&](const std::string& path) {
         writeFile(kept, "");
         writtenAs(kept, path, 0);
         writeFile(path, "THE FIRST TEXT");
         writtenAs(path, kept, 1);
       },
       false},
      {"another file moved under its name, as long, written at the same time",
       [&](const std::string& path) {
         writeFile(path + ".new", "the other text");
         writtenAs(path + ".new", path, 0);
         fs::rename(path + ".new", path);
       },
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = dir + "/file";
    writeFile(path, "the first text");
    VmWorldBudget budget;
    VmWorldBudget::Share share;
    const VmWorldBudget::FileId before = VmWorldBudget::IdOfFile(path.c_str());
    ASSERT_TRUE(before.Known());
    budget.AddInlineFile(1, before, &share);
    r.change(path);
    const VmWorldBudget::FileId after = VmWorldBudget::IdOfFile(path.c_str());
    ASSERT_TRUE(after.Known());
    EXPECT_EQ(after == before, r.same);
    EXPECT_EQ(budget.FindInlineFile(1, after) == &share, r.same);
    // From the open handle, as from the name.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(VmWorldBudget::IdOfHandle(file) == after);
    CloseHandle(file);
  }
  fs::remove_all(dir);
}

// Ignores WM_CLOSE, as a browser asking first would: the request stays a
// request, and the test sees what the view does meanwhile.
LRESULT CALLBACK KeepOpen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_CLOSE ? 0 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(WorldBudgetTest, ABuildSeesACloseRequestBetweenItsStepsAndStopsAndGoesOnWhenItIsRefused) {
  MakeHostile();
  Open(NP_EMBED, 100, 100);
  SetWindowLongPtrA(m_frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepOpen));
  // Bounded far below the world's 2^20 instances, so that building it whole
  // once the close is refused takes not long.
  VmWorldBudget::Bounds bounds;
  bounds.instances = 5000;
  View()->m_worldBudget.SetBounds(bounds);
  // A world small enough to be read at once: its result is queued before
  // the close request, so the build starts with the request waiting.
  std::string path = m_dir + "/h/doubling_20.wrl";
  ASSERT_LT(fs::file_size(path), 2048u);
  Stream(Url("h/doubling_20.wrl"), path, "x-world/x-vrml");
  PostMessageA(m_frame, WM_CLOSE, 0, 0);
  // What waits is handled, the refusal last; no render tick yet.
  PalixPumpMessages();
  ASSERT_NE(View()->GetScene(), nullptr);
  EXPECT_TRUE(View()->m_renderContext.IsClosing());
  // The passes stopped within a few hundred steps, and no limit was reached.
  EXPECT_LT(View()->m_worldBudget.GetInstanceCount(), 2000);
  EXPECT_FALSE(View()->m_worldBudget.HasReached(VmWorldBudget::LIMIT_INSTANCES));
  // The view lives on: the next tick sees the request gone, and the world is
  // built as far as it may be.
  Tick();
  SettleWithFiles();
  EXPECT_FALSE(View()->m_renderContext.IsClosing());
  EXPECT_TRUE(View()->m_worldBudget.HasReached(VmWorldBudget::LIMIT_INSTANCES));
  EXPECT_EQ(View()->m_worldBudget.GetInstanceCount(), 5000);
}

// A world being built is drawn now and then as it grows, and its pictures
// cost the wait little: with render ticks all the while, as a browser gives
// them, the world loads in little more processor time than with no picture
// until it is built (drawing takes at most about a fifth of the time; here
// it may take up to half, for the one picture that may come last). Its
// pictures are slow, each filling the view hundreds of times over, while
// each cube is quick to build.
TEST_F(WorldBudgetTest, AWorldDrawnWhileItIsBuiltLoadsInLittleMoreThanItsTimeUndrawn) {
  std::string world = "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 3 }\n";
  for (int i = 0; i < 8000; ++i) world += "Cube { width 4 height 4 depth 0.001 }\n";
  const std::string path = Write("slow.wrl", world + "}\n");
  double seconds[2] = {0, 0};  // undrawn, drawn
  bool shownWhileBuilt = false;
  for (int drawn = 0; drawn < 2; ++drawn) {
    Reopen(NP_EMBED, 160, 120);
    const DWORD empty = Pixel(80, 60);
    const double start = ProcessSeconds();
    Stream(Url("slow.wrl"), path, "x-world/x-vrml");
    auto building = [&] { return View()->GetPendingLoadCount() > 0 || View()->m_renderContext.GetBusyCount() > 0; };
    while (building()) {
      // Undrawn, the clock moves only while the file is read, as Settle
      // does: no render tick comes while the world is built.
      if (drawn || View()->GetPendingLoadCount() > 0) Tick();
      if (drawn && View()->GetPendingLoadCount() == 0 && Pixel(80, 60) != empty) shownWhileBuilt = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seconds[drawn] = ProcessSeconds() - start;
    Settle();
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), kVmTextComplete);
  }
  EXPECT_TRUE(shownWhileBuilt) << "no picture while the world was built";
  // The test's own ticking, a loop a millisecond, costs processor time by
  // the wall clock, which a loaded machine stretches: twice the undrawn
  // time allows for it, and pictures that are not paced take three to
  // four times.
  EXPECT_LT(seconds[1], 2 * seconds[0]) << seconds[1] << " s of processor time drawn, " << seconds[0] << " undrawn";
}

}  // namespace
