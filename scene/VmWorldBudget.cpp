#include "scene/VmWorldBudget.h"

#include "scene/VmRenderHost.h"

void VmWorldBudget::Reset()
{
    m_instances = 0;
    m_inlineFetches = 0;
    m_unpacked = 0;
    m_reached = 0;
    m_inlines.clear();
}

bool VmWorldBudget::TakeInstance(VmRenderHost* view)
{
    if (m_instances >= kMaxInstances) {
        Reached(view, LIMIT_INSTANCES);
        return false;
    }
    ++m_instances;
    return true;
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
    std::unique_ptr<Share>& share = m_inlines[key];
    share = std::make_unique<Share>();
    return share.get();
}

void VmWorldBudget::AddUnpacked(uint64_t bytes)
{
    m_unpacked = bytes >= UnpackAllowance() ? kMaxUnpackedBytes : m_unpacked + bytes;
}

void VmWorldBudget::Reached(VmRenderHost* view, Limit limit)
{
    if (HasReached(limit))
        return;
    m_reached |= 1u << limit;
    if (view)
        view->OnWorldLimit(limit);
}

std::string VmWorldBudget::InlineKey(const char* base, const char* name, int depth)
{
    // Names are matched as they are spelled: "a.wrl" and "A.wrl" are two
    // files on this file system.
    return std::to_string(depth) + "\n" + (base ? base : "") + "\n" + (name ? name : "");
}
