// VmInlineRequest: the request for the world of a WWWInline node (kind 10).
// The fetch pass asks for every WWWInline it reaches (VmRequestInline);
// when the browser delivers the file for the current scene, OnFile parses
// it on the user-interface thread, hangs it under every node waiting for
// it, builds it under every use of those nodes and fetches what it names in
// turn, against its own URL.
//
// Each inline URL is asked for and parsed once per inline depth of a world
// (VmWorldBudget shares the tree among the nodes naming it); the world's
// budget bounds how many are asked for at all. A world that inlines itself,
// directly or through others, would be fetched for ever: every request
// carries its depth below the world, and none is made deeper than kMaxDepth.
#pragma once

#include <string>

#include "scene/VmUrlRequest.h"
#include "scene/VmWorldBudget.h"

class QvWWWInline;
class VmFetchState;

class VmInlineRequest : public VmUrlRequest {
public:
    // The deepest inline world fetched below the world itself.
    static constexpr int kMaxDepth = 8;

    VmInlineRequest(VmRenderHost* view, QvWWWInline* node, int depth, std::string key = std::string());

    // The arrived file (unpacked already when it came compressed) and the
    // URL it came from: 1 when its world was added to the nodes naming it.
    int OnFile(const char* path, const char* url) override;

    // The file arrived but cannot be shown (it would unpack beyond the
    // world's budget): the nodes waiting for it stay empty.
    void OnRefused();

    // The delivered file (before any unpacking) is one this depth has read
    // already under another name: the nodes waiting for it show that tree
    // (or nothing, when it could not be read), and true; it is not read
    // again. Otherwise false, and the file is noted as this request's once
    // OnFile reads it: by the handle read when it is read as it is, or, when
    // it was unpacked, as it was seen here if it has not changed since.
    bool ShowReadFile(const char* deliveredPath);

    // Inline depth of the fetch pass now running (0 for the world's own).
    static int CurrentFetchDepth();

    int32_t m_depth;    // 1 for an inline named by the world itself
    std::string m_key;  // the shared inline it fetches (VmWorldBudget)

private:
    // The file ShowReadFile saw delivered, and what it was then.
    std::string m_delivered;
    VmWorldBudget::FileId m_deliveredId;
};

// The fetch pass's part for a WWWInline node (declared with the traversal
// states).
void VmRequestInline(QvWWWInline* node, VmFetchState* state);
