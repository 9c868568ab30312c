// Line-set segments, sphere tessellations and levels, and text bitmap sizes.
#include "scene/VmAsciiTextLayout.h"
#include "scene/VmLineSetSegments.h"
#include "scene/VmSphereDetail.h"
#include "scene/VmSphereStripEmitter.h"
#include "scene/VmSphereTessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Five x, y, z triples: point i lies at (i, 0, 0), so with a point count of 5 the indices 0 to 4
// are the valid ones.
const float kFivePoints[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};

std::string Text(const std::vector<int32_t>& v)
{
    std::string s;
    for (int32_t x : v)
        s += std::to_string(x) + " ";
    return s;
}

// Collects the strips of a tessellation as the face emitter sees them.
class StripCounter : public VmSphereStripEmitter {
public:
    // Clearing here keeps the strips apart: EndStrip stores a copy of whatever Index has added
    // since.
    void BeginStrip(int32_t) override { current.clear(); }
    void Index(int32_t v) override { current.push_back(v); }
    void EndStrip(int32_t) override { strips.push_back(current); }
    std::vector<int32_t> current;
    std::vector<std::vector<int32_t>> strips;
};

}  // namespace

TEST(LineSetSegments, PolylinesAndBrokenIndices)
{
    // A segment's first and second number the vertices that Make creates, not the points. Polyline
    // counts the -1 separators passed, and position is where the segment's first index stands in
    // coordIndex. In the row with the 9, points 2 and 3 become vertices 2 and 3, and the second
    // segment is 2, 3, 0, 3: still polyline 0, because no -1 came, at position 3.
    struct Row {
        std::vector<int32_t> index;
        bool drawn;
        size_t vertices;
        std::vector<int32_t> segments;  // first, second, polyline, position per segment
    } rows[] = {
        {{0, 1, 2, -1, 3, 4}, true, 5, {0, 1, 0, 0, 1, 2, 0, 1, 3, 4, 1, 4}},
        {{0}, false, 1, {}},
        {{-1, 0, 1}, false, 2, {1 - 1, 1, 1, 1}},
        {{0, 1, -1, 2}, true, 3, {0, 1, 0, 0}},  // a polyline of one point makes no segment
        {{0, 1, 9, 2, 3}, true, 4, {0, 1, 0, 0, 2, 3, 0, 3}},  // 9 names no point: the polyline breaks
        {{0, -7, 1, 2}, false, 3, {1, 2, 0, 2}},
        {{3, 3, 3}, true, 3, {0, 1, 0, 0, 1, 2, 0, 1}},  // repeated points get vertices of their own
    };
    for (const Row& r : rows) {
        const int32_t n = int32_t(r.index.size());
        // In these rows CanDraw is true just where the first two indices both name points. Make is
        // checked apart from it and still finds a segment in { -1, 0, 1 }, which CanDraw refuses.
        EXPECT_EQ(VmLineSetSegments::CanDraw(r.index.data(), n, 5), r.drawn) << Text(r.index);
        VmLineSetSegments s = VmLineSetSegments::Make(r.index.data(), n, kFivePoints, 5);
        EXPECT_EQ(s.vertices.size(), r.vertices) << Text(r.index);
        std::vector<int32_t> got;
        // Flattened to four numbers per segment, so one comparison covers the count, the order and
        // the contents.
        for (const VmLineSegment& g : s.segments)
            got.insert(got.end(), {g.first, g.second, g.polyline, g.position});
        EXPECT_EQ(got, r.segments) << Text(r.index);
    }
}

TEST(SphereTessellation, CountsByLevel)
{
    // Level L gives an octant patch of (L + 1)(L + 2) / 2 vertices, and the whole sphere 8L strips
    // and 8L * L triangles. A strip has two more indices than triangles, so level 4 has 32 strips,
    // 128 triangles and 128 + 2 * 32 = 192 indices.
    struct Row {
        int32_t level, patchVertices, strips, indices, triangles, meshVertices;
    } rows[] = {
        {1, 3, 8, 24, 8, 24},
        {2, 6, 16, 64, 32, 64},
        {4, 15, 32, 192, 128, 192},
        {8, 45, 64, 640, 512, 640},
    };
    for (const Row& r : rows) {
        VmSphereTessellation t(r.level);
        EXPECT_EQ(t.GetPatchCount(), r.patchVertices) << r.level;
        StripCounter c;
        // The emitter reads the octant of t through this pointer, so it has to be set before Size
        // and Emit, and t has to outlive both.
        c.SetTessellation(&t.GetOctant());
        EXPECT_EQ(c.Size(), r.indices) << r.level;
        c.Emit();
        EXPECT_EQ(int32_t(c.strips.size()), r.strips) << r.level;
        int32_t indices = 0, triangles = 0;
        for (const auto& s : c.strips) {
            indices += int32_t(s.size());
            // A strip of n indices makes n - 2 triangles, so the shortest useful one, of three,
            // makes one.
            triangles += int32_t(s.size()) - 2;
            for (int32_t v : s)
                ASSERT_LT(v, t.GetVertexCount());
        }
        EXPECT_EQ(indices, r.indices) << r.level;  // one mesh vertex per strip index
        EXPECT_EQ(triangles, r.triangles) << r.level;
        EXPECT_EQ(indices, r.meshVertices) << r.level;
    }
}

