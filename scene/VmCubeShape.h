// VmCubeShape: the render instance of one use of a Cube.
//
// Eight corners and six four-corner faces with one normal each. A textured
// cube has three copies of the corners, one per pair of opposite faces, so
// that no two faces share a vertex and each face gets the whole image.
#pragma once

#include <cstdint>

#include "scene/VmMeshLists.h"
#include "scene/VmShape.h"

class VmCubeTexGen;

class VmCubeShape : public VmShape {
public:
    int Build(VmRenderContext* context, VmAction* action) override;
    // (-w/2, -h/2, -d/2) to (w/2, h/2, d/2), centre 0.
    int GetBoundingBox(VmBBox* box) override;

    // Gives the four corners of engine face `number` the image's corners.
    static void SetFaceTexCoords(const VmCubeTexGen& generator, RLMesh mesh, RLFace face, int32_t number);
};

// The cube's lists for the given width, height and depth. Every face is of
// part 0 with its face number j (0 +z, 1 -z, 2 -x, 3 +x, 4 +y, 5 -y).
void VmMakeCubeLists(float width, float height, float depth, bool textured, VmMeshLists& lists);
