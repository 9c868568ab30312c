// Texture coordinates of the cone, cylinder, cube and face-set generators,
// and the coordinates the primitive meshes' vertices end up with.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ShapesTestUtil.h"
#include "scene/VmConeShape.h"
#include "scene/VmConeTexGen.h"
#include "scene/VmCubeTexGen.h"
#include "scene/VmCylinderShape.h"
#include "scene/VmCylinderTexGen.h"
#include "scene/VmFaceSetTexGen.h"

using shapestest::ReadNode;

namespace {

constexpr int kSides = 50;

struct GenRow {
    int32_t part, i, j;
    float u, v, w;
};

void ExpectCoord(const VmTexCoord& c, float u, float v, float w, const std::string& what)
{
    EXPECT_NEAR(c.u, u, 1e-6) << what;
    EXPECT_NEAR(c.v, v, 1e-6) << what;
    EXPECT_EQ(c.w, w) << what;
}

std::string Where(const GenRow& row)
{
    return "part " + std::to_string(row.part) + " i " + std::to_string(row.i) + " j " + std::to_string(row.j);
}

TEST(ConeTexGen, SidesAndBottom)
{
    const float s = 0.5f * std::sqrt(0.5f);
    const GenRow rows[] = {
        {0, 0, 0, 0.0f, 1, 1},    {0, 0, 1, 0.0625f, 0, 1}, {0, 0, 2, 0.125f, 1, 1},
        {0, 7, 2, 1.0f, 1, 1},    {0, 3, 1, 0.4375f, 0, 1},
        // Bottom: rim point 0 (on -z) at the image's bottom edge centre.
        {1, 0, 0, 0.5f, 1.0f, 1}, {1, 0, 2, 0.0f, 0.5f, 1}, {1, 0, 1, 0.5f - s, 0.5f + s, 1},
        {1, 0, 4, 0.5f, 0.0f, 1},
        {2, 0, 0, 0, 0, 0},       {-1, 1, 1, 0, 0, 0},
    };
    VmConeTexGen gen(nullptr, 8);
    for (const GenRow& row : rows) {
        ExpectCoord(gen.Untransformed(row.part, row.i, row.j), row.u, row.v, row.w, Where(row));
        ExpectCoord(gen.Generate(row.part, row.i, row.j), row.u, row.v, row.w, Where(row));
    }
}

TEST(CylinderTexGen, SidesAndDiscs)
{
    const float s = 0.5f * std::sqrt(0.5f);
    const GenRow rows[] = {
        {0, 3, 0, 0.375f, 0, 1}, {0, 3, 1, 0.375f, 1, 1}, {0, 3, 2, 0.5f, 0, 1}, {0, 3, 3, 0.5f, 1, 1},
        {0, 7, 2, 1.0f, 0, 1},
        // Top: rim point 0 at the top edge centre, rim point 2 (on -x) at the
        // left edge.
        {1, 0, 0, 0.5f, 0.0f, 1}, {1, 0, 2, 0.0f, 0.5f, 1}, {1, 0, 1, 0.5f - s, 0.5f - s, 1},
        // Bottom: rim point 0 at the bottom edge centre, rim point 2 at the left.
        {2, 0, 0, 0.5f, 1.0f, 1}, {2, 0, 2, 0.0f, 0.5f, 1}, {2, 0, 6, 1.0f, 0.5f, 1},
        {3, 0, 0, 0, 0, 0},
    };
    VmCylinderTexGen gen(nullptr, 8);
    for (const GenRow& row : rows)
        ExpectCoord(gen.Generate(row.part, row.i, row.j), row.u, row.v, row.w, Where(row));
}

TEST(CubeTexGen, CornersOfTheImage)
{
    VmCubeTexGen gen(nullptr);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int face = 0; face < 6; ++face)
        for (int c = 0; c < 4; ++c)
            ExpectCoord(gen.Generate(face, c), corners[c][0], corners[c][1], 1, "corner " + std::to_string(c));
}

struct BoxRow {
    float point[3];
    float u, v;
};