TEST(SphereTessellation, VerticesAndTextureCoordinates)
{
    VmSphereTessellation t(4);
    // The patch size is also the stride from one octant to the next: with 15 vertices at level 4,
    // octant 5 begins at vertex 75.
    const int32_t n = t.GetPatchCount();
    // Octant 0: the pole, then the equator from +z (column 0) to +x.
    const float* pole = t.Vertex(0);
    EXPECT_FLOAT_EQ(pole[1], 1.0f);
    const float* z = t.Vertex(VmSphereOctant::IndexOf(4, 0));
    EXPECT_FLOAT_EQ(z[2], 1.0f);
    const float* x = t.Vertex(VmSphereOctant::IndexOf(4, 4));
    EXPECT_FLOAT_EQ(x[0], 1.0f);
    // Along the equator u runs from 0 at +z through 0.25 at +x up to 1 in octant 2, so the start
    // and the end of the texture need vertices of their own. The poles have t 0 in octant 0 and t
    // 1 in octant 3, with 0.5 on the equator.
    struct Row {
        int32_t octant, row, column;
        float u, t;
    } rows[] = {
        {0, 4, 0, 0.0f, 0.5f},  {0, 4, 4, 0.25f, 0.5f}, {5, 4, 0, 0.5f, 0.5f}, {6, 4, 0, 0.5f, 0.5f},
        {1, 4, 4, 0.75f, 0.5f}, {2, 4, 0, 1.0f, 0.5f},  {0, 0, 0, 0.0f, 0.0f}, {3, 0, 0, 0.0f, 1.0f},
    };
    for (const Row& r : rows) {
        const float* tc = t.TexCoord(r.octant * n + VmSphereOctant::IndexOf(r.row, r.column));
        EXPECT_NEAR(tc[0], r.u, 1e-6) << r.octant << " " << r.row << " " << r.column;
        EXPECT_NEAR(tc[1], r.t, 1e-6) << r.octant << " " << r.row << " " << r.column;
    }
    // Every vertex is on the unit sphere.
    for (int32_t i = 0; i < t.GetVertexCount(); ++i) {
        const float* v = t.Vertex(i);
        ASSERT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0, 1e-6);
    }
}

TEST(SphereDetail, LevelBySizeOnScreen)
{
    // The level stays within 1 and 8, whatever the size, and grows more slowly than the pixels:
    // four times the size, from 50 to 200, takes it from 3 to 6.
    struct Row {
        int32_t pixels, level;
    } rows[] = {{100, 4}, {640, 8}, {1, 1}, {0, 1}, {10, 1}, {20, 2}, {50, 3}, {200, 6}, {100000, 8}};
    for (const Row& r : rows)
        EXPECT_EQ(VmSphereDetail::LevelForSize(r.pixels), r.level) << r.pixels;
}

TEST(SphereDetail, RemeshAndSwapDecisions)
{
    // A step of one level keeps the mesh, so a size wavering between two levels causes no
    // rebuilding. The exception is 1 to 2, where the coarsest mesh is replaced at once.
    struct Remesh {
        int32_t current, wanted;
        bool remesh;
    } remesh[] = {{3, 4, false}, {3, 5, true}, {1, 2, true}, {2, 1, false}, {5, 3, true}, {1, 1, false}};
    // The rows read current, then wanted, but NeedsMesh takes wanted first; the same goes for
    // ShouldSwap below.
    for (const Remesh& r : remesh)
        EXPECT_EQ(VmSphereDetail::NeedsMesh(r.wanted, r.current), r.remesh) << r.current << " -> " << r.wanted;
    // The swap happens where wanted is strictly nearer to pending than to current. With 3 and 5, a
    // wanted 4 is one away from both, and the tie keeps the current mesh.
    struct Swap {
        int32_t current, pending, wanted;
        bool swap;
    } swaps[] = {{3, 5, 5, true}, {3, 5, 6, true}, {3, 5, 4, false}, {3, 5, 2, false}, {3, 0, 7, false}};
    for (const Swap& s : swaps)
        EXPECT_EQ(VmSphereDetail::ShouldSwap(s.wanted, s.current, s.pending), s.swap)
            << s.current << " / " << s.pending << " wanted " << s.wanted;
}

