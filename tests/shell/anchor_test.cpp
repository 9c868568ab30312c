// Status texts of anchors and the URLs they lead to, POINT maps included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/VmAnchorText.h"
#include "vrml/QvNodes.h"
#include "vrml/QvReader.h"

namespace {

struct Info {
  const char* defName;
  const char* string;
};

// An anchor with the given fields and Info children (released at the end).
class AnchorFixture {
 public:
  // The name dictionary is set up before the first node is made. The Info children are appended in
  // list order, which the rows with two hints or two commands depend on.
  AnchorFixture(const char* url, const char* description, const std::vector<Info>& infos, int map = 0) {
    QvNode::initNameDictionary();
    m_anchor = new QvWWWAnchor;
    m_anchor->name.value = url;
    m_anchor->description.value = description;
    m_anchor->map.value = map;
    for (const Info& i : infos) {
      QvInfo* info = new QvInfo;
      info->string.value = i.string;
      // A null defName leaves the node without a name, as the row with the "unnamed" text needs.
      if (i.defName) info->assignName(QvNameRef(i.defName));
      m_anchor->getChildList()->append(info);
    }
  }
  // Releasing the anchor's tree covers the Info children too, so they are not released one by one.
  ~AnchorFixture() { QvReleaseTree(m_anchor); }
  QvWWWAnchor& node() { return *m_anchor; }

 private:
  QvWWWAnchor* m_anchor;
};

// The rows fix the precedence: the last xvm_cmd leads, followed in brackets by the description,
// else the first xvm_hint, else the URL. With a command and none of these, the command stands
// alone, as in "run".
TEST(VmAnchorTextTest, StatusTexts) {
  struct Row {
    const char* url;
    const char* description;
    std::vector<Info> infos;
    int found;
    const char* text;
  } rows[] = {
      {"http://h/a.wrl", "Door", {{"XVM_CMD", "open"}}, 1, "open (Door)"},
      {"http://h/a.wrl", "", {{"xvm_hint", "Go"}, {"xvm_cmd", "enter"}}, 1, "enter (Go)"},
      {"http://h/a.wrl", "", {{"xvm_hint", "first"}, {"xvm_hint", "second"}}, 1, "first"},
      {"http://h/a.wrl", "", {{"xvm_cmd", "a"}, {"xvm_cmd", "b"}}, 1, "b (http://h/a.wrl)"},
      {"http://h/a.wrl", "", {}, 1, "http://h/a.wrl"},
      {"<Undefined info>", "", {}, 0, ""},
      {"", "", {}, 0, ""},
      {"", "", {{"xvm_cmd", "run"}}, 1, "run"},
      {"http://h/a.wrl", "Door", {{"xvm_hint", "ignored"}}, 1, "Door"},
      {"http://h/a.wrl", "", {{"other", "no"}, {nullptr, "unnamed"}}, 1, "http://h/a.wrl"},
      // World texts are shown as they are: no format is applied to them.
      {"http://h/%s%n", "100% %d%n", {}, 1, "100% %d%n"},
  };
  for (const Row& r : rows) {
    AnchorFixture anchor(r.url, r.description, r.infos);
    // The old text shows that the rows returning 0 also empty the string.
    CString text = "stale";
    EXPECT_EQ(VmAnchorGetDescription(anchor.node(), text), r.found) << r.url << " / " << r.description;
    EXPECT_STREQ((LPCSTR)text, r.text) << r.url << " / " << r.description;
  }
}

// XVM_CMD has to match regardless of case, yet the node must keep its own spelling afterwards.
TEST(VmAnchorTextTest, TheDefNameIsLoweredOnACopy) {
  AnchorFixture anchor("", "Door", {{"XVM_CMD", "open"}});
  CString text;
  VmAnchorGetDescription(anchor.node(), text);
  EXPECT_STREQ(anchor.node().childAt(0)->nodeName().getString(), "XVM_CMD");
}

TEST(VmAnchorTextTest, PointMapsAppendTheHitPoint) {
  struct Row {
    const char* url;
    int map;
    float point[3];
    // Null marks the row whose result is checked by its beginning only.
    const char* result;
  } rows[] = {
      {"http://h/map", QvWWWAnchor::POINT, {1.5f, 2.25f, -3.0f}, "http://h/map?1.50,2.25,-3.00"},
      {"http://h/map", QvWWWAnchor::NONE, {1.5f, 2.25f, -3.0f}, "http://h/map"},
      {"", QvWWWAnchor::POINT, {1, 2, 3}, ""},
      {"m", QvWWWAnchor::POINT, {1e30f, -0.004f, 0}, nullptr},
  };
  for (const Row& r : rows) {
    AnchorFixture anchor(r.url, "", {}, r.map);
    CString url = VmAnchorGetURL(anchor.node(), r.point);
    if (r.result) {
      EXPECT_STREQ((LPCSTR)url, r.result) << r.url;
    } else {
      // A huge coordinate needs no fixed buffer.
      std::string s = (LPCSTR)url;
      // The float nearest 1e30 prints with 31 digits before the point, and -0.004 rounds to -0.00,
      // keeping its sign. Searching backwards from position 0 can match only at the start.
      EXPECT_EQ(s.rfind("m?1000000015047466219876688855040.00,-0.00,0.00", 0), 0u) << s;
    }
  }
}

}  // namespace
