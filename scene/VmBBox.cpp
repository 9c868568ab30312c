#include "scene/VmBBox.h"

#include "scene/VmInstance.h"
#include "vrml/QvNodes.h"

namespace {

constexpr float kFar = 1e17f;

void Copy3(float out[3], const float in[3])
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

}  // namespace

void VmBBox::MinMax(const float (*points)[3], int count, float minimum[3], float maximum[3])
{
    for (int k = 0; k < 3; ++k) {
        minimum[k] = kFar;
        maximum[k] = -kFar;
    }
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            if (points[i][k] < minimum[k])
                minimum[k] = points[i][k];
            if (points[i][k] > maximum[k])
                maximum[k] = points[i][k];
        }
}

void VmBBox::TransformedBounds(float minimum[3], float maximum[3], const VmMatrix4& matrix) const
{
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        float corner[3] = {(i & 1) ? m_min[0] : m_max[0], (i & 2) ? m_min[1] : m_max[1],
                           (i & 4) ? m_min[2] : m_max[2]};
        matrix.TransformPoint(corners[i], corner);
    }
    MinMax(corners, 8, minimum, maximum);
}

void VmBBox::Get(float minimum[3], float maximum[3], VmMatrix4& matrix) const
{
    Copy3(minimum, m_min);
    Copy3(maximum, m_max);
    matrix = m_matrix;
}

void VmBBox::GetCentre(float centre[3]) const { Copy3(centre, m_centre); }

void VmBBox::Set(const float minimum[3], const float maximum[3], const float centre[3])
{
    Copy3(m_min, minimum);
    Copy3(m_max, maximum);
    Copy3(m_centre, centre);
}

bool VmBBox::IsEmpty() const
{
    for (int k = 0; k < 3; ++k)
        if (m_max[k] > m_min[k])
            return false;
    return true;
}

void VmBBox::FromScene(VmInstance* root, VmRenderContext* context)
{
    // A scene without a root, or without any box, measures as the point 0;
    // nothing of the previous scene's box is kept.
    static const float kZero[3] = {0, 0, 0};
    m_matrix.SetIdentity();
    Set(kZero, kZero, kZero);
    if (!root)
        return;
    VmBBoxAction action(context, this);
    action.SetRoot(root);
    action.Apply();
    action.Finish(root);
}

int VmIndexedBounds(const QvMFLong& indices, const QvCoordinate3* coordinates, float minimum[3],
                    float maximum[3], float centre[3])
{
    for (int k = 0; k < 3; ++k) {
        minimum[k] = kFar;
        maximum[k] = -kFar;
        centre[k] = 0.0f;
    }
    int32_t pointCount = coordinates ? coordinates->point.getNum() : 0;
    double sum[3] = {0, 0, 0};
    int32_t used = 0;
    for (int32_t i = 0; i < indices.getNum(); ++i) {
        int32_t index = indices.values[i];
        // -1 separates; anything else outside the point list is skipped.
        if (index < 0 || index >= pointCount)
            continue;
        const float* p = coordinates->point.valueAt(index);
        for (int k = 0; k < 3; ++k) {
            if (p[k] < minimum[k])
                minimum[k] = p[k];
            if (p[k] > maximum[k])
                maximum[k] = p[k];
            sum[k] += p[k];
        }
        ++used;
    }
    if (used)
        for (int k = 0; k < 3; ++k)
            centre[k] = float(sum[k] / used);
    return 1;
}

// ---- VmBBoxAction ----

VmBBoxAction::VmBBoxAction(VmRenderContext* context, VmBBox* target) : VmAction(context), m_target(target) {}

void VmBBoxAction::Clear()
{
    for (int k = 0; k < 3; ++k)
        m_max[k] = m_min[k] = m_centreSum[k] = 0.0f;
    m_count = 0;
}

void VmBBoxAction::Accumulate(const VmBBox& box)
{
    if (box.IsEmpty())
        return;
    ++m_count;
    VmMatrix4 m;
    box.m_matrix.Multiply(m, m_matrix);
    float minimum[3];
    float maximum[3];
    box.TransformedBounds(minimum, maximum, m);
    for (int k = 0; k < 3; ++k) {
        if (m_count == 1 || minimum[k] < m_min[k])
            m_min[k] = minimum[k];
        if (m_count == 1 || maximum[k] > m_max[k])
            m_max[k] = maximum[k];
    }
    float centre[3];
    m.TransformPoint(centre, box.m_centre);
    for (int k = 0; k < 3; ++k)
        m_centreSum[k] += centre[k];
}

void VmBBoxAction::Finish(VmInstance* root)
{
    // A root that is no group (a world of a single shape) leaves its box in
    // the top level's accumulators.
    if (dynamic_cast<VmGroupInstance*>(root))
        return;
    if (m_count != 0)
        for (int k = 0; k < 3; ++k)
            m_centreSum[k] /= float(m_count);
    m_target->Set(m_min, m_max, m_centreSum);
    m_target->m_matrix.SetIdentity();
}

int VmBBoxAction::Visit(VmInstance* instance)
{
    bool group = dynamic_cast<VmGroupInstance*>(instance) != nullptr;
    if (!group) {
        if (m_phase == PHASE_CHILD && instance->GetBoundingBox(m_target))
            Accumulate(*m_target);
        return 1;
    }
    if (m_phase == PHASE_BEFORE) {
        Level level;
        Copy3(level.max, m_max);
        Copy3(level.min, m_min);
        Copy3(level.centreSum, m_centreSum);
        level.count = m_count;
        level.matrix = m_matrix;
        m_levels.push_back(level);
        Clear();
        instance->GetTransform().GetInverse(m_matrix);
        return 1;
    }
    if (m_phase == PHASE_AFTER && !m_levels.empty()) {
        if (m_count != 0)
            for (int k = 0; k < 3; ++k)
                m_centreSum[k] /= float(m_count);
        m_target->Set(m_min, m_max, m_centreSum);
        m_target->m_matrix = instance->GetTransform();
        VmBBox groupBox = *m_target;
        const Level& level = m_levels.back();
        Copy3(m_max, level.max);
        Copy3(m_min, level.min);
        Copy3(m_centreSum, level.centreSum);
        m_count = level.count;
        m_matrix = level.matrix;
        m_levels.pop_back();
        Accumulate(groupBox);
        // The inline instance's own declared box.
        if (instance->GetBoundingBox(m_target))
            Accumulate(*m_target);
        // The root's result stays in the target.
        if (m_levels.empty())
            *m_target = groupBox;
    }
    return 1;
}