TEST(AsciiTextLayout, ScaleByQuality)
{
    // The pixel height is size times scale. Size 3000 at scale 2 would need 6000 pixels, so the
    // scale drops to 4096 / 3000 and the height is 4096.
    struct Row {
        float size;
        int32_t quality;
        bool drawn;
        float scale, pixelHeight;
    } rows[] = {
        {10, 0, true, 2, 20}, {10, 2, true, 8, 80}, {10, 1, true, 4, 40}, {30, 0, true, 1, 30},
        {10, 7, true, 8, 80},  // quality clamped to 2
        {0, 0, false, 1, 0},   {-3, 1, false, 2, -6}, {1e-9f, 0, false, 1, 1e-9f},
        // Never more pixels per line than the largest bitmap is high.
        {2048, 1, true, 2, 4096}, {3000, 1, true, 4096.0f / 3000, 4096}, {3e9f, 2, true, 4096.0f / 3e9f, 4096},
        {1e30f, 0, true, 4096.0f / 1e30f, 4096}, {-1e30f, 1, false, 0, 0},
        {std::numeric_limits<float>::infinity(), 1, false, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1, false, 0, 0},
    };
    for (const Row& r : rows) {
        VmAsciiTextLayout l;
        l.size = r.size;
        l.quality = r.quality;
        EXPECT_EQ(l.ComputeScale(), r.drawn) << r.size << " q" << r.quality;
        // Rows that are not drawn are checked for the refusal alone; their scale and height
        // columns are not compared.
        if (r.drawn) {
            EXPECT_FLOAT_EQ(l.scale, r.scale) << r.size << " q" << r.quality;
            EXPECT_FLOAT_EQ(l.pixelHeight, r.pixelHeight) << r.size << " q" << r.quality;
        }
    }
}

TEST(AsciiTextLayout, BitmapSizes)
{
    // The widest string decides the width, rounded up to a power of two: 100, 60 and 30 give 128.
    // A width of 0 in a row means that ComputeBitmap must refuse.
    struct Row {
        std::vector<float> widths;  // node units, scale 1
        int32_t strings, justification;
        float size;
        int32_t width, height, minX, maxX;
    } rows[] = {
        {{150}, 1, 0, 20, 256, 32, 0, 150},
        {{150}, 1, 1, 20, 256, 32, -75, 74},  // x0 = -(w + 1) / 2, each end truncated
        {{150}, 1, 2, 20, 256, 32, -150, 0},
        {{100, 60, 30}, 3, 0, 20, 128, 64, 0, 100},
        {{10000}, 1, 0, 20, 4096, 32, 0, 10000},  // wider than the engine takes: squeezed
        {{0}, 1, 0, 20, 0, 0, 0, 0},              // nothing to draw
        {{2.5e8f}, 1, 0, 20, 4096, 32, 0, 250000000},  // far, but drawn
        {{3e8f}, 1, 0, 20, 0, 0, 0, 0},                // wider than 2^28 pixels: not drawn
        {{1e30f}, 1, 1, 20, 0, 0, 0, 0},
        {{std::numeric_limits<float>::infinity()}, 1, 2, 20, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        VmAsciiTextLayout l;
        l.size = r.size;
        l.strings = r.strings;
        l.justification = r.justification;
        // Set by hand instead of through ComputeScale, so the widths in the rows count as pixels
        // too.
        l.scale = 1.0f;
        bool drawn = l.ComputeBitmap(r.widths);
        EXPECT_EQ(drawn, r.width > 0) << r.widths[0];
        // A refused layout has no extent to compare, and its row would make the division below 0 /
        // 0.
        if (!drawn)
            continue;
        EXPECT_EQ(l.bitmapWidth, r.width) << r.widths[0];
        EXPECT_EQ(l.bitmapHeight, r.height) << r.widths[0];
        EXPECT_EQ(l.minX, r.minX) << r.widths[0];
        EXPECT_EQ(l.maxX, r.maxX) << r.widths[0];
        // kx stretches the text's extent over the whole bitmap: 256 / 150 enlarges, 4096 / 10000
        // squeezes. For the centred row the truncated ends leave 74 + 75 = 149 units to divide by.
        EXPECT_FLOAT_EQ(l.kx, float(r.width) / float(r.maxX - r.minX));
    }
}
