#include "scene/VmBBox.h"

#include <cmath>
#include <cstring>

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

// The smallest and largest coordinates of the points added, one variable
// per axis (the points may lie where the results go, so these are written
// out only at the end). A point is taken on an axis only where it is
// strictly beyond what was found, starting from 1e17 and -1e17.
class Extent {
public:
    void Add(float x, float y, float z)
    {
        m_lowX = x < m_lowX ? x : m_lowX;
        m_lowY = y < m_lowY ? y : m_lowY;
        m_lowZ = z < m_lowZ ? z : m_lowZ;
        m_highX = x > m_highX ? x : m_highX;
        m_highY = y > m_highY ? y : m_highY;
        m_highZ = z > m_highZ ? z : m_highZ;
    }
    void Get(float minimum[3], float maximum[3]) const
    {
        minimum[0] = m_lowX;
        minimum[1] = m_lowY;
        minimum[2] = m_lowZ;
        maximum[0] = m_highX;
        maximum[1] = m_highY;
        maximum[2] = m_highZ;
    }

private:
    float m_lowX = kFar, m_lowY = kFar, m_lowZ = kFar;
    float m_highX = -kFar, m_highY = -kFar, m_highZ = -kFar;
};

}  // namespace

void VmBBox::MinMax(const float (*points)[3], int count, float minimum[3], float maximum[3])
{
    Extent extent;
    for (int i = 0; i < count; ++i)
        extent.Add(points[i][0], points[i][1], points[i][2]);
    extent.Get(minimum, maximum);
}

void VmBBox::TransformedBounds(float minimum[3], float maximum[3], const VmMatrix4& matrix) const
{
    TransformedBounds(minimum, maximum, matrix.Get());
}

namespace {

// The extremes of the 8 transformed corners, found axis by axis: for an
// affine matrix each coordinate of a corner is the sum, in a fixed order, of
// one term per axis of the box (a box coordinate times a matrix element)
// and the translation, and rounding a sum never reverses the order of two
// sums, so the smallest coordinate of any corner is the sum of the smaller
// term of every axis, and likewise the largest. The corners themselves are
// used instead (false) where this might not give the same float: a matrix
// that is not affine (its w would divide), a result that is not finite (an
// infinity or a NaN among the terms: of the box, the matrix or an overflow)
// and a result of 0 after a translation of -0. (A sum is -0 only when both
// its parts are, so after any other translation every corner at 0 is at +0,
// as the sum of the terms then is; after -0 which corner comes first
// decides.)
bool AffineBounds(const float low[3], const float high[3], const float m[16], float minimum[3], float maximum[3])
{
    if (VmIsIdentityMatrix(m)) {
        // The same sums for the identity (most boxes are under it): an
        // axis's own coordinate and zeros from the others and the
        // translation, which leave a finite coordinate as it is, but for a
        // zero, which becomes +0. An infinity or a NaN anywhere in the box
        // makes each sum a NaN or an infinity (a zero times an infinity is
        // NaN).
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(low[i]) || !std::isfinite(high[i]))
                return false;
        for (int j = 0; j < 3; ++j) {
            const float a = low[j], b = high[j];
            const float smallest = (a < b ? a : b) + 0.0f;
            const float largest = (a < b ? b : a) + 0.0f;
            minimum[j] = smallest < kFar ? smallest : kFar;
            maximum[j] = largest > -kFar ? largest : -kFar;
        }
        return true;
    }
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
        return false;
    for (int j = 0; j < 3; ++j) {
        float least[3], most[3];
        for (int i = 0; i < 3; ++i) {
            const float a = low[i] * m[4 * i + j], b = high[i] * m[4 * i + j];
            least[i] = a < b ? a : b;
            most[i] = a < b ? b : a;
        }
        const float smallest = least[0] + least[1] + least[2] + m[12 + j];
        const float largest = most[0] + most[1] + most[2] + m[12 + j];
        if (!std::isfinite(smallest) || !std::isfinite(largest))
            return false;
        if ((smallest == 0.0f || largest == 0.0f) && std::signbit(m[12 + j]))
            return false;
        // As the corners are, these are taken only beyond 1e17 and -1e17.
        minimum[j] = smallest < kFar ? smallest : kFar;
        maximum[j] = largest > -kFar ? largest : -kFar;
    }
    return true;
}

}  // namespace

