// VmPointSetShape: the render instance of one use of a PointSet. Each point
// is a child frame of the shape's frame holding a 2 x 2 texture of the
// point's colour as a decal; the textures come from the render context's
// cache, one per colour for every point set of the view. No mesh.
#pragma once

#include "scene/VmShape.h"

class VmPointSetShape : public VmShape {
public:
    int Build(VmRenderContext* context, VmAction* action) override;
    int GetBoundingBox(VmBBox* box) override;

    // The points drawn: from `first` up to (not including) `end`, within the
    // Coordinate3's points.
    void Range(int32_t& first, int32_t& end) const;
};
