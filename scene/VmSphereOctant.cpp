/*
 * Projects a flat triangular grid onto the unit sphere and derives texture coordinates from it.
 * The constructor sizes both arrays from the corrected level before Build fills them.
 */
#include "scene/VmSphereOctant.h"

#include <cmath>

VmSphereOctant::VmSphereOctant(int32_t level)
    : m_level(level > 0 ? level : 1), m_vertexCount(VertexCountFor(m_level)),
      m_vertices(size_t(m_vertexCount) * 3), m_texCoords(size_t(m_vertexCount) * 2)
{
    Build();
}

void VmSphereOctant::Build()
{
    const double twoPi = 8.0 * std::atan(1.0);
    const double pi = 4.0 * std::atan(1.0);
    const float n = float(m_level);
    for (int32_t i = 0; i <= m_level; ++i) {
        for (int32_t j = 0; j <= i; ++j) {
            // The grid lies on the plane x + y + z = 1. At level 2, row 1, column 1 is (0.5, 0.5,
            // 0), which normalises to about (0.707, 0.707, 0).
            float x = float(j) / n, y = 1.0f - float(i) / n, z = float(i - j) / n;
            float length = std::sqrt(x * x + y * y + z * z);
            if (length > 0.0f) {
                x /= length;
                y /= length;
                z /= length;
            }
            int32_t k = IndexOf(i, j);
            float* v = &m_vertices[size_t(k) * 3];
            v[0] = x;
            v[1] = y;
            v[2] = z;
            float* t = &m_texCoords[size_t(k) * 2];
            // The pole row would divide zero by zero, so its u is fixed at 0.
            if (i > 0) {
                double a = double(j) / double(i);
                t[0] = float(std::atan2(a, 1.0 - a) / twoPi);
            } else {
                t[0] = 0.0f;
            }
            float clampedY = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);  // asin of a rounded 1.0000001
            t[1] = float(0.5 - std::asin(double(clampedY)) / pi);
        }
    }
}
