#include "scene/VmFaceSetTexGen.h"

#include "vrml/QvNodes.h"

namespace {

// Bounding-box distances run from the minimum along x and z and down from
// the maximum along y (the image's top row is at the top of the box).
bool FromMaximum(int32_t axis)
{
    return axis == 1;
}

}  // namespace

VmFaceSetTexGen::VmFaceSetTexGen(const QvIndexedFaceSet* faceSet, const QvTextureCoordinate2* texCoords,
                                 const float* points, int32_t pointCount)
{
    if (texCoords && texCoords->point.num > 1) {
        m_texCoords = texCoords->point.values;
        m_texCoordCount = texCoords->point.num;
        m_mode = 0;
        if (faceSet->textureCoordIndex.num > 1) {
            m_indexValues = faceSet->textureCoordIndex.values;
            m_indexCount = faceSet->textureCoordIndex.num;
        }
        if (!IndicesFit(faceSet)) {
            m_mode = 1;
            m_indexValues = nullptr;
            m_indexCount = 0;
        }
    }
    if (m_mode == 1)
        SetUpBox(faceSet, points, pointCount);
}

bool VmFaceSetTexGen::IndicesFit(const QvIndexedFaceSet* faceSet) const
{
    // Every corner's coordinate: the index value at (position mod count), or
    // the position itself.
    const QvMFLong& ci = faceSet->coordIndex;
    for (int32_t p = 0; p < ci.num; ++p) {
        if (ci.values[p] < 0)
            continue;
        int32_t k = m_indexValues ? m_indexValues[p % m_indexCount] : p;
        if (k < 0 || k >= m_texCoordCount)
            return false;
    }
    return true;
}

void VmFaceSetTexGen::SetUpBox(const QvIndexedFaceSet* faceSet, const float* points, int32_t pointCount)
{
    float lo[3] = {1e17f, 1e17f, 1e17f}, hi[3] = {-1e17f, -1e17f, -1e17f};
    const QvMFLong& ci = faceSet->coordIndex;
    for (int32_t p = 0; p < ci.num; ++p) {
        int32_t w = ci.values[p];
        if (w < 0 || w >= pointCount)
            continue;
        for (int a = 0; a < 3; ++a) {
            float c = points[size_t(w) * 3 + size_t(a)];
            lo[a] = c < lo[a] ? c : lo[a];
            hi[a] = c > hi[a] ? c : hi[a];
        }
    }
    float extent[3];
    for (int a = 0; a < 3; ++a)
        extent[a] = hi[a] > lo[a] ? hi[a] - lo[a] : 0.0f;
    // S: the largest extent (the lower axis on a tie); T: the larger of the
    // other two (on a tie the axis after S in x, y, z, x).
    m_sAxis = 0;
    for (int a = 1; a < 3; ++a)
        if (extent[a] > extent[m_sAxis])
            m_sAxis = a;
    int32_t first = (m_sAxis + 1) % 3, second = (m_sAxis + 2) % 3;
    m_tAxis = extent[second] > extent[first] ? second : first;
    // All points in one spot: every vertex maps to the image's corner rather
    // than dividing by zero.
    m_size = extent[m_sAxis] > 0.0f ? extent[m_sAxis] : 1.0f;
    m_sOrigin = FromMaximum(m_sAxis) ? hi[m_sAxis] : lo[m_sAxis];
    m_tOrigin = FromMaximum(m_tAxis) ? hi[m_tAxis] : lo[m_tAxis];
    if (lo[0] > hi[0])  // no point at all
        m_sOrigin = m_tOrigin = 0.0f;
}

void VmFaceSetTexGen::Generate(int32_t position, const float point[3], float& u, float& v) const
{
    if (m_mode == 0) {
        int32_t k = m_indexValues ? m_indexValues[position % m_indexCount] : position;
        if (k < 0 || k >= m_texCoordCount)
            k = 0;
        const float* st = m_texCoords + size_t(k) * 2;
        u = st[0];
        v = 1.0f - st[1];
        return;
    }
    auto distance = [&](int32_t axis, float origin) {
        return FromMaximum(axis) ? (origin - point[axis]) / m_size : (point[axis] - origin) / m_size;
    };
    u = distance(m_sAxis, m_sOrigin);
    v = distance(m_tAxis, m_tOrigin);
}
