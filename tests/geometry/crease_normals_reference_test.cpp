// Crease normals against the plain algorithm that compares every face at a
// point with every other one (kept here only as the reference): the same
// sharing codes everywhere, the same normals exactly where a point has few
// faces and within float rounding where it has many. And points shared by
// hundreds of thousands of faces (a fan) take time in proportion to them.
#include "scene/VmCreaseNormals.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Mesh {
    std::vector<float> points;
    std::vector<int32_t> indices;
    int32_t PointCount() const { return int32_t(points.size() / 3); }
};

struct Result {
    int ok = 0;
    int32_t corners = 0;
    std::vector<float> normals;
    std::vector<int32_t> sharing;
};

struct V {
    float x = 0, y = 0, z = 0;
};

float Length(const V& n) { return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z); }

V Normalised(const V& n)
{
    const float l = Length(n);
    return l > 0.0f ? V{n.x / l, n.y / l, n.z / l} : V{};
}

float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The reference: every corner sums the normals of the faces at its point
// that meet its own face within the crease angle, comparing each with each,
// summing in float in index order.
Result Reference(const Mesh& m, float crease)
{
    Result r;
    const int32_t n = int32_t(m.indices.size());
    std::vector<V> faceNormal;
    std::vector<int32_t> cornerFace, cornerPoint;
    for (int32_t start = 0; start < n;) {
        if (m.indices[size_t(start)] == -1) {
            ++start;
            continue;
        }
        int32_t end = start;
        while (end < n && m.indices[size_t(end)] != -1)
            ++end;
        double sx = 0, sy = 0, sz = 0;
        for (int32_t i = start; i < end; ++i) {
            const float* p = &m.points[3 * size_t(m.indices[size_t(i)])];
            const float* q = &m.points[3 * size_t(m.indices[size_t(i + 1 < end ? i + 1 : start)])];
            sx += double(p[1]) * q[2] - double(p[2]) * q[1];
            sy += double(p[2]) * q[0] - double(p[0]) * q[2];
            sz += double(p[0]) * q[1] - double(p[1]) * q[0];
            cornerFace.push_back(int32_t(faceNormal.size()));
            cornerPoint.push_back(m.indices[size_t(i)]);
        }
        faceNormal.push_back(Normalised({float(sx), float(sy), float(sz)}));
        start = end;
    }
    std::vector<std::vector<int32_t>> pointFaces(size_t(m.PointCount()));
    for (size_t c = 0; c < cornerFace.size(); ++c)
        pointFaces[size_t(cornerPoint[c])].push_back(cornerFace[c]);
    const float threshold = std::cos(crease);
    for (size_t c = 0; c < cornerFace.size(); ++c) {
        const int32_t k = cornerFace[c];
        const V& nk = faceNormal[size_t(k)];
        const bool all = Length(nk) < 0.01f;
        const std::vector<int32_t>& faces = pointFaces[size_t(cornerPoint[c])];
        V sum;
        int32_t used = 0;
        for (int32_t f : faces) {
            const V& nf = faceNormal[size_t(f)];
            if (all || f == k || Dot(nf, nk) > threshold) {
                sum.x += nf.x;
                sum.y += nf.y;
                sum.z += nf.z;
                ++used;
            }
        }
        const V out = Normalised(sum);
        r.normals.insert(r.normals.end(), {out.x, out.y, out.z});
        r.sharing.push_back(used == 1 ? kVmNormalPerFace
                                      : (used == int32_t(faces.size()) ? kVmNormalPerPoint : kVmNormalPerCorner));
    }
    r.corners = int32_t(cornerFace.size());
    r.ok = 1;
    return r;
}

Result Generate(const Mesh& m, float crease)
{
    Result r;
    r.ok = VmGenerateCreaseNormals(m.PointCount(), m.points.data(), int32_t(m.indices.size()), m.indices.data(),
                                   crease, r.corners, r.normals, &r.sharing);
    return r;
}

void ExpectLikeReference(const Mesh& m, float crease, float tolerance, const std::string& what)
{
    const Result expected = Reference(m, crease);
    const Result got = Generate(m, crease);
    ASSERT_EQ(got.ok, 1) << what;
    ASSERT_EQ(got.corners, expected.corners) << what;
    ASSERT_EQ(got.normals.size(), expected.normals.size()) << what;
    int wrong = 0;
    for (int32_t c = 0; c < got.corners && wrong < 5; ++c) {
        bool same = got.sharing[size_t(c)] == expected.sharing[size_t(c)];
        for (int k = 0; k < 3; ++k) {
            const float a = got.normals[3 * size_t(c) + k], b = expected.normals[3 * size_t(c) + k];
            same = same && (tolerance == 0.0f ? a == b : std::fabs(a - b) <= tolerance);
        }
        if (!same) {
            ++wrong;
            ADD_FAILURE() << what << ", corner " << c << ": normal (" << got.normals[3 * size_t(c)] << ", "
                          << got.normals[3 * size_t(c) + 1] << ", " << got.normals[3 * size_t(c) + 2]
                          << ") code " << got.sharing[size_t(c)] << ", expected ("
                          << expected.normals[3 * size_t(c)] << ", " << expected.normals[3 * size_t(c) + 1] << ", "
                          << expected.normals[3 * size_t(c) + 2] << ") code " << expected.sharing[size_t(c)];
        }
    }
}