TEST(FaceSetTexGen, BoundingBoxMapping)
{
    // A box 4 wide (x), 2 high (y), 1 deep (z): s along x from the minimum,
    // t along y down from the top.
    ReadNode coords("Coordinate3 { point [ -2 -1 0, 2 -1 0, 2 1 1, -2 1 1, 9 9 9 ] }");
    ReadNode set("IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 7 ] }");
    ReadNode single("TextureCoordinate2 { point [ 0 0 ] }");
    auto* faces = set.as<QvIndexedFaceSet>();
    VmFaceSetTexGen gen(nullptr, single.as<QvTextureCoordinate2>(), faces->textureCoordIndex, faces->coordIndex,
                        coords.as<QvCoordinate3>());
    EXPECT_TRUE(gen.IsBoxMode());
    EXPECT_EQ(gen.GetSAxis(), 0);
    EXPECT_EQ(gen.GetTAxis(), 1);
    const BoxRow rows[] = {
        {{-2, 1, 0}, 0.0f, 0.0f}, {{-2, -1, 0}, 0.0f, 0.5f}, {{2, 1, 0}, 1.0f, 0.0f}, {{0, 0, 0.5f}, 0.5f, 0.25f},
    };
    for (const BoxRow& row : rows) {
        VmTexCoord c = gen.Generate(0, row.point);
        EXPECT_NEAR(c.u, row.u, 1e-6) << row.point[0] << " " << row.point[1];
        EXPECT_NEAR(c.v, row.v, 1e-6) << row.point[0] << " " << row.point[1];
    }
}

TEST(FaceSetTexGen, AxisTiesAndFlatBoxes)
{
    // A cube: x wins the tie for s, y (after x) for t.
    ReadNode cube("Coordinate3 { point [ 0 0 0, 1 1 1 ] }");
    ReadNode set("IndexedFaceSet { coordIndex [ 0, 1 ] }");
    auto* faces = set.as<QvIndexedFaceSet>();
    VmFaceSetTexGen tie(nullptr, nullptr, faces->textureCoordIndex, faces->coordIndex,
                        cube.as<QvCoordinate3>());
    EXPECT_EQ(tie.GetSAxis(), 0);
    EXPECT_EQ(tie.GetTAxis(), 1);
    // z longest, x and y tied: t is the axis after z, x.
    ReadNode deep("Coordinate3 { point [ 0 0 0, 1 1 5 ] }");
    VmFaceSetTexGen zs(nullptr, nullptr, faces->textureCoordIndex, faces->coordIndex,
                       deep.as<QvCoordinate3>());
    EXPECT_EQ(zs.GetSAxis(), 2);
    EXPECT_EQ(zs.GetTAxis(), 0);
    // All points equal: no division by zero.
    ReadNode flat("Coordinate3 { point [ 1 1 1, 1 1 1 ] }");
    VmFaceSetTexGen none(nullptr, nullptr, faces->textureCoordIndex, faces->coordIndex,
                         flat.as<QvCoordinate3>());
    const float p[3] = {1, 1, 1};
    VmTexCoord c = none.Generate(0, p);
    EXPECT_EQ(c.u, 0.0f);
    EXPECT_EQ(c.v, 0.0f);
}

TEST(FaceSetTexGen, TextureCoordinateMode)
{
    ReadNode coords("Coordinate3 { point [ 0 0 0, 4 0 0, 4 2 0 ] }");
    ReadNode tex("TextureCoordinate2 { point [ 0 0, 1 0, 1 1, .25 .75 ] }");
    const float p[3] = {4, 2, 0};
    {
        // The default textureCoordIndex (-1): indexed by position.
        ReadNode set("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }");
        auto* faces = set.as<QvIndexedFaceSet>();
        VmFaceSetTexGen gen(nullptr, tex.as<QvTextureCoordinate2>(), faces->textureCoordIndex, faces->coordIndex,
                            coords.as<QvCoordinate3>());
        EXPECT_FALSE(gen.IsBoxMode());
        ExpectCoord(gen.Generate(2, p), 1.0f, 0.0f, 1, "position 2");
        ExpectCoord(gen.Generate(3, p), 0.25f, 0.25f, 1, "position 3");
        // A position beyond the coordinates falls back to the box: (4, 2) is
        // the box's maximum x and top.
        ExpectCoord(gen.Generate(4, p), 1.0f, 0.0f, 1, "position 4");
    }
    {
        ReadNode set("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 3, 2, 1, -1 ] }");
        auto* faces = set.as<QvIndexedFaceSet>();
        VmFaceSetTexGen gen(nullptr, tex.as<QvTextureCoordinate2>(), faces->textureCoordIndex, faces->coordIndex,
                            coords.as<QvCoordinate3>());
        EXPECT_FALSE(gen.IsBoxMode());
        ExpectCoord(gen.Generate(0, p), 0.25f, 0.25f, 1, "index 3");
        ExpectCoord(gen.Generate(5, p), 1.0f, 0.0f, 1, "index at 5 mod 4");
    }
    {
        // An index past the coordinates before the first -1: bounding box.
        ReadNode set("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 0, 4, 1, -1 ] }");
        auto* faces = set.as<QvIndexedFaceSet>();
        VmFaceSetTexGen gen(nullptr, tex.as<QvTextureCoordinate2>(), faces->textureCoordIndex, faces->coordIndex,
                            coords.as<QvCoordinate3>());
        EXPECT_TRUE(gen.IsBoxMode());
    }
}

