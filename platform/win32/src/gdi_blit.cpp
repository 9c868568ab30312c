// Block transfers: BitBlt and StretchBlt between contexts, and the
// device-independent bitmap transfers SetDIBitsToDevice, StretchDIBits,
// GetDIBits and SetDIBits.
//
// Stretching drops or repeats rows and columns (nearest neighbour) in every
// stretch mode. Monochrome meets colour by the usual rule: a monochrome
// source paints its 0 bits in the destination's text colour and its 1 bits
// in the background colour; a colour source becomes 1 where it matches the
// source's background colour and 0 elsewhere.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gdi_internal.h"

namespace palix {

namespace {

// Largest width or height accepted for a DIB. It also caps the size arguments of
// SetDIBitsToDevice, and StretchDIBits passes it as a line count meaning all rows.
constexpr int kMaxDibSide = 1 << 15;

// Where a blit's source pixels come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // A pixel in top-down image coordinates; false when none is there.
  virtual bool Pixel(int x, int y, uint32_t& out) const = 0;
  // Pixels [x, x + n) of row y, stored as Pixel gives them, where the source
  // keeps them so; null where any is missing or stored otherwise.
  virtual const uint32_t* Span(int, int, int) const { return nullptr; }
};

// Reads a surface in the logical coordinates of the context it belongs to; origin_ turns them into
// surface coordinates. It holds only a reference, so the surface must outlive it.
class SurfaceSource : public Source {
 public:
  SurfaceSource(const Surface& s, POINT origin) : s_(s), origin_(origin) {}
  int Width() const override { return s_.width; }
  int Height() const override { return s_.height; }
  bool Pixel(int x, int y, uint32_t& out) const override {
    x += origin_.x;
    y += origin_.y;
    if (x < 0 || y < 0 || x >= s_.width || y >= s_.height) return false;
    out = s_.Row(y)[x];
    return true;
  }
  const uint32_t* Span(int x, int y, int n) const override {
    x += origin_.x;
    y += origin_.y;
    // A run that is partly outside is refused as a whole; Transfer then goes pixel by pixel and
    // skips the missing ones.
    if (x < 0 || y < 0 || n < 0 || x + n > s_.width || y >= s_.height) return nullptr;
    return s_.Row(y) + x;
  }

