// Worlds whose scene is far deeper than their text, through the plug-in:
// chains of short DEFs, each holding a USE of the one before, in every
// grouping node, shown and never shown, around the depth bound and a
// million levels deep, and chains that go on in inline worlds. Each is
// shown as deep as the bound lets it (the status line says why the rest is
// missing), is released with the next world, and lets the view close; none
// runs a stack out. The worlds come from tests/data/stress/hostile_depth.py.
#include "plugin_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "scene/VmWorldBudget.h"
#include "shell/VmCommands.h"
#include "vrml/Vrml.h"

namespace {

const char kCube[] = "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n"
                     "Material { diffuseColor 0 0 1 emissiveColor 0 0 1 } Cube { width 2 height 2 depth 2 } }\n";

class SceneDepthTest : public PlugInTest {
 protected:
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
  // A world of a million links takes the sanitizer build a while to read.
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
      {"Separator", whole, true},        {"Separator", whole + 1, false},  {"Separator", 1000000, false},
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
  Show(Make("--chain Separator 1000000 hidden"));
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

// A chain a million levels deep in a node that ends in a read error is
// released by the reader itself (the world's first node, a camera, stays).
TEST_F(SceneDepthTest, TheReaderReleasesADeepChainAfterAReadError) {
  const std::string path = m_dir + "/" + Make("--chain Separator 1000000 broken");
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
  EXPECT_EQ(QvNode::findNodesByName(QvNameRef("A999999"), nodes, 1), 0);
  EXPECT_EQ(QvNode::findNodesByName(QvNameRef("A0"), nodes, 1), 0);
}

}  // namespace
