// VmWorldBudget: what one world may cost. A small file can ask for a great
// deal: DEF/USE doubles the instances at every level, one heavy shape used
// a thousand times makes a thousand meshes, a point set makes an engine
// frame per point, inline worlds can name each other many times over, and a
// compressed inline can unpack to gigabytes. The view keeps one budget and
// starts it afresh with every world it attaches; the passes, the build
// threads, the texture decoding and the shell's unpacking draw on it. The
// bounds are set by what things cost (meshes by their vertices and faces,
// frames, texels, nodes read, bytes read) rather than by how many nodes ask
// for them, each far above what a real world needs (a generated city of
// 120,000 buildings, 90 MB of VRML, stays whole), and together they keep a
// world's memory within what the README states. When one stops the work,
// what was built so far stays shown and the view is told once
// (VmRenderHost::OnWorldLimit), so it can say why the rest is missing.
//
// Inline worlds are shared: each inline file is read once for every inline
// depth it is named at, and every WWWInline node naming it there, under
// whatever spelling of its name, shows that one tree. (Sharing only within
// a depth keeps the node graph free of cycles: a tree at depth d holds
// inlines of depth d + 1 only.) Texture files are shared the same way: a
// file is decoded once per world whatever names it.
//
// User-interface thread only, except the operations marked "any thread",
// which build threads and the worker use while they make meshes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rl.h"
#include "vrml/QvSource.h"
#include "win/types.h"

class QvNode;
class QvWWWInline;
class VmRenderHost;

class VmWorldBudget {
public:
    // Render instances per world, the world's own and its inlines' together.
    static constexpr int64_t kMaxInstances = 300000;
    // Engine frames per world: one for every render instance, and one for
    // every drawn point of a point set.
    static constexpr int64_t kMaxFrames = 1000000;
    // Vertices and faces of the engine meshes per world.
    static constexpr int64_t kMaxVertices = 3000000;
    static constexpr int64_t kMaxFaces = 3000000;
    // Texels of the world's textures (the larger of the decoded image and
    // the engine's image of each).
    static constexpr int64_t kMaxTexels = int64_t(32) << 20;
    // Nodes read per world, its own and its inlines' together (one text
    // alone is bounded by the reader).
    static constexpr int64_t kMaxNodes = 4000000;
    // Memory the field values read hold, the world's and its inlines'
    // together (one text alone has the same bound).
    static constexpr int64_t kMaxValueBytes = QvSource::kMaxValueBytes;
    // Node visits in one pass of any kind but the release pass (which visits
    // each node once): DEF/USE makes a tree whose paths are many more than
    // its nodes.
    static constexpr int64_t kMaxVisits = 1000000;
    // Levels of group-like nodes one inside the other in the scene as
    // built, counted through USE and into inline worlds: a chain of short
    // DEFs, each holding a USE of the one before, nests as deep as it is
    // long while its text nests two deep. The passes, the render instances
    // and the engine's frame walks recurse once per level; this keeps them
    // far within every thread's stack (in a sanitizer build too).
    static constexpr int32_t kMaxDepth = 1000;
    // Inline worlds asked for per world.
    static constexpr int kMaxInlineFetches = 256;
    // Bytes read of the world's inline worlds (unpacked from compressed
    // ones, or plain as they are), and unpacked of the world itself.
    static constexpr uint64_t kMaxUnpackedBytes = uint64_t(256) << 20;

    // The bounds, as VmRenderHost::OnWorldLimit reports them.
    enum Limit : int {
        LIMIT_INSTANCES = 1,
        LIMIT_INLINES = 2,
        LIMIT_UNPACKED = 3,
        LIMIT_MEMORY = 4,  // an inline world or a texture did not fit in memory
        LIMIT_FRAMES = 5,
        LIMIT_GEOMETRY = 6,  // vertices or faces
        LIMIT_TEXELS = 7,
        LIMIT_NODES = 8,
        LIMIT_VALUES = 9,  // an inline world's field values did not fit
        LIMIT_DEPTH = 10,
    };

    // What names a file whatever its spelling: its volume and file index
    // (device and inode), and its size and last write time, so that a file
    // written anew, or another made under the index of one deleted (which
    // the system soon hands out again), is not taken for the file read
    // before. Zero: not known.
    struct FileId {
        uint64_t volume = 0;
        uint64_t index = 0;
        uint64_t size = 0;
        uint64_t written = 0;
        bool Known() const { return volume != 0 || index != 0; }
        bool operator<(const FileId& other) const
        {
            if (volume != other.volume)
                return volume < other.volume;
            if (index != other.index)
                return index < other.index;
            return size != other.size ? size < other.size : written < other.written;
        }
        bool operator==(const FileId& other) const
        {
            return volume == other.volume && index == other.index && size == other.size && written == other.written;
        }
        bool operator!=(const FileId& other) const { return !(*this == other); }
    };
    // The FileId of an open file, from that handle (zero when unknown); and
    // of a local file by its name (zero when it cannot be opened).
    static FileId IdOfHandle(HANDLE file);
    static FileId IdOfFile(const char* path);

    // A decoded texture file, shared by every Texture2 naming it.
    struct SharedTexture {
        RLTexture texture = 0;      // the engine texture; the budget holds a reference
        RLImage* record = nullptr;  // its engine image (freed with the texture)
    };

