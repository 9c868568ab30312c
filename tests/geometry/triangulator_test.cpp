#include "scene/VmEdgeSweep.h"
#include "scene/VmRandom.h"
#include "scene/VmTriangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct P2 {
    double x, y;
};

using Tri = std::array<int, 3>;

double SignedArea(const std::vector<P2>& poly)
{
    double a = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P2& p = poly[i];
        const P2& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2.0;
}

double TriangleArea(const P2& a, const P2& b, const P2& c)
{
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

bool Inside(const P2& p, const std::vector<P2>& poly)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2& a = poly[i];
        const P2& b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

double Orient(const P2& a, const P2& b, const P2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool ProperlyCross(const P2& a, const P2& b, const P2& c, const P2& d)
{
    const double eps = 1e-12;
    double d1 = Orient(a, b, c), d2 = Orient(a, b, d);
    double d3 = Orient(c, d, a), d4 = Orient(c, d, b);
    return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) &&
           ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

std::vector<P2> Points2D(const std::vector<float>& xyz)
{
    std::vector<P2> out;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        out.push_back({xyz[i], xyz[i + 1]});
    return out;
}

std::vector<float> Flat(const std::vector<P2>& poly)
{
    std::vector<float> out;
    for (const P2& p : poly) {
        out.push_back(static_cast<float>(p.x));
        out.push_back(static_cast<float>(p.y));
        out.push_back(0.0f);
    }
    return out;
}

std::vector<int32_t> Iota(size_t n)
{
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int32_t>(i);
    return v;
}

std::vector<Tri> Triangles(const VmTriangulator& t)
{
    std::vector<Tri> out;
    for (int m = 0; m < t.GetTriangleCount(); ++m) {
        Tri tri;
        EXPECT_EQ(t.GetTriangle(m, tri.data()), 1);
        out.push_back(tri);
    }
    return out;
}

// Rotates each triple to start at its smallest corner, then sorts the set:
// equal sets of equally oriented triangles compare equal.
std::vector<Tri> Canonical(std::vector<Tri> tris)
{
    for (Tri& t : tris)
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    std::sort(tris.begin(), tris.end());
    return tris;
}

std::string Describe(const std::vector<Tri>& tris)
{
    std::string s;
    for (const Tri& t : tris)
        s += "(" + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + ") ";
    return s;
}

// A triangulation of a simple polygon: n - 2 triangles of the polygon's own
// sense, inside it, not crossing its edges, covering exactly its area.
void ExpectValidTriangulation(const std::vector<P2>& poly, const std::vector<Tri>& tris,
                              const std::string& name)
{
    const size_t n = poly.size();
    ASSERT_EQ(tris.size(), n - 2) << name;
    const double area = SignedArea(poly);
    const double sense = area > 0 ? 1.0 : -1.0;
    double sum = 0.0;
    for (const Tri& t : tris) {
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(t[k] >= 0 && t[k] < static_cast<int>(n)) << name << ": " << Describe(tris);
        const P2 &a = poly[t[0]], &b = poly[t[1]], &c = poly[t[2]];
        const double ta = TriangleArea(a, b, c);
        EXPECT_GE(ta * sense, -1e-9) << name << ": triangle against the polygon's sense "
                                     << Describe({t});
        sum += std::fabs(ta);
        if (std::fabs(ta) > 1e-9) {
            const P2 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
            EXPECT_TRUE(Inside(centroid, poly)) << name << ": triangle outside " << Describe({t});
        }
        for (int k = 0; k < 3; ++k) {
            const P2& p = poly[t[k]];
            const P2& q = poly[t[(k + 1) % 3]];
            for (size_t e = 0; e < n; ++e) {
                EXPECT_FALSE(ProperlyCross(p, q, poly[e], poly[(e + 1) % n]))
                    << name << ": triangle " << Describe({t}) << " crosses edge " << e;
            }
        }
    }
    EXPECT_NEAR(sum, std::fabs(area), 1e-6 * std::max(1.0, std::fabs(area))) << name;
}

// Whether meets(d, i) holds for some pair of edges d < i of an n-corner
// polygon that are not neighbours; never for 3 corners or fewer.
template <class Meets>
bool AnyPairOfNonNeighbours(int n, Meets meets)
{
    for (int d = 0; d < n - 2; ++d) {
        for (int i = d + 2; i < n; ++i) {
            if (d == 0 && i == n - 1)
                continue;  // neighbours through the first corner
            if (meets(d, i))
                return true;
        }
    }
    return false;
}

// The pairwise crossing test the sweep replaced, kept as the reference it
// must agree with: every pair of edges that are not neighbours, with the
// classic line-segment test in single precision.
namespace reference {

struct EdgeLine {
    float x1, y1, x2, y2;
    float a, b, c;
    float minX, maxX, minY, maxY;

    EdgeLine(float px, float py, float qx, float qy)
        : x1(px), y1(py), x2(qx), y2(qy), a(y2 - y1), b(x1 - x2), c(x2 * y1 - x1 * y2),
          minX(std::min(x1, x2)), maxX(std::max(x1, x2)), minY(std::min(y1, y2)),
          maxY(std::max(y1, y2))
    {
    }

    float At(float x, float y) const { return a * x + b * y + c; }
};

bool OneSide(float r1, float r2)
{
    return r1 != 0.0f && r2 != 0.0f && (r1 > 0.0f) == (r2 > 0.0f);
}

bool SegmentsMeet(const EdgeLine& s1, const EdgeLine& s2)
{
    if (s1.maxX < s2.minX || s2.maxX < s1.minX || s1.maxY < s2.minY || s2.maxY < s1.minY)
        return false;
    if (OneSide(s1.At(s2.x1, s2.y1), s1.At(s2.x2, s2.y2)))
        return false;
    if (OneSide(s2.At(s1.x1, s1.y1), s2.At(s1.x2, s1.y2)))
        return false;
    if (s1.a * s2.b - s2.a * s1.b != 0.0f)
        return true;
    const float spanX = std::max(s1.maxX, s2.maxX) - std::min(s1.minX, s2.minX);
    const float spanY = std::max(s1.maxY, s2.maxY) - std::min(s1.minY, s2.minY);
    if (spanX >= spanY)
        return s1.minX <= s2.maxX && s2.minX <= s1.maxX;
    return s1.minY <= s2.maxY && s2.minY <= s1.maxY;
}

bool PolygonEdgesMeet(const std::vector<float>& uv)
{
    const int n = static_cast<int>(uv.size() / 2);
    std::vector<EdgeLine> edges;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        edges.emplace_back(uv[2 * i], uv[2 * i + 1], uv[2 * j], uv[2 * j + 1]);
    }
    return AnyPairOfNonNeighbours(n, [&](int d, int i) { return SegmentsMeet(edges[d], edges[i]); });
}

} // namespace reference

// The same pairwise test in exact integer arithmetic, for corners that are
// not on a grid where single precision is exact: floats of the sizes used
// here are whole multiples of 2^-40, so scaled by 2^40 they are integers
// and every orientation is exact in 128 bits.
namespace exact {

using Wide = __int128;

struct IP {
    Wide x, y;
};

bool Before(const IP& p, const IP& q)
{
    return p.x < q.x || (p.x == q.x && p.y < q.y);
}

int Orient(const IP& a, const IP& b, const IP& c)
{
    const Wide o = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (o > 0) - (o < 0);
}

bool SegmentsMeet(const IP& p, const IP& q, const IP& r, const IP& s)
{
    const int o1 = Orient(p, q, r), o2 = Orient(p, q, s);
    const int o3 = Orient(r, s, p), o4 = Orient(r, s, q);
    if (o1 * o2 > 0 || o3 * o4 > 0)
        return false;
    if (o1 || o2 || o3 || o4)
        return true;
    const IP& p0 = Before(q, p) ? q : p;
    const IP& p1 = Before(q, p) ? p : q;
    const IP& r0 = Before(s, r) ? s : r;
    const IP& r1 = Before(s, r) ? r : s;
    return !Before(p1, r0) && !Before(r1, p0);
}

bool PolygonEdgesMeet(const std::vector<float>& uv)
{
    const int n = static_cast<int>(uv.size() / 2);
    std::vector<IP> p;
    for (int i = 0; i < n; ++i) {
        const double x = std::ldexp(static_cast<double>(uv[2 * i]), 40);
        const double y = std::ldexp(static_cast<double>(uv[2 * i + 1]), 40);
        EXPECT_EQ(x, std::floor(x));
        EXPECT_EQ(y, std::floor(y));
        p.push_back({static_cast<Wide>(x), static_cast<Wide>(y)});
    }
    return AnyPairOfNonNeighbours(n, [&](int d, int i) {
        return SegmentsMeet(p[d], p[(d + 1) % n], p[i], p[(i + 1) % n]);
    });
}

} // namespace exact

struct PolygonCase {
    const char* name;
    std::vector<P2> polygon;
    int expected;  // Triangulate's result
};

const std::vector<P2> kLShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

std::vector<P2> Reversed(std::vector<P2> p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

std::vector<P2> Star(int points, double inner, double outer)
{
    std::vector<P2> p;
    for (int i = 0; i < 2 * points; ++i) {
        double a = 3.14159265358979 * i / points;
        double r = (i % 2) ? inner : outer;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

// A comb: teeth standing on a common base line, their tops level, so many
// disjoint edges lie on one line.
std::vector<P2> Comb(int teeth)
{
    std::vector<P2> p;
    p.push_back({0, 0});
    p.push_back({2.0 * teeth - 1, 0});
    for (int i = teeth - 1; i >= 0; --i) {
        p.push_back({2.0 * i + 1, 3});
        p.push_back({2.0 * i, 3});
        if (i > 0) {
            p.push_back({2.0 * i, 1});
            p.push_back({2.0 * i - 1, 1});
        }
    }
    return p;
}

TEST(Triangulator, TriangulatesSimplePolygonsAndRefusesCrossingOnes)
{
    const PolygonCase cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 1},
        {"convex quadrilateral", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 1},
        {"convex hexagon", {{2, 0}, {1, 1.7}, {-1, 1.7}, {-2, 0}, {-1, -1.7}, {1, -1.7}}, 1},
        {"L-shaped hexagon", kLShape, 1},
        {"L-shaped hexagon, clockwise", Reversed(kLShape), 1},
        {"arrow head", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, 1},
        {"star", Star(5, 0.4, 1.0), 1},
        {"star, clockwise", Reversed(Star(7, 0.5, 2.0)), 1},
        {"U-shaped face with collinear tops", {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1},
        {"wall with a doorway", {{0, 0}, {1, 0}, {1, 2}, {2, 2}, {2, 0}, {3, 0}, {3, 3}, {0, 3}}, 1},
        {"comb", Comb(6), 1},
        {"collinear neighbours", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, 1},
        {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 0},
        {"pentagram", {{0, 1}, {0.59, -0.81}, {-0.95, 0.31}, {0.95, 0.31}, {-0.59, -0.81}}, 0},
        {"vertex touching an edge", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}, 0},
        {"folds back along its base", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, 0},
        {"two collinear edges overlapping", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, -1}, {1, -1}, {1, 0.0001}, {0, 1}}, 0},
    };
    VmTriangulator t;
    for (const PolygonCase& c : cases) {
        const std::vector<float> points = Flat(c.polygon);
        const std::vector<int32_t> indices = Iota(c.polygon.size());
        const int n = static_cast<int>(c.polygon.size());
        ASSERT_EQ(t.Triangulate(indices.data(), points.data(), n), c.expected) << c.name;
        if (c.expected)
            ExpectValidTriangulation(c.polygon, Triangles(t), c.name);
        else
            EXPECT_EQ(t.GetTriangleCount(), 0) << c.name;
    }
}