 private:
  const Surface& s_;
  POINT origin_;
};

// A device-independent bitmap as the caller handed it: header, colour table
// and rows. Only scan lines [firstScan, firstScan + lines) are present.
class DibSource : public Source {
 public:
  // Checks the header and prepares strides, colours and masks; the object may be read only after
  // this has returned true. The rows are not copied, so the caller's buffer must last as long as
  // the object is used, while the colour table is converted here once.
  bool Open(const BITMAPINFO* info, const void* bits, UINT usage, const DcObject* dc, UINT firstScan, UINT lines) {
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return false;
    if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 || h.biHeight < -kMaxDibSide ||
        h.biHeight > kMaxDibSide)
      return false;
    bpp_ = h.biBitCount;
    if (bpp_ != 1 && bpp_ != 4 && bpp_ != 8 && bpp_ != 16 && bpp_ != 24 && bpp_ != 32) return false;
    bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (bpp_ == 16 || bpp_ == 32))) return false;
    width_ = h.biWidth;
    height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bottomUp_ = h.biHeight > 0;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 4
    // words, or 16 bytes.
    stride_ = ((static_cast<size_t>(width_) * bpp_ + 31) / 32) * 4;
    bits_ = static_cast<const uint8_t*>(bits);
    // firstScan is clamped first so that the subtraction on the next line cannot go below zero:
    // height 10, first scan 8 and 5 lines leave 2 lines.
    firstScan_ = static_cast<int>(std::min<UINT>(firstScan, static_cast<UINT>(height_)));
    lines_ = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(height_ - firstScan_)));
    // The colour table starts after biSize bytes, so longer headers than BITMAPINFOHEADER are
    // stepped over too.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (bpp_ <= 8) {
      // A biClrUsed of 0 stands for the full table, 16 colours at 4 bits; larger counts stop at
      // 256.
      size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, 256) : (1u << bpp_);
      colors_.resize(n);
      for (size_t i = 0; i < n; ++i) {
        // Here the table holds 16-bit indices into the context's palette, or the default one
        // without a context or palette. An index past its end takes entry 0.
        if (usage == DIB_PAL_COLORS) {
          WORD index;
          std::memcpy(&index, table + i * 2, 2);
          const auto& pal = dc && dc->s.palette ? dc->s.palette->entries : DefaultPaletteEntries();
          const PALETTEENTRY& e = pal[index < pal.size() ? index : 0];
          colors_[i] = (static_cast<uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
        } else {
          RGBQUAD q;
          std::memcpy(&q, table + i * 4, 4);
          colors_[i] = (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
        }
      }
    } else if (fields) {
      DWORD masks[3];
      std::memcpy(masks, table, sizeof masks);
      for (int i = 0; i < 3; ++i) SetMask(i, masks[i]);
    } else if (bpp_ == 16) {
      // 16-bit pixels without masks of their own are 5-5-5.
      SetMask(0, 0x7C00);
      SetMask(1, 0x03E0);
      SetMask(2, 0x001F);
    } else {
      // For 24 and 32 bits. Span compares against these same values, while 24-bit pixels are read
      // without masks.
      SetMask(0, 0xFF0000);
      SetMask(1, 0x00FF00);
      SetMask(2, 0x0000FF);
    }
    return true;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool BottomUp() const { return bottomUp_; }

  // Only 32-bit rows in the plain 8-8-8 layout are stored as Pixel gives
  // them.
  const uint32_t* Span(int x, int y, int n) const override {
    // Rows that pass this test may still hold anything in their top byte, which Pixel drops;
    // CopySpan masks it off.
    if (bpp_ != 32 || masks_[0] != 0xFF0000 || masks_[1] != 0x00FF00 || masks_[2] != 0x0000FF) return nullptr;
    if (x < 0 || y < 0 || n < 0 || x + n > width_ || y >= height_) return nullptr;
    // Image row to scan line to stored row: in a bottom-up DIB 100 high whose first stored scan is
    // 20, row 70 is scan 29 and stored row 9.
    int stored = (bottomUp_ ? height_ - 1 - y : y) - firstScan_;
    if (stored < 0 || stored >= lines_) return nullptr;
    const uint8_t* row = bits_ + static_cast<size_t>(stored) * stride_;
    // The caller's rows need not be aligned for uint32_t.
    if (reinterpret_cast<uintptr_t>(row) % alignof(uint32_t)) return nullptr;
    return reinterpret_cast<const uint32_t*>(row) + x;
  }

  bool Pixel(int x, int y, uint32_t& out) const override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Scan lines count from the bottom in a bottom-up DIB.
    int scan = bottomUp_ ? height_ - 1 - y : y;
    int stored = scan - firstScan_;
    if (stored < 0 || stored >= lines_) return false;
    const uint8_t* row = bits_ + static_cast<size_t>(stored) * stride_;
    switch (bpp_) {
      // The leftmost pixel is in the high bit: x = 10 reads bit 5 of row[1]. At 4 bits the even
      // pixel is in the high half of the byte.
      case 1: return Indexed((row[x >> 3] >> (7 - (x & 7))) & 1, out);
      case 4: return Indexed((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, out);
      case 8: return Indexed(row[x], out);
      case 16: out = Masked(static_cast<uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8))); return true;
      // Bytes are stored blue, green, red, and are put together as 0xRRGGBB like the surface's
      // pixels.
      case 24: out = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<uint32_t>(row[x * 3 + 2]) << 16); return true;
      default: {
        uint32_t v;
        // Copied bytewise because the caller's rows need not be aligned.
        std::memcpy(&v, row + x * 4, 4);
        out = Masked(v);
        return true;
      }
    }
  }

 private:
  // An index past a short colour table reads as black and still counts as present, so it is drawn.
  bool Indexed(unsigned i, uint32_t& out) const {
    out = i < colors_.size() ? colors_[i] : 0;
    return true;
  }
  // Finds where a channel starts and how many bits it has: 0x03E0 gives shift 5 and width 5.
  void SetMask(int i, DWORD mask) {
    masks_[i] = mask;
    shifts_[i] = 0;
    bits_in_[i] = 0;
    // The search for the lowest set bit would never end on a zero mask; Channel returns 0 for such
    // a channel.
    if (!mask) return;
    while (!((mask >> shifts_[i]) & 1)) ++shifts_[i];
    while ((mask >> (shifts_[i] + bits_in_[i])) & 1) ++bits_in_[i];
  }
  // Widens a channel to 0..255 with rounding: a 5-bit 31 becomes 255, and 16 becomes (4080 + 15) /
  // 31 = 132.
  uint32_t Channel(int i, uint32_t v) const {
    if (!masks_[i]) return 0;
    uint32_t c = (v & masks_[i]) >> shifts_[i];
    uint32_t max = (1u << bits_in_[i]) - 1;
    return max ? (c * 255 + max / 2) / max : 0;
  }
  uint32_t Masked(uint32_t v) const { return (Channel(0, v) << 16) | (Channel(1, v) << 8) | Channel(2, v); }

  int width_ = 0, height_ = 0, bpp_ = 0;
  bool bottomUp_ = true;
  size_t stride_ = 0;
  const uint8_t* bits_ = nullptr;
  int firstScan_ = 0, lines_ = 0;
  std::vector<uint32_t> colors_;
  DWORD masks_[3] = {0, 0, 0};
  int shifts_[3] = {0, 0, 0};
  int bits_in_[3] = {0, 0, 0};
};

