// Coarse depth of what a render has drawn (rl_occlusion.h).
#include "rl_occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rl {

namespace {

// How far inside its edges a block must lie, in pixels: the rasterizer
// snaps corners to a fraction of a pixel, and a block's pixel centres lie
// half a pixel inside it besides.
constexpr double kEdgeMargin = 0.01;
// How far outside the viewport a corner of a polygon Cover takes may lie,
// in pixels: its edges are then placed to within 1e-7 of a pixel, well
// inside their margin.
constexpr double kReach = 1e8;

}  // namespace

void CoarseDepth::Begin(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  columns_ = (width_ + kBlock - 1) / kBlock;
  rows_ = (height_ + kBlock - 1) / kBlock;
  far_.assign(size_t(columns_) * size_t(rows_), std::numeric_limits<double>::infinity());
  checks_left_ = long(far_.size()) * kChecksPerBlock;
}

bool CoarseDepth::Cover(const ScreenPoint* corner, int n) {
  if (n < 3 || n > kMaxCorners) return false;
  double lowest = corner[0].y, highest = lowest, leftmost = corner[0].x, rightmost = leftmost;
  for (int i = 1; i < n; ++i) {
    lowest = std::min(lowest, corner[i].y);
    highest = std::max(highest, corner[i].y);
    leftmost = std::min(leftmost, corner[i].x);
    rightmost = std::max(rightmost, corner[i].x);
  }
  // Narrower or lower than a block: it holds none whole (most faces of
  // what is far away).
  if (!(rightmost - leftmost >= kBlock && highest - lowest >= kBlock)) return true;
  // Its edges' lines are placed to within a unit in the last place of its
  // corners' coordinates: far enough out, that is more than the edges'
  // margin, and it is not taken.
  if (!(leftmost >= -kReach && rightmost <= width_ + kReach && lowest >= -kReach && highest <= height_ + kReach))
    return true;
  // The rows of blocks it crosses in the viewport, and the left edges of
  // the blocks of the viewport that lie within its width: none where it
  // lies beside the viewport.
  const double first_y = std::max(0.0, std::floor(lowest / kBlock));
  const double last_y = std::min(double(rows_ - 1), std::floor(highest / kBlock));
  const double first_x = std::max(0.0, std::ceil(leftmost / kBlock) * kBlock);
  const double last_x = std::min(double(columns_ - 1) * kBlock, rightmost - kBlock);
  if (!(first_y <= last_y && first_x <= last_x)) return true;
  const int first_row = int(first_y), last_row = int(last_y);
  // The turn of the corners: inside lies to the left of every edge walked
  // counter-clockwise.
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const ScreenPoint& p = corner[i];
    const ScreenPoint& q = corner[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  if (!(std::fabs(area) > 1e-6)) return n == 3;  // no area (or not a number)
  const double turn = area > 0 ? 1 : -1;
  // Inside where a*x + b*y + c >= the edge's margin, for each edge.
  double a[kMaxCorners], b[kMaxCorners], c[kMaxCorners], margin[kMaxCorners];
  for (int i = 0; i < n; ++i) {
    const ScreenPoint& from = corner[i];
    const ScreenPoint& to = corner[(i + 1) % n];
    a[i] = turn * (from.y - to.y);
    b[i] = turn * (to.x - from.x);
    c[i] = -(a[i] * from.x + b[i] * from.y);
    margin[i] = kEdgeMargin * std::sqrt(a[i] * a[i] + b[i] * b[i]);
  }
  // Convex: every corner inside every edge it is not on. (What every edge
  // keeps inside is then the polygon itself, which the fan covers.)
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (j != i && j != (i + 1) % n && !(a[i] * corner[j].x + b[i] * corner[j].y + c[i] > 0)) return n == 3;
  // The depth over the plane of each triangle of the fan:
  // z = zp + zq * x + zr * y.
  double zp[kMaxCorners], zq[kMaxCorners], zr[kMaxCorners];
  const int planes = n - 2;
  for (int t = 0; t < planes; ++t) {
    const ScreenPoint& p0 = corner[0];
    const ScreenPoint& p1 = corner[t + 1];
    const ScreenPoint& p2 = corner[t + 2];
    const double twice = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (!(std::fabs(twice) > 1e-9)) return n == 3;  // a sliver of the fan: its depth is not to be trusted
    zq[t] = ((p1.z - p0.z) * (p2.y - p0.y) - (p2.z - p0.z) * (p1.y - p0.y)) / twice;
    zr[t] = ((p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z)) / twice;
    zp[t] = p0.z - zq[t] * p0.x - zr[t] * p0.y;
  }
  // Most faces are flat: their triangles' planes agree, and the first
  // serves for all, raised by the most they part by over the face.
  int used = planes;
  if (planes > 1) {
    double parted = 0;
    for (int t = 1; t < planes; ++t)
      for (double x : {leftmost, rightmost})
        for (double y : {lowest, highest})
          parted = std::max(parted, std::fabs(zp[t] - zp[0] + (zq[t] - zq[0]) * x + (zr[t] - zr[0]) * y));
    if (parted <= 1e-9) {
      zp[0] += parted;
      used = 1;
    }
  }

  for (int row = first_row; row <= last_row; ++row) {
    const double y0 = double(row) * kBlock, y1 = y0 + kBlock;
    // The left edges of the blocks wholly inside: each edge bounds them
    // from one side, at the block's corner nearest to leaving it.
    double lo = first_x, hi = last_x;
    for (int i = 0; i < n && lo <= hi; ++i) {
      const double rest = margin[i] - c[i] - b[i] * (b[i] >= 0 ? y0 : y1);
      if (a[i] > 0)
        lo = std::max(lo, rest / a[i]);
      else if (a[i] < 0)
        hi = std::min(hi, rest / a[i] - kBlock);
      else if (rest > 0)
        hi = lo - 1;  // the edge runs along the row and leaves it outside
    }
    if (!(lo <= hi)) continue;
    const int first_column = int(std::ceil(lo / kBlock)), last_column = int(std::floor(hi / kBlock));
    double* out = &far_[size_t(row) * size_t(columns_)];
    if (used == 1) {
      // The farthest over a block at its corner farthest along the plane.
      const double at_row = zp[0] + (zq[0] >= 0 ? zq[0] * kBlock : 0) + zr[0] * (zr[0] >= 0 ? y1 : y0);
      for (int column = first_column; column <= last_column; ++column)
        out[column] = std::min(out[column], at_row + zq[0] * (double(column) * kBlock));
      continue;
    }
    for (int column = first_column; column <= last_column; ++column) {
      const double x0 = double(column) * kBlock;
      double farthest = -std::numeric_limits<double>::infinity();
      for (int t = 0; t < planes; ++t)
        farthest = std::max(farthest, zp[t] + zq[t] * (zq[t] >= 0 ? x0 + kBlock : x0) + zr[t] * (zr[t] >= 0 ? y1 : y0));
      out[column] = std::min(out[column], farthest);
    }
  }
  return true;
}

bool CoarseDepth::Hides(double x0, double y0, double x1, double y1, double z) {
  if (!(x0 <= x1 && y0 <= y1) || columns_ == 0 || rows_ == 0) return false;
  // A pixel is drawn where its centre is covered; the rectangle is widened
  // by a pixel for corners snapped outward.
  const double left = std::max(0.0, std::floor((x0 - 1) / kBlock));
  const double right = std::min(double(columns_ - 1), std::floor((x1 + 1) / kBlock));
  const double bottom = std::max(0.0, std::floor((y0 - 1) / kBlock));
  const double top = std::min(double(rows_ - 1), std::floor((y1 + 1) / kBlock));
  if (!(left <= right && bottom <= top)) return false;
  const int first_column = int(left), last_column = int(right), first_row = int(bottom), last_row = int(top);
  for (int row = first_row; row <= last_row; ++row) {
    const double* in = &far_[size_t(row) * size_t(columns_)];
    for (int column = first_column; column <= last_column; ++column) {
      if (--checks_left_ < 0 || !(z > in[column] + kDepthMargin)) return false;
    }
  }
  return true;
}

}  // namespace rl