// A height field of w x h points, split into triangles or kept as quads.
Mesh Terrain(int w, int h, std::mt19937& random, bool quads)
{
    std::uniform_real_distribution<float> height(-0.6f, 0.6f);
    Mesh m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.points.insert(m.points.end(), {float(x), float(y), height(random)});
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int32_t a = y * w + x, b = a + 1, c = a + w + 1, d = a + w;
            if (quads)
                m.indices.insert(m.indices.end(), {a, b, c, d, -1});
            else
                m.indices.insert(m.indices.end(), {a, b, c, -1, a, c, d, -1});
        }
    return m;
}

// Faces of 3 to 6 corners over a few random points: every point is shared
// by many faces of every direction, some faces degenerate.
Mesh Soup(int points, int faces, std::mt19937& random)
{
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> pick(0, points - 1), corners(3, 6);
    Mesh m;
    for (int i = 0; i < points; ++i)
        m.points.insert(m.points.end(), {coordinate(random), coordinate(random), coordinate(random)});
    for (int f = 0; f < faces; ++f) {
        const int32_t k = corners(random);
        for (int32_t i = 0; i < k; ++i)
            m.indices.push_back(pick(random));
        m.indices.push_back(-1);
    }
    return m;
}

// The same faces over a point list many times as long: each point of m at
// a place of its own among points that no face names.
Mesh AmongUnusedPoints(const Mesh& m, std::mt19937& random)
{
    constexpr int32_t kSpread = 128;
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    Mesh spread;
    spread.points.resize(3 * size_t(m.PointCount()) * kSpread);
    for (float& v : spread.points)
        v = coordinate(random);
    for (int32_t p = 0; p < m.PointCount(); ++p)
        for (int k = 0; k < 3; ++k)
            spread.points[3 * size_t(p * kSpread + 5) + size_t(k)] = m.points[3 * size_t(p) + size_t(k)];
    for (int32_t index : m.indices)
        spread.indices.push_back(index == -1 ? -1 : index * kSpread + 5);
    return spread;
}

enum class Rim { kFlat, kCone, kWavy, kRandom };

// n triangles around the point 0 at the origin, their outer corners on a
// circle, in one plane, on a cone, on a wave or at random heights. The
// last triangle closes the fan.
Mesh Fan(int n, Rim rim, std::mt19937& random)
{
    std::uniform_real_distribution<float> height(-1.0f, 1.0f);
    Mesh m;
    m.points = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * 3.14159265358979 * i / n;
        float z = 0.0f;
        if (rim == Rim::kCone)
            z = -0.5f;
        else if (rim == Rim::kWavy)
            z = 0.3f * float(std::sin(7.0 * t));
        else if (rim == Rim::kRandom)
            z = height(random);
        m.points.insert(m.points.end(), {float(std::cos(t)), float(std::sin(t)), z});
    }
    for (int32_t i = 0; i < n; ++i)
        m.indices.insert(m.indices.end(), {0, 1 + i, 1 + (i + 1) % n, -1});
    return m;
}

const float kCreases[] = {0.0f, 0.5f, 1.2f, 3.1416f};

TEST(CreaseNormalsReference, FewFacesAtEachPointGiveExactlyTheSameNormals)
{
    std::mt19937 random(1996);
    for (int round = 0; round < 6; ++round) {
        const Mesh soup = Soup(40, 60, random);
        // The last one's corners are grouped by point through a long list.
        const Mesh meshes[] = {Terrain(9, 7, random, false), Terrain(6, 8, random, true), soup,
                               AmongUnusedPoints(soup, random)};
        for (size_t i = 0; i < 4; ++i)
            for (float crease : kCreases)
                ExpectLikeReference(meshes[i], crease, 0.0f,
                                    "mesh " + std::to_string(i) + " of round " + std::to_string(round) +
                                        ", crease " + std::to_string(crease));
    }
}

TEST(CreaseNormalsReference, ManyFacesAtAPointGiveTheSameFacesAndNormals)
{
    std::mt19937 random(1997);
    struct Case {
        std::string name;
        Mesh mesh;
    };
    std::vector<Case> cases;
    const char* rimNames[] = {"flat", "cone", "wavy", "random"};
    for (int rim = 0; rim < 4; ++rim)
        for (int n : {65, 300, 2000})
            cases.push_back({std::string(rimNames[rim]) + " fan of " + std::to_string(n), Fan(n, Rim(rim), random)});
    // Every point of a soup of 12 points is in hundreds of faces.
    cases.push_back({"soup", Soup(12, 900, random)});
    // A fan whose faces repeat the centre, with two-point and one-spot
    // faces at the centre (zero normals) and duplicated faces.
    Mesh odd = Fan(200, Rim::kWavy, random);
    for (int32_t i = 0; i < 40; ++i) {
        odd.indices.insert(odd.indices.end(), {0, 1 + i, 0, 1 + (i + 1) % 200, -1});
        odd.indices.insert(odd.indices.end(), {0, 1 + i, -1, 0, 0, 0, -1});
        odd.indices.insert(odd.indices.end(), {0, 1 + 2 * i, 1 + 2 * i + 1, -1});
    }
    // One face naming the centre 500 times, one going back to it 150 times.
    odd.indices.insert(odd.indices.end(), 500, 0);
    odd.indices.push_back(-1);
    for (int32_t i = 0; i < 150; ++i)
        odd.indices.insert(odd.indices.end(), {0, 1 + i});
    odd.indices.push_back(-1);
    cases.push_back({"fan with odd faces", odd});
    for (const Case& c : cases)
        for (float crease : kCreases)
            ExpectLikeReference(c.mesh, crease, 1e-5f, c.name + ", crease " + std::to_string(crease));
}

