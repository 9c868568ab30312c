// Worlds whose scene is far deeper than their text, through the plug-in:
// chains of short DEFs, each holding a USE of the one before, in every
// grouping node, shown and never shown, around the depth bound and far
// past it, and chains that go on in inline worlds. Each is shown as deep as
// the bound lets it (the status line says why the rest is missing), is
// released with the next world, and lets the view close; none runs a stack
// out. The worlds come from tests/data/stress/hostile_depth.py.
//
// Every thread of these tests runs on a small stack (kStackBytes), so that
// a pass that recursed once per level of a chain would overflow it at a
// depth the sanitizer build reads in seconds: kDeepChain levels at even
// the smallest frame a recursive call can have (a return address, a saved
// frame pointer and one spilled pointer, 24 bytes) need more than the
// stack holds, and the 20,000-level chains of each grouping node need more
// at 105 bytes a level (four times as strict as on the usual 8 MB
// stacks). What the passes legitimately use at the depth bound (the build
// pass's recursion: the sanitizer build runs out at 512 KB, and not at
// 640 KB or 1 MB) is at most half of it. ThreadSanitizer's frames are
// larger and not measured so: its build leaves the stacks as they are,
// and the sanitizer build's run is the one that shows no pass recurses
// per level.
#include "plugin_fixture.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "scene/VmWorldBudget.h"
#include "shell/VmCommands.h"
#include "vrml/Vrml.h"

namespace {

const char kCube[] = "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n"
                     "Material { diffuseColor 0 0 1 emissiveColor 0 0 1 } Cube { width 2 height 2 depth 2 } }\n";

// The stack every thread of the test gets, and the chain too long for it.
constexpr size_t kStackBytes = size_t(2) << 20;
constexpr int kDeepChain = 100000;
static_assert(size_t(kDeepChain) * 24 > kStackBytes, "a recursion per level must overflow the stack");
#ifdef __SANITIZE_THREAD__
constexpr bool kSmallStacks = false;
#else
constexpr bool kSmallStacks = true;
#endif

// For as long as it lives, the threads made from now on (std::thread, as
// the plug-in's are: glibc gives them its default size) and the calling
// thread (the main thread, whose stack grows up to RLIMIT_STACK) have
// stacks of kStackBytes. The main thread's stack is far below the bound
// when a test starts.
class SmallStacks {
 public:
  SmallStacks() {
    pthread_getattr_default_np(&m_saved);
    getrlimit(RLIMIT_STACK, &m_limit);
    m_ok = true;
    if (!kSmallStacks) return;
    pthread_attr_t attr;
    pthread_getattr_default_np(&attr);
    m_ok = pthread_attr_setstacksize(&attr, kStackBytes) == 0 && pthread_setattr_default_np(&attr) == 0;
    pthread_attr_destroy(&attr);
    rlimit small = m_limit;
    small.rlim_cur = kStackBytes;
    m_ok = m_ok && setrlimit(RLIMIT_STACK, &small) == 0;
  }
  ~SmallStacks() {
    setrlimit(RLIMIT_STACK, &m_limit);
    pthread_setattr_default_np(&m_saved);
    pthread_attr_destroy(&m_saved);
  }
  bool Ok() const { return m_ok; }

