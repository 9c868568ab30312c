// Vertex, normal and face lists of the cone, cylinder and cube for every
// parts mask, with and without texture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/VmConeShape.h"
#include "scene/VmCubeShape.h"
#include "scene/VmCylinderShape.h"
#include "vrml/QvNodes.h"

namespace {

constexpr int kSides = 50;

// Faces of the list, by corner count: how many faces, and how many corners
// in all.
struct ListShape {
    size_t faces = 0;
    size_t corners = 0;
};

// The face list is a run of records: a corner count n, then n pairs of vertex and normal index. A
// count of 0 ends it. A triangle therefore takes 1 + 2 x 3 = 7 entries. Walk checks each index
// against its list while counting.
ListShape Walk(const VmMeshLists& lists)
{
    ListShape s;
    size_t p = 0;
    // at() throws when the end mark is missing, so a bad list fails the test instead of being read
    // past its end.
    while (lists.faceList.at(p)) {
        uint32_t n = lists.faceList[p];
        for (uint32_t c = 0; c < n; ++c) {
            EXPECT_LT(lists.faceList[p + 1 + 2 * c], lists.vertices.size());
            EXPECT_LT(lists.faceList[p + 2 + 2 * c], lists.normals.size());
        }
        p += 1 + 2 * n;
        ++s.faces;
        s.corners += n;
    }
    // p stops on the ending 0, which must be the last entry. With no faces the list is that single
    // 0.
    EXPECT_EQ(p + 1, lists.faceList.size());
    return s;
}

// The (vertex, normal) of corner c of face f.
std::pair<uint32_t, uint32_t> Corner(const VmMeshLists& lists, size_t f, uint32_t c)
{
    // Records differ in length, so face f is reached by stepping over those before it. Both f and
    // c must exist; neither is checked.
    size_t p = 0;
    for (size_t i = 0; i < f; ++i)
        p += 1 + 2 * lists.faceList[p];
    return {lists.faceList[p + 1 + 2 * c], lists.faceList[p + 2 + 2 * c]};
}

struct CountRow {
    const char* name;
    int32_t parts;
    bool textured;
    size_t vertices, normals, faces, corners;
};

std::string Describe(const CountRow& row)
{
    return std::string(row.name) + " parts " + std::to_string(row.parts) + (row.textured ? " textured" : "");
}

using MakeLists = void (*)(int32_t n, float r, float h, int32_t parts, bool textured, VmMeshLists& lists);

// Taking the array by reference lets N be deduced from the rows. The cone and cylinder builders
// share the MakeLists signature; the cube's has no side count or parts mask and is tested apart.
template <size_t N>
void ExpectCounts(const CountRow (&rows)[N], MakeLists make)
{
    for (const CountRow& row : rows) {
        VmMeshLists lists;
        make(kSides, 1.0f, 2.0f, row.parts, row.textured, lists);
        ListShape s = Walk(lists);
        EXPECT_EQ(lists.vertices.size(), row.vertices) << Describe(row);
        EXPECT_EQ(lists.normals.size(), row.normals) << Describe(row);
        EXPECT_EQ(s.faces, row.faces) << Describe(row);
        EXPECT_EQ(s.corners, row.corners) << Describe(row);
        EXPECT_EQ(lists.faces.size(), row.faces) << Describe(row);
    }
}

// Vertices depend on the image alone and are built even for mask 0, which leaves no faces. Under
// ALL the corners are 50 for the disc plus 50 x 3 for the sides, 200. The partial masks add a
// negated copy of the 101 normals and a reversed back for each drawn face, so SIDES has 2 x 150 =
// 300 corners.
TEST(ConeLists, CountsForEachPartsMask)
{
    const CountRow rows[] = {
        {"cone", QvCone::ALL, false, 100, 101, 51, 200},
        {"cone", QvCone::ALL, true, 151, 101, 51, 200},
        {"cone", QvCone::SIDES, false, 100, 202, 100, 300},
        {"cone", QvCone::SIDES, true, 151, 202, 100, 300},
        {"cone", QvCone::BOTTOM, false, 100, 202, 2, 100},
        {"cone", 0, false, 100, 202, 0, 0},
    };
    ExpectCounts(rows, VmMakeConeLists);
}

TEST(CylinderLists, CountsForEachPartsMask)
{
    const CountRow rows[] = {
        {"cylinder", QvCylinder::ALL, false, 100, 52, 52, 300},
        {"cylinder", QvCylinder::ALL, true, 202, 52, 52, 300},
        {"cylinder", QvCylinder::SIDES, false, 100, 104, 100, 400},
        {"cylinder", QvCylinder::TOP | QvCylinder::SIDES, false, 100, 104, 102, 500},
        {"cylinder", QvCylinder::TOP, false, 100, 104, 2, 100},
        {"cylinder", QvCylinder::BOTTOM, true, 202, 104, 2, 100},
        {"cylinder", QvCylinder::TOP | QvCylinder::BOTTOM, false, 100, 104, 4, 200},
    };
    ExpectCounts(rows, VmMakeCylinderLists);
}

TEST(CubeLists, CountsWithAndWithoutTexture)
{
    for (bool textured : {false, true}) {
        VmMeshLists lists;
        VmMakeCubeLists(2.0f, 2.0f, 2.0f, textured, lists);
        ListShape s = Walk(lists);
        EXPECT_EQ(lists.vertices.size(), textured ? 24u : 8u);
        EXPECT_EQ(lists.normals.size(), 6u);
        EXPECT_EQ(s.faces, 6u);
        EXPECT_EQ(s.corners, 24u);
    }
}

void ExpectVector(const RLVector& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-6) << what;
    EXPECT_NEAR(v.y, y, 1e-6) << what;
    EXPECT_NEAR(v.z, z, 1e-6) << what;
}

