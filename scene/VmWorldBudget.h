// VmWorldBudget: what one world may cost. A small file can ask for a great
// deal: DEF/USE doubles the instances at every level, inline worlds can
// name each other many times over, and a compressed inline can unpack to
// gigabytes. The view keeps one budget and starts it afresh with every
// world it attaches; the build pass, the fetch pass and the shell's unpacking
// draw on it. Each bound is far above what a real world needs; when one
// stops the work, what was built so far stays shown and the view is told
// once (VmRenderHost::OnWorldLimit), so it can say why the rest is missing.
//
// Inline worlds are shared: each inline URL is fetched and parsed once for
// every inline depth it is named at, and every WWWInline node naming it there
// shows that one tree. (Sharing only within a depth keeps the node graph free
// of cycles: a tree at depth d holds inlines of depth d + 1 only.)
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QvNode;
class QvWWWInline;
class VmRenderHost;

class VmWorldBudget {
public:
    // Render instances per world, the world's own and its inlines' together.
    static constexpr int64_t kMaxInstances = 100000;
    // Node visits in one pass of any kind but the release pass (which visits
    // each node once): DEF/USE makes a tree whose paths are many more than
    // its nodes.
    static constexpr int64_t kMaxVisits = 1000000;
    // Inline worlds asked for per world.
    static constexpr int kMaxInlineFetches = 256;
    // Bytes unpacked from compressed inline worlds per world, and from the
    // world itself.
    static constexpr uint64_t kMaxUnpackedBytes = uint64_t(256) << 20;

    // The bounds, as VmRenderHost::OnWorldLimit reports them.
    enum Limit : int {
        LIMIT_INSTANCES = 1,
        LIMIT_INLINES = 2,
        LIMIT_UNPACKED = 3,
        LIMIT_MEMORY = 4,  // an inline world or a texture did not fit in memory
    };

    // One inline URL at one depth.
    struct Share {
        QvNode* root = nullptr;  // the parsed world once it arrived; not referenced
        bool failed = false;     // arrived and could not be read: nothing to show
        // The nodes that name it and wait for it (not referenced).
        std::vector<QvWWWInline*> waiting;
    };

    VmWorldBudget() = default;
    VmWorldBudget(const VmWorldBudget&) = delete;
    VmWorldBudget& operator=(const VmWorldBudget&) = delete;

    // A new world: every count back to 0, the shared inlines forgotten.
    void Reset();

    // One more render instance; false (the instance is not made) once the
    // world has as many as it may.
    bool TakeInstance(VmRenderHost* view);
    bool InstancesLeft() const { return m_instances < kMaxInstances; }
    int64_t GetInstanceCount() const { return m_instances; }

    // The shared inline of a key (see InlineKey), or null.
    Share* FindInline(const std::string& key);
    // A new shared inline, when the world may fetch one more; else null.
    Share* AddInline(VmRenderHost* view, const std::string& key);
    int GetInlineFetches() const { return m_inlineFetches; }

    // Unpacking: how many bytes the next inline may still unpack to, and
    // what it did.
    uint64_t UnpackAllowance() const { return kMaxUnpackedBytes - m_unpacked; }
    void AddUnpacked(uint64_t bytes);
    uint64_t GetUnpackedBytes() const { return m_unpacked; }

    // Tells the view about a bound the first time it stops the work.
    void Reached(VmRenderHost* view, Limit limit);
    bool HasReached(Limit limit) const { return (m_reached & (1u << limit)) != 0; }

    // The key of an inline name met in a pass over base at depth.
    static std::string InlineKey(const char* base, const char* name, int depth);

private:
    int64_t m_instances = 0;
    int m_inlineFetches = 0;
    uint64_t m_unpacked = 0;
    uint32_t m_reached = 0;
    std::map<std::string, std::unique_ptr<Share>> m_inlines;
};
