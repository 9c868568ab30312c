#include "scene/VmFaceSetTexGen.h"

#include "scene/VmBBox.h"
#include "scene/VmShapeAttributes.h"

VmFaceSetTexGen::VmFaceSetTexGen(const VmTexTransformData* transform, const QvTextureCoordinate2* coordinates,
                                 const QvMFLong& textureCoordIndex, const QvMFLong& coordIndex,
                                 const QvCoordinate3* points)
    : VmTexGen(transform)
{
    Init(coordinates, textureCoordIndex, coordIndex, points);
}

VmFaceSetTexGen::VmFaceSetTexGen(const VmShapeAttributes& shape, const QvIndexedFaceSet& node) : VmTexGen(shape)
{
    Init(shape.GetTextureCoordinates(), node.textureCoordIndex, node.coordIndex, shape.GetCoordinates());
}

void VmFaceSetTexGen::Init(const QvTextureCoordinate2* coordinates, const QvMFLong& textureCoordIndex,
                           const QvMFLong& coordIndex, const QvCoordinate3* points)
{
    if (coordinates && coordinates->point.getNum() > 1) {
        m_coordinates = coordinates->point.values;
        m_coordinateCount = coordinates->point.getNum();
        m_boxMode = 0;
        if (textureCoordIndex.getNum() > 1) {
            m_indices = textureCoordIndex.values;
            m_indexCount = textureCoordIndex.getNum();
            for (int32_t k = 0; k < m_indexCount && m_indices[k] != -1; ++k) {
                if (m_indices[k] < -1 || m_indices[k] >= m_coordinateCount) {
                    m_boxMode = 1;
                    break;
                }
            }
        }
    }
    // The box also serves vertices whose coordinate index is out of range.
    MeasureBox(coordIndex, points);
}

void VmFaceSetTexGen::MeasureBox(const QvMFLong& coordIndex, const QvCoordinate3* points)
{
    float lo[3], hi[3], centre[3];
    VmIndexedBounds(coordIndex, points, lo, hi, centre);
    const float extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    // The longest axis; on a tie the lower one.
    m_sAxis = 0;
    for (int a = 1; a < 3; ++a)
        if (extent[a] > extent[m_sAxis])
            m_sAxis = a;
    // The longer of the other two; on a tie the one following s in x, y, z, x.
    const int first = (m_sAxis + 1) % 3;
    const int second = (m_sAxis + 2) % 3;
    m_tAxis = extent[second] > extent[first] ? second : first;
    m_size = extent[m_sAxis];
    // x and z count from the minimum, y down from the maximum.
    m_sOrigin = m_sAxis == 1 ? hi[1] : lo[m_sAxis];
    m_tOrigin = m_tAxis == 1 ? hi[1] : lo[m_tAxis];
}

VmTexCoord VmFaceSetTexGen::BoxCoordinate(const float* point) const
{
    VmTexCoord c;
    c.w = 1.0f;
    // A box without extent (all points equal) maps everything to the image's
    // corner rather than dividing by zero.
    if (!(m_size > 0.0f))
        return c;
    auto distance = [&](int axis, float origin) {
        return axis == 1 ? (origin - point[1]) / m_size : (point[axis] - origin) / m_size;
    };
    c.u = distance(m_sAxis, m_sOrigin);
    c.v = distance(m_tAxis, m_tOrigin);
    return c;
}

VmTexCoord VmFaceSetTexGen::Untransformed(int32_t position, const float* point) const
{
    if (m_boxMode)
        return BoxCoordinate(point);
    int32_t index = position;
    if (m_indices && position >= 0)
        index = m_indices[position % m_indexCount];
    if (index < 0 || index >= m_coordinateCount)
        return BoxCoordinate(point);
    const float* st = m_coordinates + size_t(index) * 2;
    VmTexCoord c;
    c.u = st[0];
    c.v = 1.0f - st[1];
    c.w = 1.0f;
    return c;
}

VmTexCoord VmFaceSetTexGen::Generate(int32_t position, const float* point) const
{
    const VmTexCoord c = Untransformed(position, point);
    return Finish(c.u, c.v, c.w);
}
