// The coarse depth of what a render has drawn, given faces whose corners lie
// outside the viewport, near or very far (a world's large faces seen from
// close by), or are no numbers: what it says is hidden is, and no number of
// theirs becomes a block's row or column before it is bounded.
#include <gtest/gtest.h>

#include <limits>

#include "rl_occlusion.h"

namespace {

using rl::CoarseDepth;
using rl::ScreenPoint;

constexpr int kWidth = 64, kHeight = 48;
constexpr double kHuge = 1e30;

struct Quad {
  const char* name;
  double x0, y0, x1, y1;  // its corners' extremes, in pixels
  bool covers;            // the viewport
};

TEST(RlOcclusion, FacesReachingOutsideTheViewportCoverOnlyWhatTheyHoldOfIt) {
  const Quad quads[] = {
      {"larger than the viewport", -1e6, -1e6, 1e6, 1e6, true},
      {"reaching out on the left and below", -1e6, -1e6, kWidth + 10.0, kHeight + 10.0, true},
      {"reaching out on the right and above", -10, -10, 1e6, 1e6, true},
      // Its edges' places are not known to a pixel: it is left out.
      {"reaching very far out", -kHuge, -kHuge, kHuge, kHuge, false},
      {"very far on the left", -kHuge, -kHuge, -1e29, kHuge, false},
      {"very far on the right", kWidth + 1e29, -kHuge, kHuge, kHuge, false},
      {"very far below", -kHuge, -kHuge, kHuge, -1e29, false},
      {"very far above", -kHuge, kHeight + 1e29, kHuge, kHuge, false},
      {"just beside, on the left", -1e6, -10, -1, kHeight + 10.0, false},
      {"just beside, above", -10, kHeight + 1.0, kWidth + 10.0, 1e6, false},
  };
  for (const Quad& q : quads) {
    SCOPED_TRACE(q.name);
    CoarseDepth depth;
    depth.Begin(kWidth, kHeight);
    const ScreenPoint corners[4] = {{q.x0, q.y0, 0.5}, {q.x1, q.y0, 0.5}, {q.x1, q.y1, 0.5}, {q.x0, q.y1, 0.5}};
    EXPECT_TRUE(depth.Cover(corners, 4));
    // What lies behind it over the viewport, however far the rectangle
    // reaches; nothing in front of it.
    EXPECT_EQ(depth.Hides(0, 0, kWidth, kHeight, 0.6), q.covers);
    EXPECT_EQ(depth.Hides(-kHuge, -kHuge, kHuge, kHuge, 0.6), q.covers);
    EXPECT_FALSE(depth.Hides(0, 0, kWidth, kHeight, 0.4));
  }
}

TEST(RlOcclusion, CornersThatAreNoNumbersCoverNothing) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const ScreenPoint faces[][3] = {
      {{-inf, -inf, 0.5}, {inf, -inf, 0.5}, {0, inf, 0.5}},
      {{0, 0, 0.5}, {kWidth, 0, 0.5}, {nan, kHeight, 0.5}},
      {{nan, nan, nan}, {kWidth, 0, 0.5}, {0, kHeight, 0.5}},
      {{-10, -10, nan}, {kWidth + 100.0, -10, 0.5}, {-10, kHeight + 100.0, 0.5}},
  };
  for (const auto& face : faces) {
    CoarseDepth depth;
    depth.Begin(kWidth, kHeight);
    depth.Cover(face, 3);
    EXPECT_FALSE(depth.Hides(0, 0, kWidth, kHeight, 0.9));
    EXPECT_FALSE(depth.Hides(-inf, -inf, inf, inf, 0.9));
    EXPECT_FALSE(depth.Hides(nan, 0, kWidth, kHeight, 0.9));
  }
}

}  // namespace
