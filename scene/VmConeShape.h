// VmConeShape: the render instance of one use of a Cone.
//
// The mesh has 50 sides whatever the cone's size on screen. Rim points go
// around from the negative z axis toward negative x; the apex has one copy
// per side, so each side triangle gets the normal of its own middle angle
// there. A textured cone has its own copies of the rim for the sides, plus
// one more copy of rim point 0 that closes the last side, so that the
// texture seam has a column of vertices of its own (u = 1 there, u = 0 at
// the start). A cone without all its parts gets back faces so that it shows
// from inside too.
#pragma once

#include <cstdint>

#include "scene/VmMeshLists.h"
#include "scene/VmShape.h"

class VmConeTexGen;

class VmConeShape : public VmShape {
public:
    // Sides of every cone and cylinder.
    static constexpr int32_t kSides = 50;

    int Build(VmRenderContext* context, VmAction* action) override;
    // (-r, -h/2, -r) to (r, h/2, r), centre 0.
    int GetBoundingBox(VmBBox* box) override;

    // Gives the corners of an engine face the generator's coordinates: part
    // 0 side `number`, part 1 the bottom disc. The generator is asked by each
    // corner's place on the cone (its corner on a side, its rim point on the
    // bottom), so that a vertex shared by a face and its back face gets the
    // same coordinate from both.
    static void SetFaceTexCoords(const VmConeTexGen& generator, RLMesh mesh, RLFace face, int32_t part,
                                 int32_t number);
};

// The cone's lists for radius r, height h and the parts mask (SIDES 1,
// BOTTOM 2, ALL 3) with n sides. Parts: 0 sides (face number i), 1 bottom
// (face number 0).
void VmMakeConeLists(int32_t n, float r, float h, int32_t parts, bool textured, VmMeshLists& lists);
