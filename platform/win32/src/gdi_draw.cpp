// Drawing primitives: rectangle fills, lines with pens, outlines, ellipses,
// polygons and single pixels. Every write goes through the target's clip.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace palix {

namespace {

// Dash patterns of the cosmetic pen styles, in pixels on, off, on, ...
struct Dashes {
  // Each table below has an even count, so an even index is a drawn run and an odd one a gap, and
  // this stays true after the index wraps to 0. DrawLine depends on that parity.
  int count;
  int lengths[6];
};
// One period is 24 pixels: 18 drawn, then 6 of gap. Entries of the length array past the count
// stay zero and are not reached, because the index wraps at the count.
constexpr Dashes kDash{2, {18, 6}};
constexpr Dashes kDot{2, {3, 3}};
constexpr Dashes kDashDot{4, {9, 6, 3, 6}};
constexpr Dashes kDashDotDot{6, {9, 3, 3, 3, 3, 3}};

// Hatch patterns, 8 x 8, one byte per row (most significant bit left).
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Works on all 24 colour bits at once. R2_XORPEN is 7, so the table is 6, binary 0110: entries 1
// (pen 0, destination 1) and 2 (pen 1, destination 0) are set, which is pen XOR destination.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dest) {
  // The binary raster operation's code minus one is a truth table indexed
  // by pen bit * 2 + destination bit.
  unsigned table = static_cast<unsigned>(rop2 - 1) & 15;
  switch (table) {
    case 12: return pen;  // R2_COPYPEN
    case 10: return dest;  // R2_NOP
    default: break;
  }
  uint32_t r = 0;
  // Each set table entry contributes the bit positions where the pen and destination have that
  // combination; together the entries cover the result.
  for (unsigned i = 0; i < 4; ++i)
    if (table & (1u << i)) r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dest : ~dest);
  // The complements above set the unused top byte, so it is cut off here.
  return r & 0xFFFFFF;
}

// Takes surface coordinates, so callers add the target origin first. The old pixel is read before
// the write because the raster operation may need it, and the damage grows by this one pixel.
void Plot(Target& t, int sx, int sy, uint32_t color, int rop2) {
  // The bounds are tested apart from the clip so that the row address stays inside the surface
  // whatever the clip holds.
  if (sx < 0 || sy < 0 || sx >= t.surface->width || sy >= t.surface->height) return;
  if (!t.clip.Contains(sx, sy)) return;
  uint32_t* at = t.surface->Row(sy) + sx;
  PutPixel(t, at, ApplyRop2(rop2, color, *at));
  t.Damage(RECT{sx, sy, sx + 1, sy + 1});
}

uint32_t PenPixel(DcObject& dc, const PenObject& pen) { return ToPixel(ResolveColor(dc, pen.color)); }

// Draws the pen's footprint at a logical point.
void PenDot(DcObject& dc, Target& t, const PenObject& pen, int x, int y, uint32_t color) {
  // Width 0 is a legal pen width and draws one pixel. The footprint is a square around the point:
  // width 3 at x = 10 covers 9 to 11, width 2 covers 9 and 10.
  int w = std::max(1, pen.width);
  int sx = x + t.origin.x - w / 2, sy = y + t.origin.y - w / 2;
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < w; ++i) Plot(t, sx + i, sy + j, color, dc.s.rop2);
}

