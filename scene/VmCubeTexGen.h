// VmCubeTexGen: every cube face gets the whole image, corner 0 at its top
// left, then clockwise.
#pragma once

#include "scene/VmTexGen.h"

class VmCubeTexGen : public VmTexGen {
public:
    explicit VmCubeTexGen(const VmTexTransformData* transform) : VmTexGen(transform) {}
    explicit VmCubeTexGen(const VmShapeAttributes& shape) : VmTexGen(shape) {}

    // The face number plays no part; corner 0 to 3.
    VmTexCoord Generate(int32_t face, int32_t corner) const;
    VmTexCoord Untransformed(int32_t face, int32_t corner) const;
};