TEST(Triangulator, GivesTheExpectedTriangleSets)
{
    const struct {
        const char* name;
        std::vector<P2> polygon;
        std::vector<std::vector<Tri>> acceptable;  // canonical sets
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {{{0, 1, 2}}}},
        {"triangle, clockwise", {{0, 0}, {0, 1}, {1, 0}}, {{{0, 1, 2}}}},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}}},
        // The reflex corner 3 must be an end of every diagonal but one.
        {"arrow head", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, {{{0, 1, 3}, {1, 2, 3}}}},
    };
    VmTriangulator t;
    for (const auto& c : cases) {
        const std::vector<float> points = Flat(c.polygon);
        const std::vector<int32_t> indices = Iota(c.polygon.size());
        ASSERT_EQ(t.Triangulate(indices.data(), points.data(), static_cast<int>(indices.size())), 1)
            << c.name;
        const std::vector<Tri> got = Canonical(Triangles(t));
        bool found = false;
        for (const auto& set : c.acceptable)
            found = found || Canonical(set) == got;
        EXPECT_TRUE(found) << c.name << ": got " << Describe(got);
    }
}

TEST(Triangulator, LShapedHexagonGivesFourTrianglesOfAreaThree)
{
    VmTriangulator t;
    const std::vector<float> points = Flat(kLShape);
    const std::vector<int32_t> indices = Iota(kLShape.size());
    ASSERT_EQ(t.Triangulate(indices.data(), points.data(), 6), 1);
    ASSERT_EQ(t.GetTriangleCount(), 4);
    double area = 0.0;
    for (const Tri& tri : Triangles(t))
        area += TriangleArea(kLShape[tri[0]], kLShape[tri[1]], kLShape[tri[2]]);
    EXPECT_NEAR(area, 3.0, 1e-9);
}