// A line from a to b, b excluded, in logical coordinates.
void DrawLine(DcObject& dc, Target& t, POINT a, POINT b) {
  const PenObject* pen = dc.s.pen.get();
  // A missing pen and a PS_NULL pen both draw nothing, so callers such as Polygon need no test of
  // their own.
  if (!pen || pen->style == PS_NULL) return;
  const Dashes* dashes = nullptr;
  // Dash patterns apply to pens up to one pixel wide; a wider pen with a dash style is drawn
  // solid.
  if (pen->width <= 1) {
    switch (pen->style) {
      case PS_DASH: dashes = &kDash; break;
      case PS_DOT: dashes = &kDot; break;
      case PS_DASHDOT: dashes = &kDashDot; break;
      case PS_DASHDOTDOT: dashes = &kDashDotDot; break;
      default: break;
    }
  }
  uint32_t color = PenPixel(dc, *pen);
  uint32_t gap = ToPixel(ResolveColor(dc, dc.s.bkColor));
  // Bresenham's algorithm with dy kept negative, so one error term serves all directions. From
  // (0,0) to (3,1): dx = 3, dy = -1, err = 2, and the plotted points are (0,0), (1,0) and (2,1).
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int stepX = a.x < b.x ? 1 : -1, stepY = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  int dash = 0, left = dashes ? dashes->lengths[0] : 0;
  // The loop ends on reaching b without plotting it, so joined segments don't touch a shared
  // vertex twice, which matters for XOR pens. A line with equal ends draws nothing.
  while (x != b.x || y != b.y) {
    bool on = !dashes || (dash % 2) == 0;
    // Gaps are painted in the background colour when the mode is OPAQUE and left alone otherwise.
    // They pass through the same pen footprint and rop2 as the dashes.
    if (on)
      PenDot(dc, t, *pen, x, y, color);
    else if (dc.s.bkMode == OPAQUE)
      PenDot(dc, t, *pen, x, y, gap);
    // Run lengths count steps along the line, not distance, so a diagonal dash looks longer. The
    // pattern starts afresh with each call, hence at each segment of a polyline.
    if (dashes && --left == 0) {
      dash = (dash + 1) % dashes->count;
      left = dashes->lengths[dash];
    }
    // Doubled once before both tests: the first test changes err, and the second must still judge
    // the old value. When both pass, the step is diagonal.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += stepX;
    }
    if (e2 <= dx) {
      err += dx;
      y += stepY;
    }
  }
}

// Swaps reversed edges and keeps right and bottom exclusive, so 10..4 becomes 4..10. This is what
// lets PatBlt take a negative width or height.
RECT Normalized(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Runs fn(dc, target) on a context's target; false when it draws nowhere.
template <typename Fn>
BOOL WithTarget(HDC hdc, Fn fn) {
  // Held until fn and FinishTarget are done. Callers such as FillRect already hold it when they
  // get here, so the lock has to allow re-entry on the same thread.
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  Target t;
  if (!ResolveTarget(*dc, t)) return TRUE;  // nothing visible is still success
  fn(*dc, t);
  // Comes after fn because the drawing code collects its damage in the target, and this call
  // reports it.
  FinishTarget(t);
  return TRUE;
}

// Right and bottom are exclusive, so the far corners lie one pixel inside. As DrawLine leaves out
// its end, each edge adds the corner it starts from: a 4 x 3 rectangle gives 3 + 2 + 3 + 2 = 10
// distinct pixels.
void OutlineRect(DcObject& dc, Target& t, RECT r) {
  POINT p[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
  for (int i = 0; i < 4; ++i) DrawLine(dc, t, p[i], p[i + 1]);
}

}  // namespace

// The operation's truth table sits in bits 16 to 23 of the code; the rest is ignored. The cases
// listed are shortcuts that agree with the general loop for 24-bit input.
uint32_t ApplyRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  unsigned code = (rop >> 16) & 0xFF;
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0xAA: return d;
    default: break;
  }
  // The code is a truth table indexed by pattern * 4 + source * 2 + dest.
  uint32_t r = 0;
  // PATINVERT has code 0x5A, binary 01011010: entries 1, 3, 4 and 6 are set, exactly those where
  // pattern and destination differ, so the loop would also yield p ^ d.
  for (unsigned i = 0; i < 8; ++i)
    if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

