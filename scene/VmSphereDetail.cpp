/*
 * Turns a screen size into a level and compares wanted, current and pending levels.
 */
#include "scene/VmSphereDetail.h"

#include <cmath>
#include <cstdlib>

namespace VmSphereDetail {

int32_t LevelForSize(int32_t pixels)
{
    // For 100 pixels the power is about 6.92, times 0.7 about 4.84, giving level 4.
    double level = std::pow(double(pixels > 0 ? pixels : 0), 0.42) * double(0.7f);
    if (!(level < double(kMaxLevel)))
        return kMaxLevel;
    int32_t n = int32_t(level);
    return n < kMinLevel ? kMinLevel : n;
}

bool NeedsMesh(int32_t wanted, int32_t current)
{
    return std::abs(wanted - current) > 1 || (current == 1 && wanted > 1);
}

bool ShouldSwap(int32_t wanted, int32_t current, int32_t pending)
{
    // A tie keeps the current mesh.
    return pending > 0 && std::abs(wanted - current) > std::abs(wanted - pending);
}

}  // namespace VmSphereDetail
