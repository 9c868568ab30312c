/*
 * Maps a place on the cylinder to an image position and passes it through Finish; an unknown part
 * keeps the default VmTexCoord.
 */
#include "scene/VmCylinderTexGen.h"

#include <cmath>

namespace {

constexpr float kHalfTurn = 3.1415927f;

}  // namespace

VmTexCoord VmCylinderTexGen::Untransformed(int32_t part, int32_t i, int32_t j) const
{
    VmTexCoord c;
    if (part == 0) {
        c.u = float(j > 1 ? i + 1 : i) / float(m_n);
        c.v = (j % 2) ? 1.0f : 0.0f;
        c.w = 1.0f;
    } else if (part == 1 || part == 2) {
        const float a = m_step * float(j) + (part == 2 ? kHalfTurn : 0.0f);
        const float sign = part == 2 ? 1.0f : -1.0f;
        // At rim point 0 the top has a = 0 and gets (0.5, 0), the middle of the image's top edge.
        // The bottom's half turn puts the same point at (0.5, 1), and the opposite sign mirrors u.
        c.u = 0.5f + sign * 0.5f * std::sin(a);
        c.v = 0.5f - 0.5f * std::cos(a);
        c.w = 1.0f;
    }
    return c;
}

VmTexCoord VmCylinderTexGen::Generate(int32_t part, int32_t i, int32_t j) const
{
    const VmTexCoord c = Untransformed(part, i, j);
    return Finish(c.u, c.v, c.w);
}