// Takes surface coordinates. BS_NULL is not handled here and would come out as a plain colour;
// FillWithBrush returns before asking.
uint32_t BrushPixel(DcObject& dc, const BrushObject& brush, int sx, int sy, const Target& t) {
  switch (brush.style) {
    case BS_HATCHED: {
      // Removing the target origin and adding the viewport origin gives device coordinates, so the
      // hatch is anchored at the brush origin rather than at the filled rectangle, and adjoining
      // fills line up. The second modulo handles negatives: -3 % 8 is -3, plus 8 is 5.
      int x = ((sx - t.origin.x + dc.s.viewportOrg.x - dc.s.brushOrg.x) % 8 + 8) % 8;
      int y = ((sy - t.origin.y + dc.s.viewportOrg.y - dc.s.brushOrg.y) % 8 + 8) % 8;
      int h = std::clamp(brush.hatch, 0, 5);
      // Column 0 tests the top bit of the row byte, column 7 the lowest.
      bool line = (kHatches[h][y] & (0x80 >> x)) != 0;
      return ToPixel(ResolveColor(dc, line ? brush.color : dc.s.bkColor));
    }
    case BS_PATTERN: {
      // A BS_PATTERN brush must carry a pattern bitmap; CreatePatternBrush sets it together with
      // the style.
      const Surface& p = brush.pattern->bits;
      // An empty pattern would make the modulo below divide by zero.
      if (p.width <= 0 || p.height <= 0) return 0;
      int x = ((sx - t.origin.x + dc.s.viewportOrg.x - dc.s.brushOrg.x) % p.width + p.width) % p.width;
      int y = ((sy - t.origin.y + dc.s.viewportOrg.y - dc.s.brushOrg.y) % p.height + p.height) % p.height;
      uint32_t v = p.Row(y)[x];
      // A monochrome pattern takes the context's colours: 0 is the text
      // colour, 1 the background colour.
      if (brush.pattern->Mono()) return ToPixel(ResolveColor(dc, v ? dc.s.bkColor : dc.s.textColor));
      return v;
    }
    default:
      // A system colour is looked up again at each use, so the brush follows later colour changes
      // instead of the value stored at creation.
      return ToPixel(ResolveColor(dc, brush.sysColor >= 0 ? GetSysColor(brush.sysColor) : brush.color));
  }
}

// The rectangle is in logical coordinates, since t.origin already includes the viewport origin. A
// BS_NULL brush draws nothing, whereas a null pointer means pattern 0 and still runs the
// operation, as InvertRect needs.
void FillWithBrush(DcObject& dc, Target& t, const RECT& deviceRect, const BrushObject* brush, DWORD rop) {
  if (brush && brush->style == BS_NULL) return;
  RECT r = Normalized(deviceRect);
  OffsetRect(&r, t.origin.x, t.origin.y);
  // A solid brush copied as it is fills rows with one value.
  bool plain = rop == PATCOPY && brush && brush->style == BS_SOLID;
  uint32_t solid = 0;
  if (plain) {
    // Any position will do here, because a solid colour doesn't depend on it.
    solid = BrushPixel(dc, *brush, 0, 0, t);
    // The row fill below bypasses PutPixel, so the rounding to black or white has to happen
    // beforehand.
    if (t.mono) solid = MonoPixel(solid);
  }
  // The clip is walked rectangle by rectangle and damage is added just for the parts touched. Rows
  // are addressed straight from the intersection, so the clip must lie within the surface.
  for (const RECT& c : t.clip.Rects()) {
    RECT i = RectIntersect(r, c);
    if (RectEmpty(i)) continue;
    if (plain) {
      for (int y = i.top; y < i.bottom; ++y) std::fill(t.surface->Row(y) + i.left, t.surface->Row(y) + i.right, solid);
      t.Damage(i);
      continue;
    }
    for (int y = i.top; y < i.bottom; ++y) {
      uint32_t* row = t.surface->Row(y);
      for (int x = i.left; x < i.right; ++x) {
        uint32_t pat = brush ? BrushPixel(dc, *brush, x, y, t) : 0;
        // There is no source bitmap in a fill, so the source operand is 0. The destination is read
        // from the same pixel before it is overwritten.
        PutPixel(t, row + x, ApplyRop3(rop, pat, 0, row[x]));
      }
    }
    t.Damage(i);
  }
}

}  // namespace palix