// The code byte is a truth table with one result bit for each combination of pattern, source and
// destination. This compares the results that differ only in the source bit. For SRCCOPY (0xCC)
// they are 0x33 and 0, so the source matters; for PATCOPY (0xF0) both are 0x30, so it does not.
bool UsesSource(DWORD rop) {
  unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 2) & 0x33) != (code & 0x33);
}

// The same test for the pattern, whose two cases are the halves of the byte: 0xF0 compares 15 with
// 0 and needs it, 0xCC compares 12 with 12 and does not.
bool UsesPattern(DWORD rop) {
  unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// How source pixels become source colours for the destination.
struct Conversion {
  bool monoToColor = false;
  bool colorToMono = false;
  uint32_t zero = 0, one = 0xFFFFFF;  // colours of a monochrome source's bits
  uint32_t srcBk = 0xFFFFFF;          // a colour source's background colour
};

// A plain copy of one row's pixels, the source's as they are stored: what
// the general loop below does for SRCCOPY without stretching, mirroring,
// colour conversion or palette, a pixel at a time through the source's
// virtual lookup. A window's picture is copied so on every frame.
bool CopySpan(const Source& src, int scol, int srow, uint32_t* to, int n) {
  const uint32_t* from = src.Span(scol, srow, n);
  if (!from) return false;
  for (int i = 0; i < n; ++i) to[i] = from[i] & 0xFFFFFF;
  return true;
}

// The transfer itself: the source rectangle (top-down image coordinates)
// onto the destination rectangle (logical), each possibly mirrored.
void Transfer(DcObject& dc, Target& t, int x, int y, int w, int h, const Source& src, int sx, int sy, int sw, int sh,
              DWORD rop, const Conversion& conv) {
  // The extents are divisors below, so an empty rectangle has to leave here.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return;
  // Mirroring source and destination alike cancels out.
  bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
  // A negative extent runs backwards from its start, which it includes: x = 10 with w = -4 covers
  // 7 to 10, so x becomes 7 and w 4.
  if (w < 0) {
    x += w + 1;
    w = -w;
  }
  if (h < 0) {
    y += h + 1;
    h = -h;
  }
  if (sw < 0) {
    sx += sw + 1;
    sw = -sw;
  }
  if (sh < 0) {
    sy += sh + 1;
    sh = -sh;
  }
  bool pattern = UsesPattern(rop);
  const BrushObject* brush = dc.s.brush.get();
  // On a palettized target each result is rounded to a palette colour, the default palette serving
  // contexts without one.
  const std::vector<PALETTEENTRY>* pal =
      t.palettized ? (dc.s.palette ? &dc.s.palette->entries : &DefaultPaletteEntries()) : nullptr;
  // CopySpan writes straight into the row and goes round ApplyRop3 and PutPixel, so anything they
  // would change must rule it out. Only the horizontal scale counts: rows stretched or mirrored
  // vertically can still be copied whole.
  const bool copy = ((rop >> 16) & 0xFF) == 0xCC && !flipX && w == sw && !conv.monoToColor && !conv.colorToMono &&
                    !pal && !t.mono;
  RECT area{x + t.origin.x, y + t.origin.y, x + t.origin.x + w, y + t.origin.y + h};
  for (const RECT& c : t.clip.Rects()) {
    RECT i = RectIntersect(area, c);
    if (RectEmpty(i)) continue;
    for (int py = i.top; py < i.bottom; ++py) {
      int dy = py - area.top;
      // Source rows are computed from the full area, not the clipped part, so the picture does not
      // shift with the clip. Two rows stretched to four give 0, 0, 1, 1, or 1, 1, 0, 0 when
      // mirrored. The product is 64 bits wide so that large extents do not overflow.
      int srow = sy + static_cast<int>((static_cast<long long>(flipY ? h - 1 - dy : dy) * sh) / h);
      uint32_t* row = t.surface->Row(py);
      if (copy && CopySpan(src, sx + (i.left - area.left), srow, row + i.left, i.right - i.left)) continue;
      for (int px = i.left; px < i.right; ++px) {
        int dx = px - area.left;
        int scol = sx + static_cast<int>((static_cast<long long>(flipX ? w - 1 - dx : dx) * sw) / w);
        uint32_t s;
        // Where the source has no pixel the destination keeps its own.
        if (!src.Pixel(scol, srow, s)) continue;
        s &= 0xFFFFFF;
        if (conv.monoToColor)
          s = s ? conv.one : conv.zero;
        else if (conv.colorToMono)
          s = s == conv.srcBk ? 0xFFFFFF : 0;
        // The brush is looked up only when the operation uses a pattern; without a brush the
        // pattern is black.
        uint32_t p = pattern && brush ? BrushPixel(dc, *brush, px, py, t) : 0;
        uint32_t v = ApplyRop3(rop, p, s, row[px]);
        if (pal) v = NearestInPalette(*pal, v);
        PutPixel(t, row + px, v);
      }
    }
    t.Damage(i);
  }
}

// The surface a context reads from, and where its logical (0, 0) lies.
bool SourceSurface(DcObject& dc, const Surface*& surface, POINT& origin, bool& mono) {
  mono = false;
  if (dc.kind == DcObject::Kind::Memory) {
    if (!dc.s.bitmap) return false;
    surface = &dc.s.bitmap->bits;
    mono = dc.s.bitmap->Mono();
    origin = dc.s.viewportOrg;
    return true;
  }
  if (dc.kind == DcObject::Kind::Window) {
    auto w = FindWindowRecord(dc.hwnd);
    if (!w) return false;
    Window* top = TopLevelOf(w.get());
    if (!top->surface) return false;
    surface = top->surface.get();
    POINT o = SurfaceOrigin(w.get());
    origin = POINT{o.x + dc.s.viewportOrg.x, o.y + dc.s.viewportOrg.y};
    return true;
  }
  return false;
}

// Bad contexts give FALSE, but a destination with nothing to draw on counts as success.
BOOL BlitBetween(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
  Lock lock(GlobalMutex());
  auto dst = FindDC(hdst);
  if (!dst) return FALSE;
  // Operations that ignore the source never look at hsrc, so it may be null, as in a pattern fill.
  if (!UsesSource(rop)) {
    Target t;
    if (!ResolveTarget(*dst, t)) return TRUE;
    RECT r{x, y, x + w, y + h};
    // A negative extent puts the edges in the wrong order; FillWithBrush gets them sorted.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    FillWithBrush(*dst, t, r, dst->s.brush.get(), rop);
    FinishTarget(t);
    return TRUE;
  }
  auto src = FindDC(hsrc);
  if (!src) return FALSE;
  const Surface* surface = nullptr;
  POINT origin{0, 0};
  bool srcMono = false;
  if (!SourceSurface(*src, surface, origin, srcMono)) return FALSE;
  Target t;
  if (!ResolveTarget(*dst, t)) return TRUE;
  Conversion conv;
  // The destination's colours are resolved against the destination, a colour source's background
  // against the source context.
  if (srcMono && !t.mono) {
    conv.monoToColor = true;
    conv.zero = ToPixel(ResolveColor(*dst, dst->s.textColor));
    conv.one = ToPixel(ResolveColor(*dst, dst->s.bkColor));
  } else if (!srcMono && t.mono) {
    conv.colorToMono = true;
    conv.srcBk = ToPixel(ResolveColor(*src, src->s.bkColor));
  }
  // A transfer within one surface reads from a copy, so overlapping source
  // and destination rectangles behave.
  Surface copy;
  // Compares surfaces, not handles, because two windows under the same top-level window share one.
  // The copy is declared outside the block so that it outlives the SurfaceSource that refers to
  // it.
  if (surface == t.surface) {
    copy = *surface;
    surface = &copy;
  }
  SurfaceSource source(*surface, origin);
  Transfer(*dst, t, x, y, w, h, source, sx, sy, sw, sh, rop, conv);
  FinishTarget(t);
  return TRUE;
}

// The colour table GetDIBits writes for a palette format.
std::vector<PALETTEENTRY> TableFor(int bpp, const BitmapObject& bm, const DcObject& dc) {
  size_t n = 1u << bpp;
  std::vector<PALETTEENTRY> table;
  bool defaultPalette = !dc.s.palette || dc.s.palette->stock;
  if (bpp == 1 && (bm.Mono() || defaultPalette)) {
    table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (!defaultPalette) {
    table = dc.s.palette->entries;
  } else if (bpp == 4) {
    const auto& d = DefaultPaletteEntries();
    // The sixteen VGA colours: the dark eight, light grey swapped in, then the bright eight.
    table = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[12], d[7], d[13], d[14], d[15], d[16], d[17], d[18], d[19]};
  } else {
    const auto& d = DefaultPaletteEntries();
    // At 8 bits: ten default entries, a 6 x 6 x 6 colour cube (steps of 51, 216 colours), a grey
    // ramp, then the default entries from 10 on.
    table.assign(d.begin(), d.begin() + 10);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          table.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
    // The cube ends at entry 226, which leaves 20 greys, from 8 to 236 in steps of 12.
    while (table.size() < 246) {
      BYTE v = static_cast<BYTE>((table.size() - 226) * 12 + 8);
      table.push_back(PALETTEENTRY{v, v, v, 0});
    }
    table.insert(table.end(), d.begin() + 10, d.end());
  }
  // Cuts a palette that is too long for the format and fills a short one with black.
  table.resize(n, PALETTEENTRY{0, 0, 0, 0});
  return table;
}

}  // namespace

}  // namespace palix