TEST(Triangulator, ProjectsOntoTheDominantPlane)
{
    // The L shape placed in other planes; u and v name the coordinates that
    // carry the shape, w is the constant one.
    const struct {
        const char* name;
        int u, v, w;
        bool mirrored;
    } cases[] = {
        {"plane z = 3", 0, 1, 2, false},
        {"plane x = 0", 1, 2, 0, false},
        {"plane y = 3", 0, 2, 1, false},
        {"plane y = 3, (z, x)", 2, 0, 1, true},  // kept as (x, z): seen from behind
        {"plane z = 3, (y, x)", 1, 0, 2, true},
    };
    for (const auto& c : cases) {
        std::vector<float> points;
        for (const P2& p : kLShape) {
            float xyz[3];
            xyz[c.u] = static_cast<float>(p.x);
            xyz[c.v] = static_cast<float>(p.y);
            xyz[c.w] = c.w == 0 ? 0.0f : 3.0f;
            points.insert(points.end(), xyz, xyz + 3);
        }
        // The same shape as seen in the projection plane.
        std::vector<P2> seen;
        for (size_t i = 0; i < kLShape.size(); ++i) {
            int pu = c.w == 0 ? 1 : 0;
            int pv = c.w == 2 ? 1 : 2;
            seen.push_back({points[3 * i + pu], points[3 * i + pv]});
        }
        VmTriangulator t;
        const std::vector<int32_t> indices = Iota(kLShape.size());
        ASSERT_EQ(t.Triangulate(indices.data(), points.data(), 6), 1) << c.name;
        EXPECT_EQ(t.IsMirrored(), c.mirrored) << c.name;
        ExpectValidTriangulation(seen, Triangles(t), c.name);
    }
}

