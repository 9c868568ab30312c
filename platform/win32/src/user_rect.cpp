// Rectangle helpers.
#include <algorithm>

#include "gdi_region.h"
#include "user_internal.h"

using palix::RectEmpty;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Negative amounts shrink the rectangle and can make the edges cross: {0, 0, 10, 10} with dx -6
// gets left 6 and right 4.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = palix::RectIntersect(*a, *b);
  return !RectEmpty(*dst);
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle adds nothing, wherever it lies; without this case its position would
  // stretch the union.
  if (RectEmpty(*a)) {
    *dst = RectEmpty(*b) ? RECT{0, 0, 0, 0} : *b;
  } else if (RectEmpty(*b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !RectEmpty(*dst);
}

BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Only a b that covers a whole side of a takes something off.
  RECT r = *a;
  RECT i = palix::RectIntersect(*a, *b);
  // Taking {0, 0, 10, 4} from {0, 0, 10, 10} leaves {0, 4, 10, 10}. A band through the middle
  // touches neither edge and changes nothing, as the rest would be two rectangles. A full cover
  // moves top down to bottom, and the empty result is stored as zeros.
  if (!RectEmpty(i)) {
    if (i.left <= r.left && i.right >= r.right) {
      if (i.top <= r.top) r.top = std::min(r.bottom, i.bottom);
      else if (i.bottom >= r.bottom) r.bottom = std::max(r.top, i.top);
    } else if (i.top <= r.top && i.bottom >= r.bottom) {
      if (i.left <= r.left) r.left = std::min(r.right, i.right);
      else if (i.right >= r.right) r.right = std::max(r.left, i.left);
    }
  }
  *dst = RectEmpty(r) ? RECT{0, 0, 0, 0} : r;
  return !RectEmpty(*dst);
}

// Null counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || RectEmpty(*rect); }

// The right and bottom edges lie outside, so of two rectangles that share an edge just one holds a
// point on it.
BOOL PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