using namespace palix;

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  return BlitBetween(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  return BlitBetween(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

// The source rectangle of both DIB transfers is given with its origin at the
// DIB's lower-left corner for bottom-up DIBs (srcY counts rows from the
// bottom), and at the upper-left corner for top-down ones.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  DibSource dib;
  if (!dib.Open(info, bits, usage, dc.get(), startScan, lines)) return 0;
  // Clamped while still unsigned, so a large DWORD cannot become a negative extent.
  int w = static_cast<int>(std::min<DWORD>(width, kMaxDibSide)), h = static_cast<int>(std::min<DWORD>(height, kMaxDibSide));
  // Transfer counts rows from the top: a DIB 100 high with srcY 10 and 20 rows starts at row 70.
  int top = dib.BottomUp() ? dib.Height() - srcY - h : srcY;
  Target t;
  if (ResolveTarget(*dc, t)) {
    // Rows outside the scan lines supplied are missing from the source and leave the destination
    // alone, so a picture can be sent in bands with the same rectangle each time.
    Transfer(*dc, t, x, y, w, h, dib, srcX, top, w, h, SRCCOPY, Conversion());
    FinishTarget(t);
  }
  // The scan lines actually available, reported even when there was nothing to draw on.
  return static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(dib.Height()) - std::min<UINT>(startScan, dib.Height())));
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  DibSource dib;
  if (!dib.Open(info, bits, usage, dc.get(), 0, kMaxDibSide)) return 0;
  int sh = srcHeight < 0 ? -srcHeight : srcHeight;
  // Uses the absolute height, so that `top` is the upper edge of the source rectangle whatever its
  // sign.
  int top = dib.BottomUp() ? dib.Height() - srcY - sh : srcY;
  // Transfer steps back by the same amount: a height of -10 makes top 9, which becomes 0 there
  // with the mirroring noted.
  if (srcHeight < 0) top += sh - 1;  // a mirrored source starts at its other edge
  Target t;
  if (ResolveTarget(*dc, t)) {
    Transfer(*dc, t, x, y, width, height, dib, srcX, top, srcWidth, srcHeight, rop, Conversion());
    FinishTarget(t);
  }
  return sh;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  Lock lock(GlobalMutex());
  // May be null; it only supplies the palette for DIB_PAL_COLORS.
  auto dc = FindDC(hdc);
  auto bm = Find<BitmapObject>(bitmap, GdiType::Bitmap);
  if (!bm) return 0;
  DibSource dib;
  if (!dib.Open(info, bits, usage, dc.get(), startScan, lines)) return 0;
  int copied = 0;
  // Top rows are aligned and the smaller size limits the copy when the DIB and the bitmap differ.
  for (int y = 0; y < bm->bits.height && y < dib.Height(); ++y) {
    bool any = false;
    for (int x = 0; x < bm->bits.width && x < dib.Width(); ++x) {
      uint32_t p;
      // A row that was not supplied fails at its first pixel, so it stays unchanged and is not
      // counted.
      if (!dib.Pixel(x, y, p)) break;
      any = true;
      bm->bits.Row(y)[x] = bm->Mono() ? MonoPixel(p) : (p & 0xFFFFFF);
    }
    copied += any;
  }
  return copied;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) return nullptr;
  // Without a context the screen's is borrowed just to choose the bitmap's format, and released
  // before the pixels are set.
  HDC screen = dc ? nullptr : GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc ? dc : screen, header->biWidth,
                                      header->biHeight < 0 ? -header->biHeight : header->biHeight);
  if (screen) ReleaseDC(nullptr, screen);
  // The size comes from `header`, while the pixels are described by `info`.
  if (bm && (init & CBM_INIT) && bits && info)
    SetDIBits(dc, bm, 0, static_cast<UINT>(header->biHeight < 0 ? -header->biHeight : header->biHeight), bits, info,
              usage);
  return bm;
}

