/*
 * Looks up a corner's fixed image position and passes it through Finish; a corner outside 0 to 3
 * keeps the default VmTexCoord.
 */
#include "scene/VmCubeTexGen.h"

namespace {

constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

VmTexCoord VmCubeTexGen::Untransformed(int32_t, int32_t corner) const
{
    VmTexCoord c;
    if (corner >= 0 && corner < 4) {
        c.u = kCorners[corner][0];
        c.v = kCorners[corner][1];
        c.w = 1.0f;
    }
    return c;
}

VmTexCoord VmCubeTexGen::Generate(int32_t face, int32_t corner) const
{
    const VmTexCoord c = Untransformed(face, corner);
    return Finish(c.u, c.v, c.w);
}