TEST(ConeLists, VertexAndNormalValues)
{
    VmMeshLists lists;
    const float r = 2.0f, h = 4.0f;
    VmMakeConeLists(kSides, r, h, QvCone::SIDES, true, lists);
    // 8 x atan(1) is a full turn, and point 0 lies at -z. The side rises by h while moving in by
    // r, so its outward normal is the radial direction plus r / h upward, divided by len: here y
    // is 0.5 / 1.118 = 0.447. Normals alternate: 2i belongs to rim point i, 2i + 1 to the apex of
    // side i, half a step further on.
    const double step = 8.0 * std::atan(1.0) / kSides;
    const double len = std::sqrt(1.0 + (r / h) * (r / h));
    for (int i = 0; i < kSides; ++i) {
        const std::string at = "i " + std::to_string(i);
        ExpectVector(lists.vertices[i], float(-r * std::sin(step * i)), -2.0f, float(-r * std::cos(step * i)), at);
        ExpectVector(lists.vertices[kSides + i], 0.0f, 2.0f, 0.0f, at);
        ExpectVector(lists.vertices[2 * kSides + i], lists.vertices[i].x, lists.vertices[i].y, lists.vertices[i].z,
                     at);
        ExpectVector(lists.normals[2 * i], float(-std::sin(step * i) / len), float(0.5 / len),
                     float(-std::cos(step * i) / len), at);
        ExpectVector(lists.normals[2 * i + 1], float(-std::sin(step * (i + 0.5)) / len), float(0.5 / len),
                     float(-std::cos(step * (i + 0.5)) / len), at);
        // The negated normals start after the bottom's normal at 100, so normal 2i has its
        // opposite at 101 + 2i.
        const RLVector& n = lists.normals[2 * i];
        ExpectVector(lists.normals[2 * kSides + 1 + 2 * i], -n.x, -n.y, -n.z, at);
    }
    // The seam column: a copy of rim point 0 closing the last side.
    ExpectVector(lists.vertices[3 * kSides], 0.0f, -2.0f, -r, "seam");
    ExpectVector(lists.normals[2 * kSides], 0.0f, -1.0f, 0.0f, "bottom");
    ExpectVector(lists.normals[4 * kSides + 1], 0.0f, 1.0f, 0.0f, "bottom back");
}

// With radius 1, r / h grows without bound as the height nears 0, and 0 itself can't be divided
// by. The heights listed here must get y exactly 0, while 0.0021 gives r / h of about 476 and a
// normal almost straight up.
TEST(ConeLists, LowConeHasLevelSideNormals)
{
    for (float h : {0.002f, 0.001f, 0.0f, -1.0f}) {
        VmMeshLists lists;
        VmMakeConeLists(kSides, 1.0f, h, QvCone::ALL, false, lists);
        for (int m = 0; m < 2 * kSides; ++m)
            EXPECT_EQ(lists.normals[m].y, 0.0f) << "height " << h << " normal " << m;
    }
    VmMeshLists lists;
    VmMakeConeLists(kSides, 1.0f, 0.0021f, QvCone::ALL, false, lists);
    EXPECT_GT(lists.normals[0].y, 0.99f);
}

