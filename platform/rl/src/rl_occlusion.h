// What the opaque faces of a render hide, kept coarsely over the viewport:
// the parts of the scene that lie wholly behind them need not be drawn, and
// the picture is the same without them.
//
// The viewport is cut into blocks of kBlock x kBlock pixels. A block is
// covered once a triangle drawn with depth writes holds all of it; it then
// keeps the farthest depth that triangle has over the block (the nearest
// such triangle's, of all that cover it). Every pixel of a covered block
// is at least that near in the depth buffer, whatever order the triangles
// are drawn in, so anything farther by a margin over the whole of a
// rectangle of covered blocks fails the depth test everywhere it could be
// drawn.
#pragma once

#include <vector>

namespace rl {

// A corner of a triangle in the viewport: pixels from its corner (x to the
// right, y up, as GL's window coordinates) and the depth the depth buffer
// holds for it.
struct ScreenPoint {
  double x, y, z;
};

class CoarseDepth {
 public:
  static constexpr int kBlock = 4;
  // Depth by which what is hidden lies behind: far more than the rounding
  // of the rasterizer's depths, which are single precision.
  static constexpr double kDepthMargin = 1e-5;
  // Corners of a polygon Cover takes at most.
  static constexpr int kMaxCorners = 16;

  // An empty viewport of `width` x `height` pixels.
  void Begin(int width, int height);
  // A convex polygon of `n` corners (in order, either way round), drawn
  // with depth writes as the fan of triangles from its first corner, that
  // lies wholly between the front and back planes (a clipped one covers
  // less than its corners say). The fan's triangles need not lie in one
  // plane: over each block the farthest of their planes is taken. False
  // where the polygon is not convex (nothing is then taken: its triangles
  // are to be given one by one). Nothing is taken either of a polygon with
  // a corner far outside the viewport, whose edges' places are not known
  // well enough.
  bool Cover(const ScreenPoint* corner, int n);
  // Whether whatever lies within the rectangle (pixels, bounds included)
  // at depth `z` or farther is hidden. Past kChecksPerBlock blocks looked
  // at for each block of the viewport since Begin, nothing is (a view of
  // many large parts each seen at some corner would otherwise cost more
  // than drawing them).
  bool Hides(double x0, double y0, double x1, double y1, double z);

 private:
  static constexpr long kChecksPerBlock = 64;
  long checks_left_ = 0;
  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  std::vector<double> far_;  // per block, row by row; +infinity while not covered
};

}  // namespace rl
