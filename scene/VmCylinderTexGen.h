// VmCylinderTexGen: texture coordinates of a cylinder of n sides. The sides
// wrap the image around once, top row at the top; the top and bottom discs
// are circles cut out of the image.
#pragma once

#include "scene/VmTexGen.h"

class VmCylinderTexGen : public VmDividedTexGen {
public:
    VmCylinderTexGen(const VmTexTransformData* transform, int32_t n) : VmDividedTexGen(transform, n) {}
    VmCylinderTexGen(const VmShapeAttributes& shape, int32_t n) : VmDividedTexGen(shape, n) {}

    // part 0 the quad between divisions i and i + 1, j its vertex in rim
    // order (0 top at i, 1 bottom at i, 2 top at i + 1, 3 bottom at i + 1);
    // parts 1 (top) and 2 (bottom) the discs, j the rim point.
    VmTexCoord Generate(int32_t part, int32_t i, int32_t j) const;
    VmTexCoord Untransformed(int32_t part, int32_t i, int32_t j) const;
};