// The processor time of this thread that f() takes, the lesser of two runs
// (the one less disturbed by whatever else the machine runs).
template <class F>
double ThreadSeconds(F f)
{
    double least = 1e30;
    for (int run = 0; run < 2; ++run) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        f();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        least = std::min(least, double(b.tv_sec - a.tv_sec) + 1e-9 * double(b.tv_nsec - a.tv_nsec));
    }
    return least;
}

// A fan four times as large takes about four times as long, not sixteen
// (every face at the centre compared with every other one): at most eight
// times, for whatever grows a little faster than the faces (the caches).
TEST(CreaseNormalsReference, AFanOf80000TrianglesTakesAboutFourTimesTheTimeOfOneOf20000)
{
    std::mt19937 random(1999);
    for (Rim rim : {Rim::kFlat, Rim::kCone}) {
        const Mesh small = Fan(20000, rim, random), large = Fan(80000, rim, random);
        const double a = ThreadSeconds([&] { EXPECT_EQ(Generate(small, 0.5f).ok, 1); });
        const double b = ThreadSeconds([&] { EXPECT_EQ(Generate(large, 0.5f).ok, 1); });
        EXPECT_LT(b, 8 * a) << (rim == Rim::kFlat ? "flat" : "cone") << " fan: " << a << " s for 20000 triangles, "
                            << b << " s for 80000";
    }
}

TEST(CreaseNormalsReference, AFanOf200000TrianglesHasTheNormalsOfItsFaces)
{
    constexpr int kTriangles = 200000;
    std::mt19937 random(1998);
    // Flat: one normal everywhere, every face taken at the centre.
    {
        const Mesh m = Fan(kTriangles, Rim::kFlat, random);
        const Result r = Generate(m, 0.5f);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(r.corners, 3 * kTriangles);
        for (int32_t c = 0; c < r.corners; c += 997) {
            EXPECT_NEAR(r.normals[3 * size_t(c) + 2], 1.0f, 1e-6f) << "flat fan, corner " << c;
            EXPECT_EQ(r.sharing[size_t(c)], kVmNormalPerPoint) << "flat fan, corner " << c;
        }
    }
    // A cone: every face at the centre has a normal of its own, and takes
    // the faces around it within the crease angle. Some corners at the
    // centre are checked against the sum over every face there.
    {
        const Mesh m = Fan(kTriangles, Rim::kCone, random);
        const Result r = Generate(m, 0.5f);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(r.corners, 3 * kTriangles);
        std::vector<V> faceNormal;
        for (int f = 0; f < kTriangles; ++f) {
            const float* b = &m.points[3 * size_t(m.indices[4 * size_t(f) + 1])];
            const float* c = &m.points[3 * size_t(m.indices[4 * size_t(f) + 2])];
            // The centre is the origin, so the face's normal is b x c.
            const double x = double(b[1]) * c[2] - double(b[2]) * c[1], y = double(b[2]) * c[0] - double(b[0]) * c[2],
                         z = double(b[0]) * c[1] - double(b[1]) * c[0];
            faceNormal.push_back(Normalised({float(x), float(y), float(z)}));
        }
        const float threshold = std::cos(0.5f);
        for (int f = 0; f < kTriangles; f += 9973) {
            double sx = 0, sy = 0, sz = 0;
            int used = 0;
            for (const V& n : faceNormal)
                if (Dot(n, faceNormal[size_t(f)]) > threshold) {
                    sx += n.x;
                    sy += n.y;
                    sz += n.z;
                    ++used;
                }
            const V expected = Normalised({float(sx), float(sy), float(sz)});
            const size_t corner = 3 * size_t(f);  // the centre is each face's first corner
            EXPECT_NEAR(r.normals[3 * corner], expected.x, 1e-5f) << "cone, face " << f;
            EXPECT_NEAR(r.normals[3 * corner + 1], expected.y, 1e-5f) << "cone, face " << f;
            EXPECT_NEAR(r.normals[3 * corner + 2], expected.z, 1e-5f) << "cone, face " << f;
            EXPECT_EQ(r.sharing[corner], used == kTriangles ? kVmNormalPerPoint : kVmNormalPerCorner)
                << "cone, face " << f;
        }
    }
}

}  // namespace