TEST(ConeLists, FaceCorners)
{
    VmMeshLists lists;
    VmMakeConeLists(kSides, 1.0f, 2.0f, QvCone::ALL, false, lists);
    for (uint32_t k = 0; k < kSides; ++k)
        EXPECT_EQ(Corner(lists, 0, k), std::make_pair(k, 2u * kSides));
    // Side i joins rim i, apex i and rim i + 1. On side 49 both indices wrap to 0; without the
    // modulo the normal index would be 100, which is the bottom's normal.
    for (uint32_t i = 0; i < kSides; ++i) {
        EXPECT_EQ(Corner(lists, 1 + i, 0), std::make_pair(i, 2 * i));
        EXPECT_EQ(Corner(lists, 1 + i, 1), std::make_pair(kSides + i, 2 * i + 1));
        EXPECT_EQ(Corner(lists, 1 + i, 2), std::make_pair((i + 1) % kSides, (2 * i + 2) % (2 * kSides)));
        EXPECT_EQ(lists.faces[1 + i].part, 0);
        EXPECT_EQ(lists.faces[1 + i].number, int32_t(i));
    }
    EXPECT_EQ(lists.faces[0].part, 1);

    // Bottom only: the second disc runs the other way round with normal +y.
    VmMeshLists bottom;
    VmMakeConeLists(kSides, 1.0f, 2.0f, QvCone::BOTTOM, false, bottom);
    for (uint32_t k = 0; k < kSides; ++k)
        EXPECT_EQ(Corner(bottom, 1, k), std::make_pair((kSides - k) % kSides, 4u * kSides + 1));
    EXPECT_TRUE(bottom.faces[1].back);

    // Textured sides use their own rim; the last closes on the seam copy.
    VmMeshLists textured;
    VmMakeConeLists(kSides, 1.0f, 2.0f, QvCone::SIDES, true, textured);
    EXPECT_EQ(Corner(textured, 0, 0).first, 2u * kSides);
    EXPECT_EQ(Corner(textured, kSides - 1, 2).first, 3u * kSides);
    EXPECT_EQ(Corner(textured, kSides - 2, 2).first, 3u * kSides - 1);
    // Side backs: rim(i), rim(i + 1), apex with the negated normals.
    EXPECT_EQ(Corner(textured, kSides + 3, 0), std::make_pair(2u * kSides + 3, 2u * kSides + 7));
    EXPECT_EQ(Corner(textured, kSides + 3, 1), std::make_pair(2u * kSides + 4, 2u * kSides + 9));
    EXPECT_EQ(Corner(textured, kSides + 3, 2), std::make_pair(kSides + 3u, 2u * kSides + 8));
    // The last back closes on the seam vertex 150, but its normal wraps to 101, the opposite of
    // normal 0: the position is copied at the seam, the normal is not.
    EXPECT_EQ(Corner(textured, 2 * kSides - 1, 1), std::make_pair(3u * kSides, 2u * kSides + 1));
}

