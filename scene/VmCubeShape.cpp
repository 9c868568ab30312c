#include "scene/VmCubeShape.h"

namespace {

// Signs of the eight corners applied to the half extents.
constexpr int kCornerSigns[8][3] = {
    {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1},
};

struct CubeFace {
    uint32_t corners[4];
    float normal[3];
};

constexpr CubeFace kFaces[6] = {
    {{0, 1, 5, 4}, {0, 0, 1}},  {{2, 3, 7, 6}, {0, 0, -1}}, {{3, 0, 4, 7}, {-1, 0, 0}},
    {{1, 2, 6, 5}, {1, 0, 0}},  {{3, 2, 1, 0}, {0, 1, 0}},  {{4, 5, 6, 7}, {0, -1, 0}},
};

}  // namespace

void VmMakeCubeLists(float width, float height, float depth, bool textured, VmMeshLists& lists)
{
    const float half[3] = {width / 2.0f, height / 2.0f, depth / 2.0f};
    const int copies = textured ? 3 : 1;
    for (int copy = 0; copy < copies; ++copy)
        for (const auto& s : kCornerSigns)
            lists.AddVertex(s[0] * half[0], s[1] * half[1], s[2] * half[2]);
    for (const CubeFace& face : kFaces)
        lists.AddNormal(face.normal[0], face.normal[1], face.normal[2]);
    for (uint32_t j = 0; j < 6; ++j) {
        const uint32_t offset = textured ? 8 * (j / 2) : 0;
        lists.BeginFace(4, 0, int32_t(j), false);
        for (uint32_t corner : kFaces[j].corners)
            lists.AddCorner(corner + offset, j);
    }
    lists.EndList();
}