TEST(Triangulator, TiltedPlaneUsesItsLargestNormalComponent)
{
    // The L shape on the plane z = 0.5 x: the normal leans, z still dominates.
    std::vector<float> points;
    for (const P2& p : kLShape) {
        points.push_back(static_cast<float>(p.x));
        points.push_back(static_cast<float>(p.y));
        points.push_back(static_cast<float>(0.5 * p.x));
    }
    VmTriangulator t;
    const std::vector<int32_t> indices = Iota(kLShape.size());
    ASSERT_EQ(t.Triangulate(indices.data(), points.data(), 6), 1);
    ExpectValidTriangulation(kLShape, Triangles(t), "tilted");
}

TEST(Triangulator, IndicesPickPointsFromTheTable)
{
    // The L shape's corners scattered through a larger point table.
    std::vector<float> points(3 * 20, 99.0f);
    const int32_t indices[6] = {7, 2, 19, 0, 11, 5};
    for (int i = 0; i < 6; ++i) {
        points[3 * indices[i]] = static_cast<float>(kLShape[i].x);
        points[3 * indices[i] + 1] = static_cast<float>(kLShape[i].y);
        points[3 * indices[i] + 2] = 0.0f;
    }
    VmTriangulator t;
    ASSERT_EQ(t.Triangulate(indices, points.data(), 6, 20), 1);
    ExpectValidTriangulation(kLShape, Triangles(t), "scattered");

    const int32_t outside[6] = {7, 2, 20, 0, 11, 5};
    EXPECT_EQ(t.Triangulate(outside, points.data(), 6, 20), 0);
    const int32_t negative[6] = {7, 2, -1, 0, 11, 5};
    EXPECT_EQ(t.Triangulate(negative, points.data(), 6), 0);
}

