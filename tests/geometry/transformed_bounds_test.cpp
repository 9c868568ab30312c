// A box's transformed bounds are found axis by axis where the matrix is
// affine and the corners where that could give other floats: both ways must
// give exactly what the 8 corners, each transformed and divided by its w,
// give when reduced to their extremes (from 1e17 and -1e17).
#include "scene/VmBBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Bounds {
    float minimum[3];
    float maximum[3];
};

// The definition: every corner through the matrix, then the extremes.
Bounds OfTheCorners(const VmBBox& box, const VmMatrix4& matrix)
{
    Bounds b{{1e17f, 1e17f, 1e17f}, {-1e17f, -1e17f, -1e17f}};
    for (int i = 0; i < 8; ++i) {
        const float corner[3] = {(i & 1) ? box.m_min[0] : box.m_max[0], (i & 2) ? box.m_min[1] : box.m_max[1],
                                 (i & 4) ? box.m_min[2] : box.m_max[2]};
        float p[3];
        matrix.TransformPoint(p, corner);
        for (int k = 0; k < 3; ++k) {
            if (p[k] < b.minimum[k])
                b.minimum[k] = p[k];
            if (p[k] > b.maximum[k])
                b.maximum[k] = p[k];
        }
    }
    return b;
}

std::string Text(const float v[3])
{
    return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
}

struct Case {
    const char* name;
    float low[3];
    float high[3];
    float matrix[16];
};

TEST(TransformedBounds, AreExactlyThoseOfTheEightCorners)
{
    const Case cases[] = {
        {"identity", {-1, -2, -3}, {1, 2, 3}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"turned, scaled and moved", {0.3f, -7.1f, 2}, {9.7f, 3.3f, 2.5f},
         {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 2, 0, 10.1f, -3.7f, 0.25f, 1}},
        {"sheared, in no order", {5, 6, 7}, {-5, 1, 2}, {1, 0.3f, -0.7f, 0, 0.2f, 1, 0.9f, 0, -0.4f, 0.1f, 1, 0, 1, 2, 3, 1}},
        {"a result of 0", {-1, -1, -1}, {1, 1, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1}},
        // Axis by axis the largest z would be -0; the first corner to reach
        // 0 gives +0.
        {"zeros of both signs", {0, 0, 1}, {0, -0.0f, -0.0f},
         {-0.0f, 1, -1, 0, -1, -1, -1, 0, 0, -1, -0.0f, 0, -1, 0, -0.0f, 1}},
        {"signed zeros", {-0.0f, 0, -0.0f}, {0, -0.0f, 0}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.0f, 0, -0.0f, 0, 0, 1}},
        {"flattened", {-2, -3, -4}, {2, 3, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9, 1}},
        {"beyond 1e17", {1e18f, -1e18f, 1}, {2e18f, -5e17f, 2}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"overflowing", {-1e38f, 0, 0}, {1e38f, 1, 1}, {10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"an infinite box", {-kInf, 0, 0}, {1, 1, 1}, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
        {"a NaN in the matrix", {0, 0, 0}, {1, 2, 3}, {kNaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"a perspective", {-1, -1, 1}, {1, 1, 2}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"a w of 2", {-1, -1, -1}, {3, 2, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 2}},
        // Under the identity a zero of either sign comes out +0; an infinity
        // or a NaN makes the other axes' zero terms NaN.
        {"the identity over zeros, in no order", {-0.0f, 5, 0}, {-0.0f, -3, -0.0f},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"the identity over an infinity", {0, -kInf, 0}, {1, 1, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"the identity over a NaN", {0, 0, 0}, {1, kNaN, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        VmBBox box;
        std::memcpy(box.m_min, c.low, sizeof c.low);
        std::memcpy(box.m_max, c.high, sizeof c.high);
        const VmMatrix4 matrix(c.matrix);
        const Bounds expected = OfTheCorners(box, matrix);
        Bounds got{};
        box.TransformedBounds(got.minimum, got.maximum, matrix);
        EXPECT_EQ(std::memcmp(got.minimum, expected.minimum, sizeof got.minimum), 0)
            << c.name << ": minimum " << Text(got.minimum) << ", the corners' " << Text(expected.minimum);
        EXPECT_EQ(std::memcmp(got.maximum, expected.maximum, sizeof got.maximum), 0)
            << c.name << ": maximum " << Text(got.maximum) << ", the corners' " << Text(expected.maximum);
    }
}

}  // namespace
