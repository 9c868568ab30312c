/*
 * Keeps an area as a list of rectangles that never overlap, with the edge arithmetic that this
 * needs. RectSubtract is the core: Region cuts rectangles into leftover pieces with it, both when
 * adding and when removing area. Adding appends just the parts not yet covered, so the list stays
 * disjoint and free of empty entries. Right and bottom edges are exclusive throughout. The list is
 * neither merged nor sorted, so equal areas can be held as different lists.
 */
#include "gdi_region.h"

#include <algorithm>

namespace palix {

RECT RectIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that miss each other give crossed edges here; folding them to zeros gives one form
  // for an empty result.
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

void RectUnite(RECT& into, const RECT& r) {
  if (RectEmpty(r)) return;
  // An empty target must be replaced, not grown, or its meaningless corner would stretch the
  // result.
  if (RectEmpty(into)) {
    into = r;
    return;
  }
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
}

// Example: a = {0,0,10,10} and b = {2,3,5,6} give {0,0,10,3}, {0,6,10,10}, {0,3,2,6} and
// {5,3,10,6}. Their areas sum to 91, which is 100 less the overlap of 9.
void RectSubtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i = RectIntersect(a, b);
  if (RectEmpty(i)) {
    if (!RectEmpty(a)) out.push_back(a);
    return;
  }
  // Bands above and below the overlap take the full width; the two side
  // pieces take the overlap's height.
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Each stored rectangle cuts the new one down further, and what survives them all is appended.
// Stored rectangles are not changed.
void Region::Add(const RECT& rect) {
  if (RectEmpty(rect)) return;
  std::vector<RECT> pieces{rect};
  for (const RECT& e : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) RectSubtract(p, e, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& other) {
  for (const RECT& r : other.rects_) Add(r);
}

void Region::Subtract(const RECT& rect) {
  if (RectEmpty(rect)) return;
  std::vector<RECT> next;
  for (const RECT& e : rects_) RectSubtract(e, rect, next);
  rects_.swap(next);
}

void Region::Subtract(const Region& other) {
  for (const RECT& r : other.rects_) Subtract(r);
}

void Region::Intersect(const RECT& rect) {
  std::vector<RECT> next;
  for (const RECT& e : rects_) {
    RECT i = RectIntersect(e, rect);
    if (!RectEmpty(i)) next.push_back(i);
  }
  rects_.swap(next);
}

// Both lists are disjoint, so the pairwise overlaps are disjoint too and need no further cutting.
void Region::Intersect(const Region& other) {
  std::vector<RECT> next;
  for (const RECT& e : rects_)
    for (const RECT& o : other.rects_) {
      RECT i = RectIntersect(e, o);
      if (!RectEmpty(i)) next.push_back(i);
    }
  rects_.swap(next);
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

}  // namespace palix
