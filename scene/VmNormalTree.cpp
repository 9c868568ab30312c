#include "scene/VmNormalTree.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kLeafSize = 8;
// A subtree is taken or left whole only when its box lies this far inside or
// outside the cone. The float dot product of a normal in the box differs
// from the box's exact bound by a few units in the last place (about 1e-7),
// never by this much, so the one-by-one test would decide every normal of
// such a subtree the same way.
constexpr double kMargin = 1e-5;
// Enough for any tree of 2^31 normals split at the median down to leaves.
constexpr int kMaxDepth = 64;

float Component(const VmFaceNormal& n, int axis)
{
    return axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
}

}  // namespace

void VmNormalTree::Build(std::vector<Item> items)
{
    m_items = std::move(items);
    m_nodes.clear();
    if (m_items.empty())
        return;
    m_nodes.reserve(2 * (m_items.size() / kLeafSize + 1));
    BuildNode(0, int32_t(m_items.size()));
}

int32_t VmNormalTree::BuildNode(int32_t begin, int32_t end)
{
    Node node;
    node.begin = begin;
    node.end = end;
    for (int axis = 0; axis < 3; ++axis) {
        node.low[axis] = Component(m_items[size_t(begin)].normal, axis);
        node.high[axis] = node.low[axis];
    }
    for (int32_t i = begin; i < end; ++i) {
        const Item& item = m_items[size_t(i)];
        for (int axis = 0; axis < 3; ++axis) {
            node.low[axis] = std::min(node.low[axis], Component(item.normal, axis));
            node.high[axis] = std::max(node.high[axis], Component(item.normal, axis));
        }
        node.sum.Add(item.normal, item.weight);
    }
    const int32_t index = int32_t(m_nodes.size());
    m_nodes.push_back(node);
    if (end - begin <= kLeafSize)
        return index;
    int widest = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (node.high[axis] - node.low[axis] > node.high[widest] - node.low[widest])
            widest = axis;
    // Normals that differ only in the sign of a zero leave nothing to split.
    if (!(node.high[widest] > node.low[widest]))
        return index;
    const int32_t middle = begin + (end - begin) / 2;
    std::nth_element(m_items.begin() + begin, m_items.begin() + middle, m_items.begin() + end,
                     [widest](const Item& a, const Item& b) {
                         return Component(a.normal, widest) < Component(b.normal, widest);
                     });
    const int32_t left = BuildNode(begin, middle);
    const int32_t right = BuildNode(middle, end);
    m_nodes[size_t(index)].left = left;
    m_nodes[size_t(index)].right = right;
    return index;
}

VmNormalSum VmNormalTree::Above(const VmFaceNormal& direction, float threshold) const
{
    VmNormalSum taken;
    const bool usable = !std::isnan(direction.x) && !std::isnan(direction.y) && !std::isnan(direction.z) &&
                        !std::isnan(threshold);
    if (m_nodes.empty() || !usable)
        return taken;
    const double d[3] = {direction.x, direction.y, direction.z};
    int32_t stack[kMaxDepth + 2];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = m_nodes[size_t(stack[--depth])];
        // The least and the greatest dot product over the node's box.
        double least = 0.0, greatest = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double a = d[axis] * node.low[axis], b = d[axis] * node.high[axis];
            least += std::min(a, b);
            greatest += std::max(a, b);
        }
        if (least > threshold + kMargin) {
            taken.Add(node.sum);
            continue;
        }
        if (greatest < threshold - kMargin)
            continue;
        if (node.left < 0) {
            for (int32_t i = node.begin; i < node.end; ++i) {
                const Item& item = m_items[size_t(i)];
                if (VmFaceNormalDot(item.normal, direction) > threshold)
                    taken.Add(item.normal, item.weight);
            }
            continue;
        }
        stack[depth++] = node.left;
        stack[depth++] = node.right;
    }
    return taken;
}
