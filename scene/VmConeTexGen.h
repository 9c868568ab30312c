// VmConeTexGen: texture coordinates of a cone of n sides. The sides wrap the
// image around once, bottom row along the rim, top row at the apex; the
// bottom disc is a circle cut out of the image.
#pragma once

#include "scene/VmTexGen.h"

class VmConeTexGen : public VmDividedTexGen {
public:
    VmConeTexGen(const VmTexTransformData* transform, int32_t n) : VmDividedTexGen(transform, n) {}
    VmConeTexGen(const VmShapeAttributes& shape, int32_t n) : VmDividedTexGen(shape, n) {}

    // part 0 side i, corner j (0 rim at i, 1 apex, 2 rim at i + 1); part 1 the
    // bottom disc, j the rim point.
    VmTexCoord Generate(int32_t part, int32_t i, int32_t j) const;
    // The same before the Texture2Transform, in the engine's orientation.
    VmTexCoord Untransformed(int32_t part, int32_t i, int32_t j) const;
};
