#include "scene/VmConeTexGen.h"

#include <cmath>

namespace {

// The half turn that puts the disc's first rim point at the image's bottom
// edge.
constexpr float kHalfTurn = 3.1415927f;

}  // namespace

VmTexCoord VmConeTexGen::Untransformed(int32_t part, int32_t i, int32_t j) const
{
    VmTexCoord c;
    if (part == 0) {
        c.u = (float(i) + float(j) / 2.0f) / float(m_n);
        c.v = (j % 2) ? 0.0f : 1.0f;
        c.w = 1.0f;
    } else if (part == 1) {
        const float a = m_step * float(j) + kHalfTurn;
        c.u = 0.5f + 0.5f * std::sin(a);
        c.v = 0.5f - 0.5f * std::cos(a);
        c.w = 1.0f;
    }
    return c;
}

VmTexCoord VmConeTexGen::Generate(int32_t part, int32_t i, int32_t j) const
{
    const VmTexCoord c = Untransformed(part, i, j);
    return Finish(c.u, c.v, c.w);
}
