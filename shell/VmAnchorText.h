// What an anchor shows and where it leads: the status text of a WWWAnchor
// (its description, its "xvm_hint" and "xvm_cmd" Info children, or its URL)
// and the URL followed when it is clicked (with the hit point appended for
// a POINT map). Texts that come from a world are only ever shown: none is
// used as a format or run as a command.
#pragma once

#include <afx.h>

class QvWWWAnchor;
class VmAnchor;

// The anchor's URL ("name"); for a POINT map with a non-empty URL,
// "?%1.2f,%1.2f,%1.2f" of the point is appended.
CString VmAnchorGetURL(const QvWWWAnchor& node, const float point[3]);
CString VmAnchorGetURL(const VmAnchor& anchor);

// The status text of the anchor; 1 when a text was produced.
int VmAnchorGetDescription(const QvWWWAnchor& node, CString& text);
int VmAnchorGetDescription(const VmAnchor& anchor, CString& text);

// The anchor node a record belongs to (null when the record has no instance).
const QvWWWAnchor* VmAnchorNode(const VmAnchor& anchor);
