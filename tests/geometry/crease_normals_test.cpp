/*
 * Checks VmGenerateCreaseNormals on small hand-built meshes whose normals can be worked out on
 * paper. A mesh is a flat list of coordinates plus an index list in which -1 ends a face; the
 * other indices are its corners, and normals and sharing codes come back per corner in that order.
 * Seven tests go through Generate, which asks for separate lists. The tests of bad input, of the
 * single corner list and of omitted codes call the function directly, because they vary the
 * arguments that Generate fixes.
 */
#include "scene/VmCreaseNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kTolerance = 1e-5f;
// Turns degrees into radians, the unit of the crease argument.
constexpr float kDegree = 3.14159265f / 180.0f;

struct Vec {
    float x, y, z;
};

struct Mesh {
    std::vector<float> points;
    std::vector<int32_t> indices;
};

struct Result {
    int ok = 0;
    int32_t corners = -1;
    std::vector<float> normals;
    std::vector<int32_t> sharing;
};

Result Generate(const Mesh& mesh, float crease)
{
    Result r;
    // The counts are points and indices, not floats: the cube's 24 floats give 8 points, and its
    // index count of 30 includes the six -1 entries.
    r.ok = VmGenerateCreaseNormals(static_cast<int32_t>(mesh.points.size() / 3), mesh.points.data(),
                                   static_cast<int32_t>(mesh.indices.size()), mesh.indices.data(),
                                   crease, r.corners, r.normals, &r.sharing);
    return r;
}

Vec CornerNormal(const Result& r, int c)
{
    // c must be below r.corners, since operator[] does not check it. Normals are packed three
    // floats to a corner, so corner 5 starts at element 15.
    return {r.normals[3 * c], r.normals[3 * c + 1], r.normals[3 * c + 2]};
}

void ExpectNormal(const Result& r, int c, const Vec& expected, const std::string& what)
{
    Vec n = CornerNormal(r, c);
    EXPECT_NEAR(n.x, expected.x, kTolerance) << what << ", corner " << c;
    EXPECT_NEAR(n.y, expected.y, kTolerance) << what << ", corner " << c;
    EXPECT_NEAR(n.z, expected.z, kTolerance) << what << ", corner " << c;
}

// Unit cube centred on the origin, six faces counter-clockwise seen from
// outside, so that the face normals point outwards.
Mesh Cube()
{
    Mesh m;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so point 5 (binary 101) is (1, -1, 1).
    // The face lists below rely on this numbering.
    for (int i = 0; i < 8; ++i) {
        m.points.push_back((i & 1) ? 1.0f : -1.0f);
        m.points.push_back((i & 2) ? 1.0f : -1.0f);
        m.points.push_back((i & 4) ? 1.0f : -1.0f);
    }
    // The face order must match faceNormals in the cube test, and the winding sets the sign: 0, 2,
    // 3 steps along +y and then +x, whose cross product points to -z.
    m.indices = {0, 2, 3, 1, -1,  // -z
                 4, 5, 7, 6, -1,  // +z
                 0, 1, 5, 4, -1,  // -y
                 2, 6, 7, 3, -1,  // +y
                 0, 4, 6, 2, -1,  // -x
                 1, 3, 7, 5, -1}; // +x
    return m;
}

// Two unit squares sharing the edge x = 0 on the y axis: one flat in z = 0
// over x in -1..0, the other bent up by the given angle.
Mesh Bend(float angle)
{
    Mesh m;
    const float c = std::cos(angle), s = std::sin(angle);
    // Points 1 and 2 lie on the shared edge, 4 and 5 on the bent side. Both faces run the same way
    // round, so the angle between their normals equals the bend.
    m.points = {-1, 0, 0, 0, 0, 0, 0, 1, 0, -1, 1, 0, c, 0, s, c, 1, s};
    m.indices = {0, 1, 2, 3, -1, 1, 4, 5, 2, -1};
    return m;
}

TEST(CreaseNormals, CubeCornersKeepTheirFaceNormals)
{
    // Neighbouring cube faces meet at 90 degrees, about 1.571 radians. That is over the crease of
    // 0.5, so nothing may be blended although three faces meet at each point.
    const Result r = Generate(Cube(), 0.5f);
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.corners, 24);
    const Vec faceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int c = 0; c < 24; ++c) {
        // Four corners per face make c / 4 the face: corner 9 belongs to face 2, the -y one.
        ExpectNormal(r, c, faceNormals[c / 4], "cube");
        EXPECT_EQ(r.sharing[c], kVmNormalPerFace) << "corner " << c;
    }
}

