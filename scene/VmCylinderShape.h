// VmCylinderShape: the render instance of one use of a Cylinder.
//
// The mesh has 50 sides whatever the cylinder's size on screen; the rim
// points alternate top and bottom (2i on top, 2i+1 below) going around from
// the negative z axis toward negative x. A textured cylinder has its own
// copies of the rim points for the side quads, plus one more top and bottom
// copy of rim point 0 that close the last quad, so that the texture seam has
// a column of vertices of its own (u = 1 there, u = 0 at the start). A
// cylinder without all its parts gets back faces so that it shows from
// inside too.
#pragma once

#include <cstdint>

#include "scene/VmMeshLists.h"
#include "scene/VmShape.h"

class VmCylinderTexGen;

class VmCylinderShape : public VmShape {
public:
    int Build(VmRenderContext* context, VmAction* action) override;
    // (-r, -h/2, -r) to (r, h/2, r), centre 0.
    int GetBoundingBox(VmBBox* box) override;

    // Gives the corners of an engine face the generator's coordinates: part
    // 0 side quad `number`, 1 the top, 2 the bottom. The generator is asked
    // by each corner's place on the cylinder (its vertex in rim order on a
    // quad, its rim point on a disc), so that the quads' corners and the
    // discs seen from either side map the image the same way round.
    static void SetFaceTexCoords(const VmCylinderTexGen& generator, RLMesh mesh, RLFace face, int32_t part,
                                 int32_t number);
};

// The cylinder's lists for radius r, height h and the parts mask (SIDES 1,
// TOP 2, BOTTOM 4, ALL 7) with n sides. Parts: 0 sides (face number i), 1 top
// and 2 bottom (face number 0).
void VmMakeCylinderLists(int32_t n, float r, float h, int32_t parts, bool textured, VmMeshLists& lists);