TEST(Triangulator, RefusesTooFewCornersAndMissingInput)
{
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32_t indices[3] = {0, 1, 2};
    VmTriangulator t;
    EXPECT_EQ(t.Triangulate(indices, points, 2), 0);
    EXPECT_EQ(t.Triangulate(nullptr, points, 3), 0);
    EXPECT_EQ(t.Triangulate(indices, nullptr, 3), 0);
    int out[3];
    EXPECT_EQ(t.GetTriangle(0, out), 0);
}

TEST(Triangulator, RepeatedVertexIsNudged)
{
    // The second (2, 0) moves to u = 2.0002 and makes a sliver; a first
    // corner that repeats the last moves too.
    const struct {
        const char* name;
        std::vector<P2> polygon;
    } cases[] = {
        {"repeat inside", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"first repeats last", {{1, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 0}}},
    };
    for (const auto& c : cases) {
        VmTriangulator t;
        const std::vector<float> points = Flat(c.polygon);
        const std::vector<int32_t> indices = Iota(c.polygon.size());
        const int n = static_cast<int>(c.polygon.size());
        ASSERT_EQ(t.Triangulate(indices.data(), points.data(), n), 1) << c.name;
        EXPECT_EQ(t.GetTriangleCount(), n - 2) << c.name;
    }
    // A repeat at u = 0 keeps its zero-length edge; whatever the answer, the
    // triangulator must come back with it.
    const std::vector<P2> zero = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}};
    VmTriangulator t;
    const std::vector<float> points = Flat(zero);
    const std::vector<int32_t> indices = Iota(zero.size());
    int result = t.Triangulate(indices.data(), points.data(), 5);
    EXPECT_EQ(t.GetTriangleCount(), result ? 3 : 0);
}

TEST(Triangulator, SamePolygonGivesSameTriangles)
{
    const std::vector<P2> polygons[] = {kLShape, Star(9, 0.3, 1.0), Comb(10)};
    for (const auto& poly : polygons) {
        const std::vector<float> points = Flat(poly);
        const std::vector<int32_t> indices = Iota(poly.size());
        const int n = static_cast<int>(poly.size());
        VmTriangulator first, second;
        ASSERT_EQ(first.Triangulate(indices.data(), points.data(), n), 1);
        std::vector<Tri> a = Triangles(first);
        // Another polygon in between does not change the next answer.
        const std::vector<float> other = Flat(Star(4, 0.5, 1.0));
        const std::vector<int32_t> otherIndices = Iota(8);
        second.Triangulate(otherIndices.data(), other.data(), 8);
        ASSERT_EQ(second.Triangulate(indices.data(), points.data(), n), 1);
        EXPECT_EQ(a, Triangles(second));
        ASSERT_EQ(first.Triangulate(indices.data(), points.data(), n), 1);
        EXPECT_EQ(a, Triangles(first));
    }
}

TEST(Triangulator, FailureLeavesItReadyForTheNextPolygon)
{
    VmTriangulator t;
    const std::vector<P2> bowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    const std::vector<float> bad = Flat(bowTie);
    const std::vector<int32_t> four = Iota(4);
    ASSERT_EQ(t.Triangulate(four.data(), bad.data(), 4), 0);
    const std::vector<float> good = Flat(kLShape);
    const std::vector<int32_t> six = Iota(6);
    ASSERT_EQ(t.Triangulate(six.data(), good.data(), 6), 1);
    ExpectValidTriangulation(kLShape, Triangles(t), "after a failure");
}

// Random star-shaped polygons: every one is simple, most are concave.
TEST(Triangulator, RandomStarShapedPolygons)
{
    VmRandom random(12345);
    VmTriangulator t;
    for (int round = 0; round < 300; ++round) {
        const int n = 3 + random.Next() % 60;
        std::vector<P2> poly;
        for (int i = 0; i < n; ++i) {
            double a = 2 * 3.14159265358979 * (i + 0.1 + 0.8 * random.Next() / 32767.0) / n;
            double r = 0.2 + random.Next() / 32767.0;
            poly.push_back({r * std::cos(a), r * std::sin(a)});
        }
        if (round % 2)
            poly = Reversed(poly);
        const std::vector<float> points = Flat(poly);
        const std::vector<int32_t> indices = Iota(poly.size());
        std::vector<P2> asFloat = Points2D(points);
        const std::string name = "round " + std::to_string(round) + ", n " + std::to_string(n);
        ASSERT_EQ(t.Triangulate(indices.data(), points.data(), n), 1) << name;
        ExpectValidTriangulation(asFloat, Triangles(t), name);
    }
}