TEST(CreaseNormals, FlatQuadSplitInTwoSharesTheDiagonal)
{
    Mesh m;
    m.points = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Both triangles face +z, so blending leaves the normals unchanged; only the sharing codes can
    // show that the faces were joined along the diagonal.
    m.indices = {0, 1, 2, -1, 0, 2, 3, -1};
    const Result r = Generate(m, 0.5f);
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.corners, 6);
    // Corners at points 0 and 2 take both faces; points 1 and 3 have one.
    const int32_t expected[6] = {2, 1, 2, 2, 2, 1};
    for (int c = 0; c < 6; ++c) {
        ExpectNormal(r, c, {0, 0, 1}, "flat quad");
        EXPECT_EQ(r.sharing[c], expected[c]) << "corner " << c;
    }
}

TEST(CreaseNormals, BendsBelowTheCreaseAngleAreSmoothed)
{
    // The 28 and 29 degree rows bracket the limit: 0.489 radians is under 0.5 and 0.506 is over
    // it.
    const struct {
        const char* name;
        float bend;
        float crease;
        bool smooth;
    } cases[] = {
        {"20 degrees under 0.5", 20 * kDegree, 0.5f, true},
        {"28 degrees under 0.5", 28 * kDegree, 0.5f, true},
        {"29 degrees under 0.5", 29 * kDegree, 0.5f, false},
        {"40 degrees under 0.5", 40 * kDegree, 0.5f, false},
        {"170 degrees under 3.1416", 170 * kDegree, 3.1416f, true},
        {"any bend under crease 0", 1 * kDegree, 0.0f, false},
    };
    for (const auto& c : cases) {
        const Result r = Generate(Bend(c.bend), c.crease);
        ASSERT_EQ(r.ok, 1) << c.name;
        ASSERT_EQ(r.corners, 8) << c.name;
        const Vec flat{0, 0, 1};
        // The bent face's edge (cos, 0, sin) crossed with the y axis gives (-sin, 0, cos). Two
        // unit normals add up to the direction halfway between them, hence the half angle in mid:
        // a bend of 20 degrees puts it 10 degrees from either face.
        const Vec bent{-std::sin(c.bend), 0, std::cos(c.bend)};
        const Vec mid{-std::sin(c.bend / 2), 0, std::cos(c.bend / 2)};
        // Corners 1, 2 (first face) and 4, 7 (second face) sit on the shared edge.
        const bool shared[8] = {false, true, true, false, true, false, false, true};
        for (int k = 0; k < 8; ++k) {
            // Corners 0 to 3 belong to the flat face, 4 to 7 to the bent one. Away from the shared
            // edge a point has a single face, so its normal stays the same whatever the crease.
            const Vec own = k < 4 ? flat : bent;
            if (shared[k] && c.smooth) {
                ExpectNormal(r, k, mid, c.name);
                EXPECT_EQ(r.sharing[k], kVmNormalPerPoint) << c.name << ", corner " << k;
            } else {
                ExpectNormal(r, k, own, c.name);
                EXPECT_EQ(r.sharing[k], kVmNormalPerFace) << c.name << ", corner " << k;
            }
        }
    }
}

TEST(CreaseNormals, OppositeFacesStaySharpEvenAtPi)
{
    Mesh m;
    m.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The same points listed both ways round give opposite normals. Blending them would cancel to
    // the zero vector, so they must stay apart even though 3.1416 is slightly more than pi.
    m.indices = {0, 1, 2, -1, 0, 2, 1, -1};
    const Result r = Generate(m, 3.1416f);
    ASSERT_EQ(r.ok, 1);
    for (int c = 0; c < 3; ++c)
        ExpectNormal(r, c, {0, 0, 1}, "front");
    for (int c = 3; c < 6; ++c)
        ExpectNormal(r, c, {0, 0, -1}, "back");
}

TEST(CreaseNormals, FacesAreRunsBetweenSeparators)
{
    // Two triangles without a common point, both facing +z, so that only the splitting into faces
    // varies between the cases.
    const std::vector<float> six = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 5, 1, 0};
    const struct {
        const char* name;
        std::vector<int32_t> indices;
        int32_t corners;
    } cases[] = {
        {"one face without a closing -1", {0, 1, 2}, 3},
        {"second face without a closing -1", {0, 1, 2, -1, 3, 4, 5}, 6},
        {"both closed", {0, 1, 2, -1, 3, 4, 5, -1}, 6},
        {"empty runs are no faces", {-1, 0, 1, 2, -1, -1, 3, 4, 5, -1}, 6},
    };
    for (const auto& c : cases) {
        const Result r = Generate({six, c.indices}, 0.5f);
        ASSERT_EQ(r.ok, 1) << c.name;
        EXPECT_EQ(r.corners, c.corners) << c.name;
        ASSERT_EQ(r.normals.size(), 3u * c.corners) << c.name;
        ASSERT_EQ(r.sharing.size(), static_cast<size_t>(c.corners)) << c.name;
        for (int k = 0; k < c.corners; ++k)
            ExpectNormal(r, k, {0, 0, 1}, c.name);
    }
}

