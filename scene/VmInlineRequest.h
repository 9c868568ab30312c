// VmInlineRequest: the request for the world of a WWWInline node (kind 10).
// The fetch pass makes one for every WWWInline it reaches
// (VmRequestInline); when the browser delivers the file for the current
// scene, OnFile parses it on the user-interface thread, hangs it under the
// node, builds it under every use of the node and fetches what it names in
// turn, against its own URL.
//
// A world that inlines itself, directly or through others, would be fetched
// for ever: every request carries its depth below the world, and none is
// made deeper than kMaxDepth.
#pragma once

#include "scene/VmUrlRequest.h"

class QvWWWInline;
class VmFetchState;

class VmInlineRequest : public VmUrlRequest {
public:
    // The deepest inline world fetched below the world itself.
    static constexpr int kMaxDepth = 8;

    VmInlineRequest(VmRenderHost* view, QvWWWInline* node, int depth);

    // The arrived file (unpacked already when it came compressed) and the
    // URL it came from: 1 when its world was added to the node.
    int OnFile(const char* path, const char* url) override;

    // Inline depth of the fetch pass now running (0 for the world's own).
    static int CurrentFetchDepth();

    int32_t m_depth;  // 1 for an inline named by the world itself
};

// The fetch pass's part for a WWWInline node (declared with the traversal
// states).
void VmRequestInline(QvWWWInline* node, VmFetchState* state);
