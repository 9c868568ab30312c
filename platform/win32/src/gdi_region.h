// A set of pixels as disjoint rectangles: update regions of windows and the
// clipping of device contexts.
#pragma once

#include <win/types.h>

#include <vector>

namespace palix {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect) { Add(rect); }

  bool Empty() const { return rects_.empty(); }
  RECT Bounds() const;
  const std::vector<RECT>& Rects() const { return rects_; }
  bool Contains(int x, int y) const;

  void Clear() { rects_.clear(); }
  void Add(const RECT& rect);
  void Add(const Region& other);
  void Subtract(const RECT& rect);
  void Subtract(const Region& other);
  void Intersect(const RECT& rect);
  void Intersect(const Region& other);
  void Offset(int dx, int dy);

 private:
  std::vector<RECT> rects_;  // disjoint, none empty
};

// Rectangle helpers shared by the window system and GDI.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT RectIntersect(const RECT& a, const RECT& b);
// Grows `into` to cover `r` as well (an empty `into` becomes `r`).
void RectUnite(RECT& into, const RECT& r);
// Appends the parts of `a` outside `b` (at most four) to `out`.
void RectSubtract(const RECT& a, const RECT& b, std::vector<RECT>& out);

}  // namespace palix
