/*
 * Keeps the running counts that bound one world's cost, and the tables through which inlines and
 * textures are shared. Counts that build threads draw on are atomic; a refusal there only sets a
 * bit in m_reached, which ReportReached later passes to the view. m_inlines owns the shares while
 * m_inlineFiles holds bare pointers to them, so Reset empties both together.
 */
#include "scene/VmWorldBudget.h"

#include <algorithm>

#include <windows.h>

#include "rl.h"
#include "scene/VmRenderHost.h"

void VmWorldBudget::Reset()
{
    m_instances = 0;
    m_frames = 0;
    m_vertices = 0;
    m_faces = 0;
    m_texels = 0;
    m_nodes = 0;
    m_values = 0;
    m_inlineFetches = 0;
    m_unpacked = 0;
    m_reached = 0;
    m_reported = 0;
    m_inlineFiles.clear();
    m_inlines.clear();
    // Gives back the one reference AddTexture took for each entry.
    for (auto& entry : m_textures)
        rl_object_destroy(entry.second.texture);
    m_textures.clear();
}

bool VmWorldBudget::Take(std::atomic<int64_t>& used, int64_t amount, int64_t most)
{
    int64_t now = used.load();
    do {
        // Comparing with the remainder avoids overflow in now + amount: with 90 used of 100, 11
        // exceeds 10 and is refused. A failed exchange reloads now, so the test runs again on the
        // fresh count.
        if (amount < 0 || amount > most - now)
            return false;
    } while (!used.compare_exchange_weak(now, now + amount));
    return true;
}

bool VmWorldBudget::TakeInstance(VmRenderHost* view)
{
    // Tested before the frame is taken, so an instance refused here uses up no frame.
    if (m_instances >= m_bounds.instances) {
        Reached(view, LIMIT_INSTANCES);
        return false;
    }
    if (!Take(m_frames, 1, m_bounds.frames)) {
        Reached(view, LIMIT_FRAMES);
        return false;
    }
    ++m_instances;
    return true;
}

int64_t VmWorldBudget::TakeFrames(int64_t wanted)
{
    int64_t now = m_frames.load();
    int64_t granted;
    do {
        // Grants what is left rather than all or nothing: with 95 of 100 used, a wish for 8 yields
        // 5 and still records the limit. The outer max turns a negative wish or remainder into 0.
        granted = std::max<int64_t>(0, std::min<int64_t>(wanted, m_bounds.frames - now));
    } while (granted > 0 && !m_frames.compare_exchange_weak(now, now + granted));
    if (granted < wanted)
        ReachedOnAnyThread(LIMIT_FRAMES);
    return granted;
}

bool VmWorldBudget::TakeGeometry(int64_t vertices, int64_t faces)
{
    if (Take(m_vertices, vertices, m_bounds.vertices)) {
        if (Take(m_faces, faces, m_bounds.faces))
            return true;
        // The faces did not fit, so the vertices already charged are returned.
        m_vertices -= vertices;
    }
    ReachedOnAnyThread(LIMIT_GEOMETRY);
    return false;
}

bool VmWorldBudget::TakeTexels(int64_t texels)
{
    // A refusal records no limit here, unlike in TakeGeometry.
    if (texels < 0 || texels > TexelsLeft())
        return false;
    m_texels += texels;
    return true;
}

VmWorldBudget::FileId VmWorldBudget::IdOfHandle(HANDLE file)
{
    FileId id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (file == INVALID_HANDLE_VALUE || !file || !GetFileInformationByHandle(file, &info))
        return id;
    id.volume = info.dwVolumeSerialNumber;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.written = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return id;
}

VmWorldBudget::FileId VmWorldBudget::IdOfFile(const char* path)
{
    HANDLE file = path && *path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                                : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return FileId();
    const FileId id = IdOfHandle(file);
    CloseHandle(file);
    return id;
}

VmWorldBudget::Share* VmWorldBudget::FindInlineFile(int depth, const FileId& file)
{
    if (!file.Known())
        return nullptr;
    auto it = m_inlineFiles.find({depth, file});
    return it == m_inlineFiles.end() ? nullptr : it->second;
}

void VmWorldBudget::AddInlineFile(int depth, const FileId& file, Share* share)
{
    // emplace keeps the first share registered for a file at a depth; later ones are ignored.
    if (file.Known() && share)
        m_inlineFiles.emplace(std::make_pair(depth, file), share);
}

const VmWorldBudget::SharedTexture* VmWorldBudget::FindTexture(const FileId& file, int mimeCode) const
{
    if (!file.Known())
        return nullptr;
    auto it = m_textures.find({file, mimeCode});
    return it == m_textures.end() ? nullptr : &it->second;
}

void VmWorldBudget::AddTexture(const FileId& file, int mimeCode, const SharedTexture& texture)
{
    // A duplicate entry fails the emplace and returns before the reference is taken, keeping one
    // reference per entry.
    if (!file.Known() || !texture.texture || !m_textures.emplace(std::make_pair(file, mimeCode), texture).second)
        return;
    rl_object_reference(texture.texture);
}

VmWorldBudget::Share* VmWorldBudget::FindInline(const std::string& key)
{
    auto it = m_inlines.find(key);
    return it == m_inlines.end() ? nullptr : it->second.get();
}

VmWorldBudget::Share* VmWorldBudget::AddInline(VmRenderHost* view, const std::string& key)
{
    if (m_inlineFetches >= kMaxInlineFetches) {
        Reached(view, LIMIT_INLINES);
        return nullptr;
    }
    ++m_inlineFetches;
    // An existing share under this key would be destroyed by the assignment below, so look the key
    // up with FindInline first.
    std::unique_ptr<Share>& share = m_inlines[key];
    share = std::make_unique<Share>();
    return share.get();
}

void VmWorldBudget::AddUnpacked(uint64_t bytes)
{
    // Clamping at the maximum keeps the unsigned subtraction in UnpackAllowance from wrapping.
    m_unpacked = bytes >= UnpackAllowance() ? kMaxUnpackedBytes : m_unpacked + bytes;
}

void VmWorldBudget::Reached(VmRenderHost* view, Limit limit)
{
    m_reached.fetch_or(1u << limit);
    ReportReached(view);
}

void VmWorldBudget::ReportReached(VmRenderHost* view)
{
    // Bits reached but not yet told. Without a view they stay unreported and go out on a later
    // call that has one.
    const uint32_t fresh = m_reached.load() & ~m_reported;
    if (!fresh || !view)
        return;
    // Marked before the calls, so a nested report from the view does not repeat them.
    m_reported |= fresh;
    for (int limit = 0; limit < 32; ++limit)
        if (fresh & (1u << limit))
            view->OnWorldLimit(limit);
}

std::string VmWorldBudget::InlineKey(const char* base, const char* name, int depth)
{
    // Names are matched as they are spelled: "a.wrl" and "A.wrl" are two
    // files on this file system.
    return std::to_string(depth) + "\n" + (base ? base : "") + "\n" + (name ? name : "");
}