 private:
  pthread_attr_t m_saved;
  rlimit m_limit{};
  bool m_ok = false;
};

class SceneDepthTest : public PlugInTest {
 protected:
  // Before the fixture's plug-in starts any thread.
  void SetUp() override {
    ASSERT_TRUE(m_stacks.Ok()) << "the stacks could not be made small";
    PlugInTest::SetUp();
  }
  // hostile_depth.py's world for the arguments, written into the test's
  // folder; its file name.
  std::string Make(const std::string& args) {
    std::string cmd = "python3 " PALIX_SOURCE_DIR "/tests/data/stress/hostile_depth.py " + m_dir + " " + args;
    FILE* out = popen(cmd.c_str(), "r");
    char name[256] = "";
    if (!out || !std::fgets(name, sizeof name, out)) ADD_FAILURE() << cmd;
    if (out) {
      EXPECT_EQ(pclose(out), 0) << cmd;
    }
    std::string text = name;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  // A world of kDeepChain links takes the sanitizer build a while to read.
  void Show(const std::string& name) {
    m_status.clear();
    Stream(Url(name), m_dir + "/" + name, "x-world/x-vrml");
    SettleWithFiles(600);
    Tick(2);
  }
  // The bound is said when it stops the build, and again when the geometry
  // is complete; it is what the status line keeps.
  void ExpectDepthSaid(const std::string& what) {
    EXPECT_GE(StatusCount(kVmTextLimitDepth), 1) << what;
    ASSERT_FALSE(m_status.empty()) << what;
    EXPECT_EQ(m_status.back(), kVmTextLimitDepth) << what;
  }
  int StatusCount(const char* text) const {
    int n = 0;
    for (const std::string& s : m_status) n += s == text;
    return n;
  }
  bool CubeShown() { return Pixel(50, 50) == 0xFF0000u; }
  // The next world replaces the deep one (which is released) and shows.
  void ShowNextWorld(const std::string& what) {
    m_status.clear();
    LoadWorld("next.wrl", kCube);
    Tick(2);
    EXPECT_EQ(Pixel(50, 50), 0x0000FFu) << what << ": the next world does not show";
    EXPECT_EQ(StatusCount(kVmTextLimitDepth), 0) << what;
  }

  SmallStacks m_stacks;  // made before SetUp, undone after TearDown
};

// A chain of n links under the root Separator lies n + 1 levels deep, and
// the Separator of its cube one level below: the cube is built when that
// is within the bound.
TEST_F(SceneDepthTest, ChainsInEveryGroupingNodeAreBuiltDownToTheBound) {
  Open(NP_EMBED, 100, 100);
  const int whole = VmWorldBudget::kMaxDepth - 2;
  const struct Row {
    const char* node;
    int levels;
    bool cube;  // the chain's cube shows
  } rows[] = {
      {"Separator", whole, true},        {"Separator", whole + 1, false},  {"Separator", kDeepChain, false},
      {"Group", whole, true},            {"Group", whole + 1, false},      {"Group", 20000, false},
      {"TransformSeparator", whole, true}, {"TransformSeparator", 20000, false},
      {"Switch", whole, true},           {"Switch", whole + 1, false},     {"Switch", 20000, false},
      {"LOD", whole, true},              {"LOD", 20000, false},
      {"WWWAnchor", whole, true},        {"WWWAnchor", 20000, false},
      // Nothing below an unknown node is built; it is only released.
      {"Unknown", 20000, false},
  };
  for (const Row& r : rows) {
    const std::string what = std::string(r.node) + " x " + std::to_string(r.levels);
    Show(Make(std::string("--chain ") + r.node + " " + std::to_string(r.levels) + " shown"));
    EXPECT_EQ(CubeShown(), r.cube) << what;
    const bool cut = !r.cube && std::string(r.node) != "Unknown";
    EXPECT_EQ(View()->m_worldBudget.HasReached(VmWorldBudget::LIMIT_DEPTH), cut) << what;
    if (cut) {
      ExpectDepthSaid(what);
    } else {
      EXPECT_EQ(StatusCount(kVmTextLimitDepth), 0) << what;
    }
  }
  ShowNextWorld("after the chains");
}

// A chain that is never shown is only read and released, with the next
// world and when the view closes.
TEST_F(SceneDepthTest, ChainsThatAreNeverShownAreReleased) {
  Open(NP_EMBED, 100, 100);
  for (const char* node : {"Separator", "Group", "TransformSeparator", "Switch", "LOD", "WWWAnchor", "Unknown"}) {
    Show(Make(std::string("--chain ") + node + " 20000 hidden"));
    EXPECT_FALSE(CubeShown()) << node;
    EXPECT_EQ(StatusCount(kVmTextLimitDepth), 0) << node;
    ShowNextWorld(node);
  }
  Show(Make("--chain Separator " + std::to_string(kDeepChain) + " hidden"));
  // The view closes with the chain still its world.
  Destroy();
}

// Inline worlds add to the depth of the world that names them: two files
// of 600 levels each are cut in the second; eight of 20,000 in the first.
TEST_F(SceneDepthTest, InlineWorldsAddToTheDepth) {
  Open(NP_EMBED, 100, 100);
  const struct Row {
    int files, levels;
    bool cube;
  } rows[] = {{2, 400, true}, {2, 600, false}, {8, 20000, false}};
  for (const Row& r : rows) {
    const std::string what = std::to_string(r.files) + " files of " + std::to_string(r.levels);
    Show(Make("--inlines " + std::to_string(r.files) + " " + std::to_string(r.levels)));
    EXPECT_EQ(CubeShown(), r.cube) << what;
    EXPECT_EQ(View()->m_worldBudget.HasReached(VmWorldBudget::LIMIT_DEPTH), !r.cube) << what;
    if (r.cube) {
      EXPECT_EQ(StatusCount(kVmTextLimitDepth), 0) << what;
    } else {
      ExpectDepthSaid(what);
    }
  }
  ShowNextWorld("after the inline chains");
}

// A chain kDeepChain levels deep in a node that ends in a read error is
// released by the reader itself (the world's first node, a camera, stays).
TEST_F(SceneDepthTest, TheReaderReleasesADeepChainAfterAReadError) {
  const std::string path = m_dir + "/" + Make("--chain Separator " + std::to_string(kDeepChain) + " broken");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  QvNode::initNameDictionary();
  {
    VmMappedFileSource source;
    source.Map(file);
    QvNode* root = nullptr;
    PalixClearMessageLog();
    EXPECT_TRUE(QvReadScene(&source, root));
    bool reported = false;
    for (const PalixMessageRecord& m : PalixGetMessageLog())
      reported |= m.text.find("VRML read error") != std::string::npos;
    EXPECT_TRUE(reported) << "no read error";
    ASSERT_NE(root, nullptr);
    CString className;
    EXPECT_EQ(root->getNodeType(className), QV_PERSPECTIVE_CAMERA);
    QvReleaseTree(root);
  }
  CloseHandle(file);
  // Every name of the chain left the dictionary with its node.
  QvNode* nodes[1];
  EXPECT_EQ(QvNode::findNodesByName(QvNameRef(("A" + std::to_string(kDeepChain - 1)).c_str()), nodes, 1), 0);
  EXPECT_EQ(QvNode::findNodesByName(QvNameRef("A0"), nodes, 1), 0);
}

}  // namespace
