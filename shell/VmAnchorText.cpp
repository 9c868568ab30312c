/*
 * Derives an anchor's target URL and its status text from a WWWAnchor node, which it only reads.
 * The overloads taking a VmAnchor look up the node through the record's instance and pass it on;
 * without a node they give an empty text.
 */
#include "shell/VmAnchorText.h"

#include <windows.h>

#include "scene/VmAnchor.h"
#include "scene/VmInstance.h"
#include "vrml/QvNodes.h"

namespace {

// A URL with exactly this text counts as no URL when the status text is chosen.
constexpr char kUndefinedInfo[] = "<Undefined info>";
constexpr char kHintName[] = "xvm_hint";
constexpr char kCmdName[] = "xvm_cmd";

// The DEF name of an Info child in lower case. The name belongs to the
// reader's name table, which every node of that name shares: it is lowered
// on a copy.
CString LowerName(const QvNode* node) {
  CString name = node->nodeName().getString();
  name.MakeLower();
  return name;
}

}  // namespace

CString VmAnchorGetURL(const QvWWWAnchor& node, const float point[3]) {
  CString url = node.name.value.getString();
  if (!url.IsEmpty() && node.map.value == QvWWWAnchor::POINT) {
    CString suffix;
    // The point (1, 2.5, -0.126) appends "?1.00,2.50,-0.13".
    suffix.Format("?%1.2f,%1.2f,%1.2f", point[0], point[1], point[2]);
    url += suffix;
  }
  return url;
}

// The description goes first, then the first hint, then the URL; a command is put in front of
// whichever was found.
int VmAnchorGetDescription(const QvWWWAnchor& node, CString& text) {
  CString cmd;
  int found = 0;
  text.Empty();
  const bool described = node.description.value.getString()[0] != '\0';
  if (described) {
    text = node.description.value.getString();
    found = 1;
  }
  bool hinted = false;
  for (int i = 0; i < node.childCount(); ++i) {
    const QvNode* child = node.childAt(i);
    CString className;
    // The type test is what makes the cast below valid.
    if (!child || child->getNodeType(className) != QV_INFO) continue;
    const QvInfo* info = static_cast<const QvInfo*>(child);
    CString name = LowerName(info);
    if (name == kCmdName) {
      // The last command wins.
      cmd = info->string.value.getString();
    } else if (name == kHintName && !described && !hinted) {
      // Only the first hint counts.
      text = info->string.value.getString();
      // Even an empty hint counts as found and keeps the URL from being used.
      found = 1;
      hinted = true;
    }
  }
  if (!found) {
    CString url = node.name.value.getString();
    if (!url.IsEmpty() && url != kUndefinedInfo) {
      text = url;
      found = 1;
    }
  }
  if (!cmd.IsEmpty()) {
    // Command "open" with text "Door" gives "open (Door)", and "open" alone when nothing else was
    // found.
    text = found ? cmd + " (" + text + ")" : cmd;
    found = 1;
  }
  return found;
}

const QvWWWAnchor* VmAnchorNode(const VmAnchor& anchor) {
  if (!anchor.m_instance) return nullptr;
  // The cast is unchecked: the instance of an anchor record must refer to a WWWAnchor node.
  return static_cast<const QvWWWAnchor*>(anchor.m_instance->GetNode());
}

CString VmAnchorGetURL(const VmAnchor& anchor) {
  const QvWWWAnchor* node = VmAnchorNode(anchor);
  return node ? VmAnchorGetURL(*node, anchor.m_point) : CString();
}

int VmAnchorGetDescription(const VmAnchor& anchor, CString& text) {
  const QvWWWAnchor* node = VmAnchorNode(anchor);
  if (!node) {
    text.Empty();
    return 0;
  }
  return VmAnchorGetDescription(*node, text);
}