TEST(CreaseNormals, DegenerateFacesTakeEveryFaceAtTheirPoint)
{
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 7, 7};
    // Joining is one-sided: the degenerate face takes the triangle's normal, but the triangle's
    // own corners keep code 1 at the points they have in common. In the last row one face lists
    // point 3 three times; its corners expect code 2, yet with only zero normals to add they stay
    // zero.
    const struct {
        const char* name;
        std::vector<int32_t> indices;
        std::vector<Vec> normals;
        std::vector<int32_t> sharing;
    } cases[] = {
        // Face 1 has two points: zero normal; its corners take every face
        // at points 0 and 1, which is the triangle and itself.
        {"two-point face", {0, 1, 2, -1, 0, 1, -1},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
         {1, 1, 1, 2, 2}},
        {"two-point face alone at a point", {0, 1, 2, -1, 3, 0, -1},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}},
         {1, 1, 1, 1, 2}},
        {"all points in one spot", {0, 1, 2, -1, 3, 3, 3, -1},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {1, 1, 1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        const Result r = Generate({points, c.indices}, 0.5f);
        ASSERT_EQ(r.ok, 1) << c.name;
        ASSERT_EQ(r.corners, static_cast<int32_t>(c.normals.size())) << c.name;
        for (size_t k = 0; k < c.normals.size(); ++k) {
            ExpectNormal(r, static_cast<int>(k), c.normals[k], c.name);
            EXPECT_EQ(r.sharing[k], c.sharing[k]) << c.name << ", corner " << k;
        }
    }
}

TEST(CreaseNormals, RefusesMissingOrBadInput)
{
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32_t good[3] = {0, 1, 2};
    // Three points allow indices 0 to 2, so 3 is the first one out of range.
    const int32_t tooLarge[4] = {0, 1, 3, -1};
    const int32_t negative[4] = {0, -2, 1, 2};
    const struct {
        const char* name;
        int32_t pointCount;
        const float* points;
        int32_t indexCount;
        const int32_t* indices;
    } cases[] = {
        {"no points", 0, points, 3, good},
        {"points missing", 3, nullptr, 3, good},
        {"no indices", 3, points, 0, good},
        {"indices missing", 3, points, 3, nullptr},
        {"index past the points", 3, points, 4, tooLarge},
        {"negative index other than -1", 3, points, 4, negative},
    };
    for (const auto& c : cases) {
        // The outputs start out filled, so the checks below prove that a refused call clears them
        // and does not merely leave them alone.
        int32_t corners = 99;
        std::vector<float> normals(3, 1.0f);
        std::vector<int32_t> sharing(1, 1);
        EXPECT_EQ(VmGenerateCreaseNormals(c.pointCount, c.points, c.indexCount, c.indices, 0.5f,
                                          corners, normals, &sharing),
                  0)
            << c.name;
        EXPECT_EQ(corners, 0) << c.name;
        EXPECT_TRUE(normals.empty()) << c.name;
        EXPECT_TRUE(sharing.empty()) << c.name;
    }
}

TEST(CreaseNormals, OneListOfCornersHoldsTheSameAsTwoLists)
{
    const Mesh bad{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3, -1}};
    // The creases below take the bends through both outcomes: 20 degrees (0.349) is smooth from
    // 0.5 on, 80 degrees (1.396) only at 1.5, and the cube stays sharp throughout. The bad mesh
    // must be refused by both forms.
    const Mesh meshes[] = {Cube(), Bend(20 * kDegree), Bend(80 * kDegree), bad};
    for (float crease : {0.0f, 0.5f, 1.5f}) {
        for (const Mesh& mesh : meshes) {
            const Result split = Generate(mesh, crease);
            std::vector<VmCreaseCorner> corners(2);
            EXPECT_EQ(VmGenerateCreaseNormals(static_cast<int32_t>(mesh.points.size() / 3), mesh.points.data(),
                                              static_cast<int32_t>(mesh.indices.size()), mesh.indices.data(),
                                              crease, corners),
                      split.ok);
            ASSERT_EQ(corners.size(), split.ok ? size_t(split.corners) : 0u);
            for (size_t c = 0; c < corners.size(); ++c) {
                // Compared exactly: both forms must give the very same floats, not just close
                // ones.
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(corners[c].normal[k], split.normals[3 * c + k]) << "corner " << c;
                EXPECT_EQ(corners[c].sharing, split.sharing[c]) << "corner " << c;
            }
        }
    }
}

TEST(CreaseNormals, SharingCodesOnlyWhenAskedFor)
{
    const Mesh cube = Cube();
    int32_t corners = 0;
    std::vector<float> normals;
    // A null last argument leaves the sharing codes out; the normals must still be complete, 24
    // corners times 3 floats.
    ASSERT_EQ(VmGenerateCreaseNormals(8, cube.points.data(), static_cast<int32_t>(cube.indices.size()),
                                      cube.indices.data(), 0.5f, corners, normals, nullptr),
              1);
    EXPECT_EQ(corners, 24);
    EXPECT_EQ(normals.size(), 72u);
}

} // namespace
