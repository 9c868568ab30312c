// VmLineSetShape: the render instance of one use of an IndexedLineSet. The
// engine draws faces only, so every segment is a degenerate triangle
// (first point, second point, first point) of a mesh with one normal.
#pragma once

#include "scene/VmShape.h"

class VmLineSetShape : public VmShape {
public:
    int Build(VmRenderContext* context, VmAction* action) override;
    int GetBoundingBox(VmBBox* box) override;
    // A line set takes no texture.
    int ApplyTexture(VmTextureData*) override { return 0; }
};