// Random polygons on an integer grid: many level vertices and collinear
// edges, which the ordering by x has to settle.
TEST(Triangulator, RandomGridPolygons)
{
    VmRandom random(777);
    VmTriangulator t;
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
        const int n = 4 + random.Next() % 30;
        std::vector<P2> poly;
        for (int i = 0; i < n; ++i) {
            double a = 2 * 3.14159265358979 * i / n;
            double r = 2 + random.Next() % 6;
            poly.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
        }
        const std::vector<float> points = Flat(poly);
        const std::vector<int32_t> indices = Iota(poly.size());
        const std::string name = "round " + std::to_string(round);
        if (t.Triangulate(indices.data(), points.data(), n) == 1) {
            ++accepted;
            ExpectValidTriangulation(poly, Triangles(t), name);
        }
    }
    EXPECT_GT(accepted, 50);
}

std::vector<float> Corners(const std::vector<P2>& poly)
{
    std::vector<float> uv;
    for (const P2& p : poly) {
        uv.push_back(static_cast<float>(p.x));
        uv.push_back(static_cast<float>(p.y));
    }
    return uv;
}

std::string DescribePolygon(const std::vector<P2>& poly)
{
    std::string s;
    for (const P2& p : poly)
        s += "(" + std::to_string(p.x) + " " + std::to_string(p.y) + ") ";
    return s;
}

// A random polygon on a small integer grid, so that corners on edges,
// repeated corners, level and collinear edges are common. Kinds: corners
// anywhere (mostly crossing); corners in angular order round the grid's
// middle (mostly simple); such a polygon with a corner repeated, an edge
// split at a grid point on it, a spike folding back, or one corner moved.
std::vector<P2> RandomGridPolygon(VmRandom& random, int kind)
{
    auto pick = [&](int range) { return static_cast<int>(random.Next() % range); };
    const int grid = 3 + pick(6);
    const int n = 4 + pick(kind == 0 ? 8 : 20);
    std::vector<P2> poly;
    if (kind == 0) {
        for (int i = 0; i < n; ++i)
            poly.push_back({static_cast<double>(pick(grid)), static_cast<double>(pick(grid))});
        return poly;
    }
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * (i + pick(100) / 100.0) / n;
        const double r = 1 + pick(grid);
        poly.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
    }
    const size_t at = static_cast<size_t>(pick(n));
    switch (kind) {
    case 2:  // the corner again, right after itself or somewhere else
        poly.insert(poly.begin() + static_cast<long>(pick(2) ? at : static_cast<size_t>(pick(n))),
                    poly[at]);
        break;
    case 3: {  // a corner halfway along an edge (when that is a grid point)
        const P2& p = poly[at];
        const P2& q = poly[(at + 1) % poly.size()];
        poly.insert(poly.begin() + static_cast<long>(at) + 1, {std::floor((p.x + q.x) / 2), std::floor((p.y + q.y) / 2)});
        break;
    }
    case 4: {  // a spike out and back along one line
        const P2 p = poly[at];
        const P2 q = {p.x + pick(3) - 1, p.y + pick(3) - 1};
        const P2 back = {p.x + (q.x - p.x) * pick(3) / 2.0, p.y + (q.y - p.y) * pick(3) / 2.0};
        poly.insert(poly.begin() + static_cast<long>(at) + 1, {q, back});
        break;
    }
    case 5:  // one corner moved to another grid point
        poly[at] = {static_cast<double>(pick(2 * grid) - grid), static_cast<double>(pick(2 * grid) - grid)};
        break;
    default:
        break;
    }
    return poly;
}

// On the grid single precision is exact, and the sweep must give the
// pairwise test's verdict for every polygon. Off the grid (scaled by 1/4,
// which stays exact, or by 1.0001 and 0.1, which do not) it must give the
// verdict of the pairwise test done exactly.
TEST(EdgeSweep, AgreesWithThePairwiseTestOnRandomGridPolygons)
{
    VmRandom random(4242);
    const float scales[] = {1.0f, 1.0f, 1.0f, 0.25f, 1.0001f, 0.1f};
    int meeting = 0, clear = 0;
    for (int round = 0; round < 30000; ++round) {
        const std::vector<P2> poly = RandomGridPolygon(random, round % 6);
        const float scale = scales[(round / 6) % 6];
        std::vector<float> uv = Corners(poly);
        for (float& c : uv)
            c *= scale;
        const bool expected = exact::PolygonEdgesMeet(uv);
        const std::string name = "round " + std::to_string(round) + ", scale " +
                                 std::to_string(scale) + ": " + DescribePolygon(poly);
        ASSERT_EQ(VmPolygonEdgesMeet(uv.data(), static_cast<int>(poly.size())), expected) << name;
        if (scale == 1.0f || scale == 0.25f) {
            ASSERT_EQ(reference::PolygonEdgesMeet(uv), expected) << name;
        }
        ++(expected ? meeting : clear);
    }
    EXPECT_GT(meeting, 5000);
    EXPECT_GT(clear, 5000);
}