    // One inline URL at one depth.
    struct Share {
        QvNode* root = nullptr;  // the parsed world once it arrived; not referenced
        bool failed = false;     // arrived and could not be read: nothing to show
        // The nodes that name it and wait for it (not referenced).
        std::vector<QvWWWInline*> waiting;
    };

    // The bounds in force: the constants above, unless a host (a test, for
    // one) lowers them. A Reset keeps them.
    struct Bounds {
        int64_t instances = kMaxInstances;
        int64_t frames = kMaxFrames;
        int64_t vertices = kMaxVertices;
        int64_t faces = kMaxFaces;
        int64_t texels = kMaxTexels;
        int64_t nodes = kMaxNodes;
        int64_t values = kMaxValueBytes;
    };
    void SetBounds(const Bounds& bounds) { m_bounds = bounds; }
    const Bounds& GetBounds() const { return m_bounds; }

    VmWorldBudget() = default;
    VmWorldBudget(const VmWorldBudget&) = delete;
    VmWorldBudget& operator=(const VmWorldBudget&) = delete;

    // A new world: every count back to 0, the shared inlines and textures
    // forgotten. No build thread may be running (the engine references of
    // the shared textures are dropped).
    void Reset();

    // One more render instance and its frame; false (the instance is not
    // made) once the world has as many as it may.
    bool TakeInstance(VmRenderHost* view);
    bool InstancesLeft() const { return m_instances < m_bounds.instances && m_frames.load() < m_bounds.frames; }
    int64_t GetInstanceCount() const { return m_instances; }

    // Any thread: up to `wanted` more engine frames; how many may be made.
    int64_t TakeFrames(int64_t wanted);
    int64_t GetFrameCount() const { return m_frames.load(); }
    // Any thread: a mesh of so many vertices and faces, all or nothing.
    bool TakeGeometry(int64_t vertices, int64_t faces);
    int64_t GetVertexCount() const { return m_vertices.load(); }
    int64_t GetFaceCount() const { return m_faces.load(); }
    // Texels of one more texture, all or nothing; TexelsLeft tells whether
    // decoding another is worth starting.
    bool TakeTexels(int64_t texels);
    int64_t TexelsLeft() const { return m_bounds.texels - m_texels; }
    int64_t GetTexelCount() const { return m_texels; }
    // Nodes: how many the next inline may still read, and what it read.
    int64_t NodeAllowance() const { return m_nodes >= m_bounds.nodes ? 0 : m_bounds.nodes - m_nodes; }
    void AddNodes(int64_t nodes) { m_nodes += nodes > 0 ? nodes : 0; }
    int64_t GetNodeCount() const { return m_nodes; }
    // Field value bytes: how many the next inline may still hold, and what
    // its values hold once it is read.
    int64_t ValueAllowance() const { return m_values >= m_bounds.values ? 0 : m_bounds.values - m_values; }
    void AddValueBytes(int64_t bytes) { m_values += bytes > 0 ? bytes : 0; }
    int64_t GetValueBytes() const { return m_values; }

    // The shared inline of a key (see InlineKey), or null.
    Share* FindInline(const std::string& key);
    // A new shared inline, when the world may fetch one more; else null.
    Share* AddInline(VmRenderHost* view, const std::string& key);
    int GetInlineFetches() const { return m_inlineFetches; }

    // The inline read at a depth from a file already, or null; and the
    // share that reads it now (its file not read before at that depth).
    Share* FindInlineFile(int depth, const FileId& file);
    void AddInlineFile(int depth, const FileId& file, Share* share);

    // The texture decoded from a file already (with the decoder of a MIME
    // code), or null; and one newly made (the budget takes a reference on
    // the engine texture, dropped by Reset).
    const SharedTexture* FindTexture(const FileId& file, int mimeCode) const;
    void AddTexture(const FileId& file, int mimeCode, const SharedTexture& texture);

    // Inline bytes read: how many the next inline may still take, and
    // what it took.
    uint64_t UnpackAllowance() const { return kMaxUnpackedBytes - m_unpacked; }
    void AddUnpacked(uint64_t bytes);
    uint64_t GetUnpackedBytes() const { return m_unpacked; }

    // Tells the view about a bound the first time it stops the work.
    void Reached(VmRenderHost* view, Limit limit);
    // Any thread: the same, told the view when the user-interface thread
    // next calls ReportReached.
    void ReachedOnAnyThread(Limit limit) { m_reached.fetch_or(1u << limit); }
    void ReportReached(VmRenderHost* view);
    bool HasReached(Limit limit) const { return (m_reached.load() & (1u << limit)) != 0; }

    // The key of an inline name met in a pass over base at depth.
    static std::string InlineKey(const char* base, const char* name, int depth);

private:
    // Any thread: `amount` more of what `used` counts, all or nothing.
    static bool Take(std::atomic<int64_t>& used, int64_t amount, int64_t most);

    Bounds m_bounds;
    int64_t m_instances = 0;
    std::atomic<int64_t> m_frames{0};
    std::atomic<int64_t> m_vertices{0};
    std::atomic<int64_t> m_faces{0};
    int64_t m_texels = 0;
    int64_t m_nodes = 0;
    int64_t m_values = 0;
    int m_inlineFetches = 0;
    uint64_t m_unpacked = 0;
    std::atomic<uint32_t> m_reached{0};
    uint32_t m_reported = 0;
    std::map<std::string, std::unique_ptr<Share>> m_inlines;
    std::map<std::pair<int, FileId>, Share*> m_inlineFiles;
    std::map<std::pair<FileId, int>, SharedTexture> m_textures;
};
