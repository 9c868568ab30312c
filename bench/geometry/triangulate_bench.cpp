// Triangulation of large concave faces: a star with alternating radii and a
// comb (teeth on a common base, tops level, so many edges lie on one line),
// each at 1,000, 10,000 and 100,000 corners, reported per polygon and per
// corner. The triangulation is expected to take about n log n time, so the
// time per corner should grow only slowly from one size to the next: the
// program prints each size's time per corner as a ratio to the smallest
// size's. A triangulator keeps its tables from one face to the next, so the
// first face of a fresh one also pays for the first touch of its tables'
// pages; the timings leave that out by sharing one triangulator, warmed up
// on the largest face first. The crease-angle normals of a wavy grid are timed beside it.
#include "scene/VmCreaseNormals.h"
#include "scene/VmTriangulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};

struct Face {
    std::vector<float> points;
    std::vector<int32_t> indices;
};

void AddCorner(Face& face, double x, double y)
{
    face.indices.push_back(static_cast<int32_t>(face.points.size() / 3));
    face.points.insert(face.points.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
}

// Radii 6 and 10: at 100,000 corners on a unit star, neighbouring corners
// near the top and bottom differ in height by less than the float spacing
// there, and the triangulator's level tolerance refuses the face.
Face MakeStar(int corners)
{
    Face face;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * 3.14159265358979 * i / corners;
        const double r = (i % 2) ? 6.0 : 10.0;
        AddCorner(face, r * std::cos(a), r * std::sin(a));
    }
    return face;
}

// Four corners per tooth; corners a multiple of 4.
Face MakeComb(int corners)
{
    const int teeth = corners / 4;
    Face face;
    AddCorner(face, 0, 0);
    AddCorner(face, 2.0 * teeth - 1, 0);
    for (int i = teeth - 1; i >= 0; --i) {
        AddCorner(face, 2.0 * i + 1, 3);
        AddCorner(face, 2.0 * i, 3);
        if (i > 0) {
            AddCorner(face, 2.0 * i, 1);
            AddCorner(face, 2.0 * i - 1, 1);
        }
    }
    return face;
}

// One triangulator for every run; main warms it up on the largest face.
VmTriangulator& Shared()
{
    static VmTriangulator triangulator;
    return triangulator;
}

void RunTriangulation(benchmark::State& state, const Face& face)
{
    const int n = static_cast<int>(face.indices.size());
    VmTriangulator& triangulator = Shared();
    for (auto _ : state) {
        int ok = triangulator.Triangulate(face.indices.data(), face.points.data(), n);
        benchmark::DoNotOptimize(ok);
        if (!ok || triangulator.GetTriangleCount() != n - 2)
            state.SkipWithError("triangulation failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_TriangulateStar(benchmark::State& state)
{
    RunTriangulation(state, MakeStar(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_TriangulateStar)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TriangulateComb(benchmark::State& state)
{
    RunTriangulation(state, MakeComb(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_TriangulateComb)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CreaseNormalsGrid(benchmark::State& state)
{
    // A 100 x 100 grid of quads on a wavy surface.
    const int side = 101;
    std::vector<float> points;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            points.push_back(static_cast<float>(i));
            points.push_back(static_cast<float>(j));
            points.push_back(static_cast<float>(std::sin(i * 0.3) * std::cos(j * 0.2)));
        }
    }
    std::vector<int32_t> indices;
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const int p = j * side + i;
            indices.insert(indices.end(), {p, p + 1, p + side + 1, p + side, -1});
        }
    }
    for (auto _ : state) {
        int32_t corners = 0;
        std::vector<float> normals;
        std::vector<int32_t> sharing;
        int ok = VmGenerateCreaseNormals(static_cast<int32_t>(points.size() / 3), points.data(),
                                         static_cast<int32_t>(indices.size()), indices.data(), 0.5f,
                                         corners, normals, &sharing);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CreaseNormalsGrid)->Unit(benchmark::kMicrosecond);

// Seconds per corner: the best of a few runs, each repeated until it has
// taken a tenth of a second.
double SecondsPerCorner(const Face& face)
{
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(face.indices.size());
    VmTriangulator& triangulator = Shared();
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        int count = 0;
        const Clock::time_point start = Clock::now();
        double elapsed = 0.0;
        do {
            if (!triangulator.Triangulate(face.indices.data(), face.points.data(), n))
                return -1.0;
            ++count;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < 0.1);
        const double perCorner = elapsed / count / n;
        if (run == 0 || perCorner < best)
            best = perCorner;
    }
    return best;
}

void PrintScaling(const char* name, Face (*make)(int))
{
    double first = 0.0;
    for (int size : kSizes) {
        const double perCorner = SecondsPerCorner(make(size));
        if (perCorner < 0.0) {
            std::printf("%-6s %7d corners: triangulation failed\n", name, size);
            continue;
        }
        if (first == 0.0)
            first = perCorner;
        std::printf("%-6s %7d corners: %8.3f ms per face, %7.1f ns per corner, %5.2f x the %d-corner rate\n",
                    name, size, perCorner * size * 1e3, perCorner * 1e9, perCorner / first, kSizes[0]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Face largest = MakeStar(kSizes[2]);
    Shared().Triangulate(largest.indices.data(), largest.points.data(), kSizes[2]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nTime per corner against the smallest face:\n");
    PrintScaling("star", MakeStar);
    PrintScaling("comb", MakeComb);
    return 0;
}
