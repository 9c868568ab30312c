// VmSphereDetail: how finely a sphere is tessellated for its size on screen,
// and when a sphere's mesh is made again or swapped.
#pragma once

#include <cstdint>

namespace VmSphereDetail {

constexpr int32_t kMinLevel = 1;
constexpr int32_t kMaxLevel = 8;
constexpr int32_t kOffscreenLevel = 2;

// The level for a sphere whose screen rectangle is `pixels` across (its
// larger side): pow(pixels, 0.42) x 0.7, truncated, within 1..8.
int32_t LevelForSize(int32_t pixels);
// Whether a new mesh is wanted: the wanted level has moved more than one
// step from the current one, or left level 1.
bool NeedsMesh(int32_t wanted, int32_t current);
// Whether a pending mesh is closer to the wanted level than the current one.
bool ShouldSwap(int32_t wanted, int32_t current, int32_t pending);

}  // namespace VmSphereDetail
