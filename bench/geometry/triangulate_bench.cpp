// Triangulation of a 1000-corner concave polygon (a star with alternating
// radii), reported in microseconds per polygon. The crease-angle normals of
// a subdivided sphere-like grid are timed beside it.
#include "scene/VmCreaseNormals.h"
#include "scene/VmTriangulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kCorners = 1000;

void MakeStar(int corners, std::vector<float>& points, std::vector<int32_t>& indices)
{
    points.clear();
    indices.clear();
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * 3.14159265358979 * i / corners;
        const double r = (i % 2) ? 0.6 : 1.0;
        points.push_back(static_cast<float>(r * std::cos(a)));
        points.push_back(static_cast<float>(r * std::sin(a)));
        points.push_back(0.0f);
        indices.push_back(i);
    }
}

void BM_TriangulateConcave1000(benchmark::State& state)
{
    std::vector<float> points;
    std::vector<int32_t> indices;
    MakeStar(kCorners, points, indices);
    VmTriangulator triangulator;
    for (auto _ : state) {
        int ok = triangulator.Triangulate(indices.data(), points.data(), kCorners);
        benchmark::DoNotOptimize(ok);
        if (!ok || triangulator.GetTriangleCount() != kCorners - 2)
            state.SkipWithError("triangulation failed");
    }
    state.SetItemsProcessed(state.iterations() * kCorners);
}
BENCHMARK(BM_TriangulateConcave1000)->Unit(benchmark::kMicrosecond);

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

} // namespace