using namespace palix;

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return FALSE;
  // Taken before the brush lookup and kept during the fill, so brush and context are seen in one
  // consistent state. The lookup also accepts COLOR_x + 1 values.
  Lock lock(GlobalMutex());
  auto b = FindBrush(brush);
  if (!b) return FALSE;
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    FillWithBrush(dc, t, *rect, b.get(), PATCOPY);
  });
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return FALSE;
  Lock lock(GlobalMutex());
  auto b = FindBrush(brush);
  if (!b) return FALSE;
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    RECT r = Normalized(*rect);
    // An empty rectangle has no border, yet the one-pixel strips below would still have an area.
    if (RectEmpty(r)) return;
    // Four strips, each one pixel thick, drawn with the brush and not the pen. The corners are
    // painted twice, which is harmless: PATCOPY ignores the destination and the pattern depends on
    // position alone.
    FillWithBrush(dc, t, RECT{r.left, r.top, r.right, r.top + 1}, b.get(), PATCOPY);
    FillWithBrush(dc, t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b.get(), PATCOPY);
    FillWithBrush(dc, t, RECT{r.left, r.top, r.left + 1, r.bottom}, b.get(), PATCOPY);
    FillWithBrush(dc, t, RECT{r.right - 1, r.top, r.right, r.bottom}, b.get(), PATCOPY);
  });
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    // DSTINVERT uses the destination alone, so no brush is needed.
    FillWithBrush(dc, t, *rect, nullptr, DSTINVERT);
  });
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    RECT r = Normalized(*rect);
    if (RectEmpty(r)) return;
    // Every other pixel of the border is inverted, so drawing it twice
    // restores what was there.
    auto dot = [&](int x, int y) {
      // XOR with 0xFFFFFF inverts the pixel. The parity uses logical coordinates, so the same
      // rectangle picks the same dots on a second call and the two cancel out.
      if (((x + y) & 1) == 0) Plot(t, x + t.origin.x, y + t.origin.y, 0xFFFFFF, R2_XORPEN);
    };
    for (int x = r.left; x < r.right; ++x) {
      dot(x, r.top);
      // In a rectangle one row high, top and bottom coincide, and a second inversion would undo
      // the first. The column test below guards one-pixel widths likewise.
      if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    // Leaves out the first and last rows, whose corners the loop above has already inverted.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
      dot(r.left, y);
      if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    (void)dc;
  });
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    // Negative sizes extend to the left or upwards: x = 10 with width -4 fills 6 up to 10.
    FillWithBrush(dc, t, RECT{x, y, x + width, y + height}, dc.s.brush.get(), rop);
  });
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  // The old position is optional. It is copied out before the new one is stored.
  if (old) *old = dc->s.position;
  dc->s.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT point) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc || !point) return FALSE;
  *point = dc->s.position;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  POINT from = dc->s.position;
  // The position moves before the target is resolved, so it advances even when nothing is visible.
  // WithTarget would skip its callback then, which is why this function spells the steps out.
  dc->s.position = POINT{x, y};
  Target t;
  if (!ResolveTarget(*dc, t)) return TRUE;
  DrawLine(*dc, t, from, POINT{x, y});
  FinishTarget(t);
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  // Neither reads nor moves the current position. The last point stays unplotted because DrawLine
  // excludes its end.
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    for (int i = 0; i + 1 < count; ++i)
      DrawLine(dc, t, points[i], points[i + 1]);
  });
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    // Interior by the alternate (even-odd) rule, sampled at pixel centres.
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
      top = std::min(top, static_cast<int>(points[i].y));
      bottom = std::max(bottom, static_cast<int>(points[i].y));
    }
    std::vector<double> xs;
    for (int y = top; y < bottom; ++y) {
      // Vertices are integers and the sample row is at a half, so the row can't hit a vertex, and
      // horizontal edges fail the crossing test. That also keeps the division from meeting a zero
      // height.
      double cy = y + 0.5;
      xs.clear();
      for (int i = 0; i < count; ++i) {
        POINT a = points[i], b = points[(i + 1) % count];
        if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
          xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
      }
      // A closed outline crosses the row an even number of times, so the sorted crossings pair up
      // into inside spans.
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        // Picks pixels whose centres lie from the left crossing up to, but not including, the
        // right one. For the triangle (0,0), (4,0), (0,4), row 0 crosses at 0 and 3.5, giving x0 =
        // 0 and x1 = 3, so pixels 0 to 2.
        int x0 = static_cast<int>(std::ceil(xs[k] - 0.5)), x1 = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
        FillWithBrush(dc, t, RECT{x0, y, x1, y + 1}, dc.s.brush.get(), PATCOPY);
      }
    }
    // The outline follows the fill so that it lies on top; the modulo closes the figure back to
    // the first point.
    for (int i = 0; i < count; ++i) {
      POINT a = points[i], b = points[(i + 1) % count];
      DrawLine(dc, t, a, b);
    }
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    RECT r = Normalized(RECT{left, top, right, bottom});
    bool pen = dc.s.pen && dc.s.pen->style != PS_NULL;
    // Without a pen the figure is one pixel smaller each way.
    RECT inner = pen ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
    // For 0, 0, 10, 10 with a pen the fill covers 1 to 8 and the outline runs along 0 and 9;
    // without one the fill covers 0 to 8. Filling first lets a wide pen overlap the interior.
    FillWithBrush(dc, t, inner, dc.s.brush.get(), PATCOPY);
    if (pen) OutlineRect(dc, t, r);
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    RECT r = Normalized(RECT{left, top, right, bottom});
    // Also guarantees radii above zero for the divisions below.
    if (RectEmpty(r)) return;
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
    // Tests the pixel centre against the ellipse equation. In a 4 x 4 box, pixel (0,0) gives
    // 0.5625 + 0.5625 = 1.125 and is out, while (1,0) gives 0.0625 + 0.5625 = 0.625 and is in.
    auto inside = [&](int x, int y) {
      double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      return u * u + v * v <= 1.0;
    };
    bool pen = dc.s.pen && dc.s.pen->style != PS_NULL;
    uint32_t penColor = pen ? PenPixel(dc, *dc.s.pen) : 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if (!inside(x, y)) continue;
        // An inside pixel with an outside neighbour to the left, right, above or below belongs to
        // the outline. The 4 x 4 case has 8 such pixels around 4 interior ones.
        bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
        if (edge && pen)
          PenDot(dc, t, *dc.s.pen, x, y, penColor);
        else
          FillWithBrush(dc, t, RECT{x, y, x + 1, y + 1}, dc.s.brush.get(), PATCOPY);
      }
  });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  // Stays the answer for an unknown context, one that draws nowhere, and a pixel outside the
  // surface or clip.
  COLORREF result = CLR_INVALID;
  WithTarget(hdc, [&](DcObject& dc, Target& t) {
    uint32_t p = ToPixel(ResolveColor(dc, color));
    int sx = x + t.origin.x, sy = y + t.origin.y;
    if (sx < 0 || sy < 0 || sx >= t.surface->width || sy >= t.surface->height || !t.clip.Contains(sx, sy)) return;
    uint32_t* at = t.surface->Row(sy) + sx;
    PutPixel(t, at, p);
    t.Damage(RECT{sx, sy, sx + 1, sy + 1});
    // Read back after the write, so a monochrome target reports the black or white actually
    // stored. The pixel ignores rop2.
    result = ToColorRef(*at);
  });
  return result;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  COLORREF result = CLR_INVALID;
  WithTarget(hdc, [&](DcObject&, Target& t) {
    int sx = x + t.origin.x, sy = y + t.origin.y;
    // Reading obeys the clip too: a pixel that exists but is clipped out gives CLR_INVALID.
    if (sx < 0 || sy < 0 || sx >= t.surface->width || sy >= t.surface->height || !t.clip.Contains(sx, sy)) return;
    result = ToColorRef(t.surface->Row(sy)[sx]);
  });
  return result;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  Lock lock(GlobalMutex());
  auto b = FindBrush(brush);
  auto rg = Find<RegionObject>(region, GdiType::Region);
  if (!b || !rg) return FALSE;
  return WithTarget(hdc, [&](DcObject& dc, Target& t) {
    // The region's rectangles are taken as logical coordinates and go through the same origin
    // shift and clipping as any other fill.
    for (const RECT& r : rg->region.Rects()) FillWithBrush(dc, t, r, b.get(), PATCOPY);
  });
}