TEST(EdgeSweep, FindsOneCrossingInALargePolygon)
{
    // A 2000-corner star on an integer grid (where single precision is
    // exact), simple, then with one corner moved.
    std::vector<P2> star = Star(1000, 1200, 2000);
    for (P2& p : star)
        p = {std::round(p.x), std::round(p.y)};
    const struct {
        const char* name;
        size_t corner;
        P2 moved;
        bool meets;
    } cases[] = {
        {"simple", 1, star[1], false},
        {"inner corner pulled to the middle", 701, {0, 0}, false},
        {"inner corner pulled to the far side", 701, {-star[701].x, -star[701].y}, true},
        {"corner on another corner", 1, star[5], true},
        {"corner on the next but one", 3, star[5], true},
        {"corner folded back onto the next edge", 499, {(star[500].x + star[501].x) / 2, (star[500].y + star[501].y) / 2}, true},
    };
    for (const auto& c : cases) {
        std::vector<P2> poly = star;
        poly[c.corner] = c.moved;
        const std::vector<float> uv = Corners(poly);
        const int n = static_cast<int>(poly.size());
        EXPECT_EQ(reference::PolygonEdgesMeet(uv), c.meets) << c.name;
        EXPECT_EQ(VmPolygonEdgesMeet(uv.data(), n), c.meets) << c.name;
    }
}

// Large faces: a star of 1000 corners, and a comb of more corners than one
// random value can reach, whose insertion order takes two values per draw.
TEST(Triangulator, LargeConcavePolygons)
{
    std::vector<P2> star;
    for (int i = 0; i < 1000; ++i) {
        double a = 2 * 3.14159265358979 * i / 1000;
        double r = (i % 2) ? 0.6 : 1.0;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const struct {
        const char* name;
        std::vector<P2> polygon;
    } cases[] = {
        {"star of 1000 corners", star},
        {"comb of 40000 corners", Comb(10000)},
    };
    VmTriangulator t;
    for (const auto& c : cases) {
        const std::vector<float> points = Flat(c.polygon);
        const std::vector<int32_t> indices = Iota(c.polygon.size());
        const int n = static_cast<int>(c.polygon.size());
        ASSERT_EQ(t.Triangulate(indices.data(), points.data(), n), 1) << c.name;
        EXPECT_EQ(t.GetTriangleCount(), n - 2) << c.name;
        double sum = 0.0;
        bool sense = true;
        const std::vector<P2> seen = Points2D(points);
        for (const Tri& tri : Triangles(t)) {
            const double area = TriangleArea(seen[tri[0]], seen[tri[1]], seen[tri[2]]);
            sense = sense && area >= 0.0;
            sum += area;
        }
        EXPECT_TRUE(sense) << c.name << ": a triangle against the polygon's sense";
        EXPECT_NEAR(sum, SignedArea(seen), 1e-6 * std::fabs(SignedArea(seen))) << c.name;
    }
    // The tables kept from the large faces give a small one the triangles a
    // fresh triangulator gives it.
    const std::vector<float> points = Flat(kLShape);
    const std::vector<int32_t> indices = Iota(kLShape.size());
    VmTriangulator fresh;
    ASSERT_EQ(t.Triangulate(indices.data(), points.data(), 6), 1);
    ASSERT_EQ(fresh.Triangulate(indices.data(), points.data(), 6), 1);
    EXPECT_EQ(Triangles(t), Triangles(fresh));
}

TEST(Random, MatchesTheRuntimeSequence)
{
    VmRandom random;
    random.Seed(17);
    const int expected[] = {94, 26602, 30017, 18297, 20363, 13015};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(random.Next(), expected[i]) << "value " << i;
}

} // namespace