// Works at three depths: a bit count of 0 fills in only the header, null `bits` fills header and
// colour table, and otherwise rows are written as well.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  auto bm = Find<BitmapObject>(bitmap, GdiType::Bitmap);
  if (!dc || !bm || !info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  int width = bm->bits.width, height = bm->bits.height;
  if (h.biBitCount == 0) {
    // Asked only for the format: the bitmap's own.
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bm->bitsPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(width) * h.biBitCount + 31) / 32) * 4 * height);
    return height;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h.biCompression != BI_RGB) return 0;
  // Read before biHeight is overwritten: the caller's sign chooses the row order, and zero counts
  // as bottom-up.
  bool bottomUp = h.biHeight >= 0;
  size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  h.biWidth = width;
  h.biHeight = bottomUp ? height : -height;
  h.biPlanes = 1;
  h.biSizeImage = static_cast<DWORD>(stride * height);
  std::vector<PALETTEENTRY> table;
  if (bpp <= 8) {
    table = TableFor(bpp, *bm, *dc);
    // The caller must leave room for 1 << bpp colours after the header, 256 of them at 8 bits.
    if (usage == DIB_RGB_COLORS) {
      for (size_t i = 0; i < table.size(); ++i)
        info->bmiColors[i] = RGBQUAD{table[i].peBlue, table[i].peGreen, table[i].peRed, 0};
      if (h.biClrUsed > table.size()) h.biClrUsed = 0;
    }
  }
  if (!bits) return height;
  // A start past the end leaves a count of 0 and writes nothing.
  UINT first = std::min<UINT>(startScan, static_cast<UINT>(height));
  UINT count = std::min<UINT>(lines, static_cast<UINT>(height) - first);
  auto* out = static_cast<uint8_t*>(bits);
  // Remembers the index found for each colour across all rows, so the palette is searched once per
  // distinct colour.
  std::unordered_map<uint32_t, uint8_t> indexOf;
  for (UINT k = 0; k < count; ++k) {
    int scan = static_cast<int>(first + k);
    // Scan 0 is the bottom row of a bottom-up DIB. The first row requested goes to the start of
    // `bits`, whatever startScan is.
    int y = bottomUp ? height - 1 - scan : scan;
    const uint32_t* src = bm->bits.Row(y);
    uint8_t* row = out + static_cast<size_t>(k) * stride;
    // Needed because the 1-bit and 4-bit cases below OR their pixels in; it also zeroes the
    // padding.
    std::memset(row, 0, stride);
    for (int x = 0; x < width; ++x) {
      uint32_t p = src[x] & 0xFFFFFF;
      switch (bpp) {
        case 24:
          row[x * 3] = p & 0xFF;
          row[x * 3 + 1] = (p >> 8) & 0xFF;
          row[x * 3 + 2] = (p >> 16) & 0xFF;
          break;
        case 32:
          std::memcpy(row + x * 4, &p, 4);
          break;
        case 16: {
          // Packs 5-5-5 by dropping the low three bits of each channel: 0xFF8040 gives 31, 16 and
          // 8, stored as 0x7E08.
          uint16_t v = static_cast<uint16_t>((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31));
          std::memcpy(row + x * 2, &v, 2);
          break;
        }
        default: {
          auto it = indexOf.find(p);
          uint8_t index;
          if (it != indexOf.end()) {
            index = it->second;
          } else {
            // NearestInPalette returns a colour, not a position, so the table is searched for it;
            // of equal entries the first is used.
            uint32_t nearest = NearestInPalette(table, p);
            index = 0;
            for (size_t i = 0; i < table.size(); ++i)
              if (((static_cast<uint32_t>(table[i].peRed) << 16) | (table[i].peGreen << 8) | table[i].peBlue) == nearest) {
                index = static_cast<uint8_t>(i);
                break;
              }
            indexOf[p] = index;
          }
          // The packing mirrors DibSource::Pixel: at 4 bits the even pixel takes the high half, at
          // 1 bit the leftmost pixel the top bit.
          if (bpp == 8) row[x] = index;
          else if (bpp == 4) row[x >> 1] |= static_cast<uint8_t>(index << ((x & 1) ? 0 : 4));
          else if (index) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        }
      }
    }
  }
  return static_cast<int>(count);
}