void VmBBox::TransformedBounds(float minimum[3], float maximum[3], const float matrix[16]) const
{
    float low[3], high[3];
    if (AffineBounds(m_min, m_max, matrix, low, high)) {
        Copy3(minimum, low);
        Copy3(maximum, high);
        return;
    }
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        float corner[3] = {(i & 1) ? m_min[0] : m_max[0], (i & 2) ? m_min[1] : m_max[1],
                           (i & 4) ? m_min[2] : m_max[2]};
        VmTransformPoint(matrix, corner, corners[i]);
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

namespace {

// Four floats and two doubles that the compiler keeps in one register each:
// a point's extremes are then found on its three axes at once, and its x and
// y added to their sums at once, each lane as the lone value would be.
typedef float Floats4 __attribute__((vector_size(16)));
typedef double Doubles2 __attribute__((vector_size(16)));

}  // namespace

int VmIndexedBounds(const QvMFLong& indices, const QvCoordinate3* coordinates, float minimum[3],
                    float maximum[3], float centre[3])
{
    // As Extent does: a point is taken on an axis only where it is strictly
    // beyond what was found.
    Floats4 low = {kFar, kFar, kFar, kFar};
    Floats4 high = {-kFar, -kFar, -kFar, -kFar};
    Doubles2 sumXY = {0.0, 0.0};
    double sumZ = 0.0;
    const int32_t pointCount = coordinates ? coordinates->point.getNum() : 0;
    const float* points = coordinates ? coordinates->point.values : nullptr;
    int32_t used = 0;
    const int32_t count = indices.getNum();
    const int32_t* values = indices.values;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = values[i];
        // -1 separates; anything else outside the point list is skipped.
        if (index < 0 || index >= pointCount)
            continue;
        const float* p = points + 3 * size_t(index);
        const Floats4 point = {p[0], p[1], p[2], 0.0f};
        low = point < low ? point : low;
        high = point > high ? point : high;
        const Doubles2 xy = {double(p[0]), double(p[1])};
        sumXY += xy;
        sumZ += p[2];
        ++used;
    }
    for (int k = 0; k < 3; ++k) {
        minimum[k] = low[k];
        maximum[k] = high[k];
    }
    centre[0] = used ? float(sumXY[0] / used) : 0.0f;
    centre[1] = used ? float(sumXY[1] / used) : 0.0f;
    centre[2] = used ? float(sumZ / used) : 0.0f;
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
    float m[16];
    VmMatrixMultiply(box.m_matrix.Get(), m_matrix.Get(), m);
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
    const float* c = box.m_centre;
    if (VmIsIdentityMatrix(m) && std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) {
        // What the identity makes of a finite point: the point, with +0
        // for a zero (the sums end in the translation's +0), and w 1.
        for (int k = 0; k < 3; ++k)
            centre[k] = c[k] + 0.0f;
    } else {
        VmTransformPoint(m, c, centre);
    }
    for (int k = 0; k < 3; ++k)
        m_centreSum[k] += centre[k];
}

void VmBBoxAction::Finish(VmInstance* root)
{
    // A root that is no group (a world of a single shape) leaves its box in
    // the top level's accumulators.
    if (root->AsGroup())
        return;
    if (m_count != 0)
        for (int k = 0; k < 3; ++k)
            m_centreSum[k] /= float(m_count);
    m_target->Set(m_min, m_max, m_centreSum);
    m_target->m_matrix.SetIdentity();
}

int VmBBoxAction::Visit(VmInstance* instance)
{
    bool group = instance->AsGroup() != nullptr;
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
        // Groups under the identity (most) take its inverse as the first
        // of them made it.
        const VmMatrix4 transform = instance->GetTransform();
        if (!m_haveInverted || !VmIsIdentityMatrix(transform.Get()) ||
            std::memcmp(&transform, &m_invertedFrom, sizeof transform) != 0) {
            m_invertedFrom = transform;
            m_inverted = transform;
            m_inverted.Invert();
            m_haveInverted = true;
        }
        m_matrix = m_inverted;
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