TEST(CylinderLists, VertexNormalAndFaceValues)
{
    VmMeshLists lists;
    const float r = 1.5f, h = 3.0f;
    VmMakeCylinderLists(kSides, r, h, QvCylinder::ALL, true, lists);
    const double step = 8.0 * std::atan(1.0) / kSides;
    for (int i = 0; i < kSides; ++i) {
        const std::string at = "i " + std::to_string(i);
        const float x = float(-r * std::sin(step * i)), z = float(-r * std::cos(step * i));
        ExpectVector(lists.vertices[2 * i], x, 1.5f, z, at);
        ExpectVector(lists.vertices[2 * i + 1], x, -1.5f, z, at);
        ExpectVector(lists.vertices[2 * kSides + 2 * i], x, 1.5f, z, at);
        ExpectVector(lists.normals[i], float(-std::sin(step * i)), 0.0f, float(-std::cos(step * i)), at);
    }
    ExpectVector(lists.vertices[4 * kSides], 0.0f, 1.5f, -r, "seam top");
    ExpectVector(lists.vertices[4 * kSides + 1], 0.0f, -1.5f, -r, "seam bottom");
    ExpectVector(lists.normals[kSides], 0.0f, 1.0f, 0.0f, "top");
    ExpectVector(lists.normals[kSides + 1], 0.0f, -1.0f, 0.0f, "bottom");

    // Top, bottom, then the quads.
    EXPECT_EQ(Corner(lists, 0, 0), std::make_pair(0u, uint32_t(kSides)));
    // The top runs backwards from point 0 to point 49, whose top vertex is 98; the bottom runs
    // forwards, to point 1's bottom vertex 3. Opposite directions make the two discs face opposite
    // ways.
    EXPECT_EQ(Corner(lists, 0, 1), std::make_pair(2u * kSides - 2, uint32_t(kSides)));
    EXPECT_EQ(Corner(lists, 1, 1), std::make_pair(3u, kSides + 1u));
    EXPECT_EQ(lists.faces[0].part, 1);
    EXPECT_EQ(lists.faces[1].part, 2);
    const uint32_t s = 2 * kSides;
    // Quad 4 is face 6, after the two discs. It goes top 4, top 5, bottom 5, bottom 4 through the
    // side copies from 100 on, and each upright edge shares one normal between its top and bottom.
    EXPECT_EQ(Corner(lists, 2 + 4, 0), std::make_pair(s + 8, 4u));
    EXPECT_EQ(Corner(lists, 2 + 4, 1), std::make_pair(s + 10, 5u));
    EXPECT_EQ(Corner(lists, 2 + 4, 2), std::make_pair(s + 11, 5u));
    EXPECT_EQ(Corner(lists, 2 + 4, 3), std::make_pair(s + 9, 4u));
    // The last quad closes on the seam column, with normal 0.
    EXPECT_EQ(Corner(lists, 2 + kSides - 1, 1), std::make_pair(4u * kSides, 0u));
    EXPECT_EQ(Corner(lists, 2 + kSides - 1, 2), std::make_pair(4u * kSides + 1, 0u));

    // Untextured, the last quad closes on rim point 0 itself; backs under a
    // partial mask.
    VmMeshLists partial;
    VmMakeCylinderLists(kSides, r, h, QvCylinder::TOP | QvCylinder::SIDES, false, partial);
    // Face 1 is the back of the top, running forwards: corner 3 is point 3, vertex 6. Its normal
    // 102 is the top's 50 plus the 52 normals of the front set.
    EXPECT_EQ(Corner(partial, 1, 3), std::make_pair(6u, 2u * kSides + 2));
    EXPECT_TRUE(partial.faces[1].back);
    EXPECT_EQ(Corner(partial, 2 + kSides - 1, 1), std::make_pair(0u, 0u));
    // Face 59 is the back of quad 7: the 2 disc faces and 50 front quads come first. It goes down
    // the edge at point 7 and up the one at point 8, the reverse of a front quad.
    EXPECT_EQ(Corner(partial, 2 + kSides + 7, 0), std::make_pair(14u, kSides + 9u));
    EXPECT_EQ(Corner(partial, 2 + kSides + 7, 1), std::make_pair(15u, kSides + 9u));
    EXPECT_EQ(Corner(partial, 2 + kSides + 7, 2), std::make_pair(17u, kSides + 10u));
    EXPECT_EQ(Corner(partial, 2 + kSides + 7, 3), std::make_pair(16u, kSides + 10u));
    ExpectVector(partial.normals[kSides + 2 + 7], -partial.normals[7].x, 0.0f, -partial.normals[7].z, "back");
    // Bottom back, under BOTTOM alone.
    VmMeshLists bottom;
    VmMakeCylinderLists(kSides, r, h, QvCylinder::BOTTOM, false, bottom);
    EXPECT_EQ(Corner(bottom, 1, 1), std::make_pair(2u * kSides - 1, 2u * kSides + 3));
}

TEST(CubeLists, CornersNormalsAndFaces)
{
    VmMeshLists lists;
    VmMakeCubeLists(2.0f, 4.0f, 6.0f, true, lists);
    const float corners[8][3] = {{-1, 2, 3}, {1, 2, 3}, {1, 2, -3}, {-1, 2, -3},
                                 {-1, -2, 3}, {1, -2, 3}, {1, -2, -3}, {-1, -2, -3}};
    for (int v = 0; v < 24; ++v)
        ExpectVector(lists.vertices[v], corners[v % 8][0], corners[v % 8][1], corners[v % 8][2],
                     "vertex " + std::to_string(v));
    const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const uint32_t faces[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {3, 0, 4, 7}, {1, 2, 6, 5}, {3, 2, 1, 0}, {4, 5, 6, 7}};
    for (uint32_t j = 0; j < 6; ++j) {
        ExpectVector(lists.normals[j], normals[j][0], normals[j][1], normals[j][2], "normal " + std::to_string(j));
        // j / 2 picks the copy of the 8 corners: faces 0 and 1 use the first, 2 and 3 the second,
        // 4 and 5 the third. Two opposite faces share no corner, so one copy serves both, and the
        // three faces that meet at a corner each get their own vertex. Face 2 starts at 3 + 8 =
        // 11.
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(Corner(lists, j, c), std::make_pair(faces[j][c] + 8 * (j / 2), j)) << "face " << j;
    }
    VmMeshLists plain;
    VmMakeCubeLists(2.0f, 4.0f, 6.0f, false, plain);
    EXPECT_EQ(Corner(plain, 5, 2), std::make_pair(6u, 5u));
}

}  // namespace