// The coordinates each mesh vertex ends with when every face's corners are
// given their generator's values in face order (a later face wins), as the
// shapes' builds set them: the corner's generator vertex comes from the mesh
// vertex it uses.
template <class Gen, class Order>
std::map<uint32_t, VmTexCoord> Apply(const VmMeshLists& lists, const Gen& gen, Order order)
{
    std::map<uint32_t, VmTexCoord> coords;
    size_t p = 0;
    for (size_t f = 0; lists.faceList[p]; ++f) {
        const uint32_t corners = lists.faceList[p];
        const VmMeshFaceInfo& info = lists.faces[f];
        for (uint32_t c = 0; c < corners; ++c) {
            const uint32_t vertex = lists.faceList[p + 1 + 2 * c];
            if (!info.back || info.part != 0)
                coords[vertex] = gen.Generate(info.part, info.number, order(info, int32_t(c), int32_t(vertex)));
        }
        p += 1 + 2 * corners;
    }
    return coords;
}

TEST(ConeTexGen, SeamColumnKeepsBothEnds)
{
    VmMeshLists lists;
    VmMakeConeLists(kSides, 1, 2, QvCone::SIDES, true, lists);
    VmConeTexGen gen(nullptr, kSides);
    auto coords = Apply(lists, gen, [](const VmMeshFaceInfo&, int32_t c, int32_t) { return c; });
    // The first side starts at u = 0 and the last ends at u = 1, each on its
    // own vertex.
    ExpectCoord(coords.at(2 * kSides), 0.0f, 1.0f, 1, "rim copy 0");
    ExpectCoord(coords.at(3 * kSides), 1.0f, 1.0f, 1, "seam copy");
    for (int i = 0; i < kSides; ++i) {
        ExpectCoord(coords.at(2 * kSides + i), float(i) / kSides, 1.0f, 1, "rim " + std::to_string(i));
        ExpectCoord(coords.at(kSides + i), (i + 0.5f) / kSides, 0.0f, 1, "apex " + std::to_string(i));
    }
}

TEST(CylinderTexGen, SeamColumnAndRimOrder)
{
    VmMeshLists lists;
    VmMakeCylinderLists(kSides, 1, 2, QvCylinder::ALL, true, lists);
    VmCylinderTexGen gen(nullptr, kSides);
    // The generator numbers a quad's vertices in rim order and the discs' by
    // rim point, as the cylinder's build asks it.
    auto order = [](const VmMeshFaceInfo& info, int32_t, int32_t vertex) {
        return info.part == 0 ? vertex - 2 * kSides - 2 * info.number : vertex / 2;
    };
    auto coords = Apply(lists, gen, order);
    for (int i = 0; i < kSides; ++i) {
        const std::string at = "division " + std::to_string(i);
        ExpectCoord(coords.at(2 * kSides + 2 * i), float(i) / kSides, 0.0f, 1, at + " top");
        ExpectCoord(coords.at(2 * kSides + 2 * i + 1), float(i) / kSides, 1.0f, 1, at + " bottom");
    }
    ExpectCoord(coords.at(4 * kSides), 1.0f, 0.0f, 1, "seam top");
    ExpectCoord(coords.at(4 * kSides + 1), 1.0f, 1.0f, 1, "seam bottom");
    // The discs: their vertices' coordinates follow x and z, the top with -z
    // up, the bottom with +z up; each disc's vertex at -x maps to the left.
    const int quarter = kSides / 4;  // rim point at angle pi/2, on the -x axis
    ExpectCoord(coords.at(0), 0.5f, 0.0f, 1, "top rim 0");
    ExpectCoord(coords.at(1), 0.5f, 1.0f, 1, "bottom rim 0");
    EXPECT_NEAR(coords.at(2 * quarter + 1).u, 0.0f, 2e-3) << "bottom at -x";
    EXPECT_NEAR(coords.at(2 * quarter).u, 0.0f, 2e-3) << "top at -x";
}

}  // namespace
