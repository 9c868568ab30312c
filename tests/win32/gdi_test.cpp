/*
 * Checks drawing, block transfers, bitmap conversion, palettes and device capabilities in GDI by
 * reading single pixels or raw bytes back. Most tests build a Canvas, draw through its context and
 * compare At with colours written as 0x00RRGGBB, while GDI calls take COLORREF values with red in
 * the low byte. The transfer tests work out the expected value of each pixel from the coordinates
 * and compare the whole destination. Objects a test selects are normally swapped back out before
 * they are deleted. The display hooks change state that outlives a context, so the test using them
 * sets it back.
 */
#include <cstring>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Pixel values as Canvas::At returns them, not COLORREFs: kRed is 0xFF0000, while RGB(255, 0, 0)
// is 0x0000FF.
constexpr DWORD kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// A memory context with a 32-bit bitmap of its own, read back through GetDIBits.
class Canvas {
 public:
  // The bitmap comes from the screen context to get its colour depth; the new memory context would
  // give a monochrome one. The brush is only passed to FillRect, not selected, so it can be
  // deleted at once.
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bm_ = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bm_);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    // The bitmap has to leave the context before it can be deleted. A canvas owns both handles, so
    // don't copy one: the copy would release them a second time.
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bm_; }
  // 0x00RRGGBB at (x, y), top row 0.
  DWORD At(int x, int y) const { return ToPixel(GetPixel(dc_, x, y)); }
  // Swaps red and blue. RGB(0x12, 0x34, 0x56) is the COLORREF 0x563412 and comes out as 0x123456.
  static DWORD ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bm_;
  HGDIOBJ old_;
};

// A BITMAPINFO with room for a full 8-bit colour table. It is cast to BITMAPINFO*, so the header
// must stay first with the colours right behind it.
struct Bmi8 {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

}  // namespace

TEST(Gdi, LineToExcludesItsEndPoint) {
  // The drawn point is the last pixel before the end: from (1, 1) to (6, 1) the line covers x 1 to
  // 5.
  struct Row {
    POINT from, to;
    POINT drawn, notDrawn;
  } rows[] = {
      {{1, 1}, {6, 1}, {5, 1}, {6, 1}},
      {{2, 7}, {2, 2}, {2, 3}, {2, 2}},
      {{0, 0}, {4, 4}, {3, 3}, {4, 4}},
  };
  for (const Row& r : rows) {
    Canvas c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc(), pen);
    MoveToEx(c.dc(), r.from.x, r.from.y, nullptr);
    LineTo(c.dc(), r.to.x, r.to.y);
    SelectObject(c.dc(), old);
    DeleteObject(pen);
    EXPECT_EQ(c.At(r.from.x, r.from.y), kRed) << "from " << r.from.x << "," << r.from.y;
    EXPECT_EQ(c.At(r.drawn.x, r.drawn.y), kRed) << "to " << r.to.x << "," << r.to.y;
    EXPECT_EQ(c.At(r.notDrawn.x, r.notDrawn.y), kWhite) << "to " << r.to.x << "," << r.to.y;
    // The current position moves to the end point even though that pixel isn't painted, which lets
    // a following LineTo join on without painting it twice.
    POINT pos;
    GetCurrentPositionEx(c.dc(), &pos);
    EXPECT_EQ(pos.x, r.to.x);
  }
}

TEST(Gdi, FillRectRectangleAndPatBlt) {
  Canvas c(20, 20);
  RECT r{2, 2, 6, 5};
  FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.At(2, 2), kBlack);
  EXPECT_EQ(c.At(5, 4), kBlack);
  EXPECT_EQ(c.At(6, 4), kWhite);  // right and bottom edges are outside
  EXPECT_EQ(c.At(5, 5), kWhite);

  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(c.dc(), blue);
  // The lower right corner is exclusive here too, so the outline runs along 10 and 14. It is black
  // because a new context has the black pen selected.
  Rectangle(c.dc(), 10, 10, 15, 15);  // black outline, blue inside
  EXPECT_EQ(c.At(10, 10), kBlack);
  EXPECT_EQ(c.At(14, 14), kBlack);
  EXPECT_EQ(c.At(12, 12), kBlue);
  EXPECT_EQ(c.At(15, 15), kWhite);

  // DSTINVERT uses only the destination, turning the white row black, while PATCOPY below needs
  // the blue brush to be still selected.
  PatBlt(c.dc(), 0, 0, 20, 1, DSTINVERT);
  EXPECT_EQ(c.At(0, 0), kBlack);
  PatBlt(c.dc(), 0, 19, 3, 1, PATCOPY);
  EXPECT_EQ(c.At(1, 19), kBlue);
  SelectObject(c.dc(), oldBrush);
  DeleteObject(blue);

  // System colour brushes are COLOR_x + 1.
  RECT s{0, 15, 2, 17};
  // The 1 is added so that colour index 0 doesn't become a null brush handle.
  FillRect(c.dc(), &s, reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1));
  EXPECT_EQ(c.At(1, 16), 0x808080u);
}

TEST(Gdi, BitBltRasterOperations) {
  struct Row {
    DWORD rop;
    DWORD src, dst, expected;
  } rows[] = {
      {SRCCOPY, 0x123456, 0xABCDEF, 0x123456}, {SRCAND, 0xFF00FF, 0x00FFFF, 0x0000FF},
      {SRCPAINT, 0xFF0000, 0x0000FF, 0xFF00FF}, {SRCINVERT, 0xFFFFFF, 0x0F0F0F, 0xF0F0F0},
      {NOTSRCCOPY, 0x00FF00, 0, 0xFF00FF},     {BLACKNESS, 0x123456, 0xFFFFFF, 0},
      {WHITENESS, 0, 0, 0xFFFFFF},              {DSTINVERT, 0, 0x00FFFF, 0xFF0000},
  };
  // The reverse of ToPixel, so the table can be written in 0x00RRGGBB.
  auto ref = [](DWORD p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
  for (const Row& r : rows) {
    Canvas src(4, 4, ref(r.src));
    Canvas dst(4, 4, ref(r.dst));
    // Only the middle 2 by 2 block is a target, so (1, 1) shows the operation and (0, 0) shows
    // that pixels outside keep their value. For SRCAND, 0xFF00FF and 0x00FFFF leave 0x0000FF.
    BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, r.rop);
    EXPECT_EQ(dst.At(1, 1), r.expected) << "rop " << std::hex << r.rop;
    EXPECT_EQ(dst.At(0, 0), r.dst) << "rop " << std::hex << r.rop;
  }
}

TEST(Gdi, StretchBltRepeatsAndDropsPixels) {
  Canvas src(2, 2);
  SetPixel(src.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc(), 1, 0, RGB(0, 255, 0));
  SetPixel(src.dc(), 0, 1, RGB(0, 0, 255));
  SetPixel(src.dc(), 1, 1, RGB(0, 0, 0));
  Canvas big(4, 4);
  SetStretchBltMode(big.dc(), COLORONCOLOR);
  // Doubling both sides turns each source pixel into a 2 by 2 block. COLORONCOLOR copies pixels
  // without blending, so exact colours can be expected.
  StretchBlt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY);
  DWORD expected[4][4] = {{kRed, kRed, kGreen, kGreen}, {kRed, kRed, kGreen, kGreen},
                          {kBlue, kBlue, kBlack, kBlack}, {kBlue, kBlue, kBlack, kBlack}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.At(x, y), expected[y][x]) << x << "," << y;
  Canvas small(1, 1);
  StretchBlt(small.dc(), 0, 0, 1, 1, big.dc(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(small.At(0, 0), kRed);
  // A negative width mirrors.
  Canvas mirror(2, 1);
  // Starting at x = 1 with width -2 covers columns 1 and 0 in that order, so the red source pixel
  // 0 lands in column 1.
  StretchBlt(mirror.dc(), 1, 0, -2, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(mirror.At(0, 0), kGreen);
  EXPECT_EQ(mirror.At(1, 0), kRed);
}

TEST(Gdi, MonochromeMeetsColour) {
  // A 1-bit bitmap: top row 1010..., as CreateBitmap takes it (word-aligned rows).
  const uint8_t bits[4] = {0xA0, 0, 0x00, 0};
  // 0xA0 is 1010 0000 in binary, so pixels 0 and 2 of the top row are set. Each row takes two
  // bytes, since CreateBitmap pads rows to 16 bits and not to 32 as a DIB does.
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, bits);
  HDC monoDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(monoDc, mono);
  BITMAP info;
  ASSERT_EQ(GetObjectA(mono, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidthBytes, 2);

  Canvas c(4, 2);
  // When a 1-bit source is copied to colour, the destination context supplies the two colours, so
  // they are set on c and not on monoDc.
  SetTextColor(c.dc(), RGB(255, 0, 0));  // 0 bits
  SetBkColor(c.dc(), RGB(0, 0, 255));    // 1 bits
  BitBlt(c.dc(), 0, 0, 4, 2, monoDc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(1, 0), kRed);
  EXPECT_EQ(c.At(2, 0), kBlue);
  EXPECT_EQ(c.At(0, 1), kRed);

  // Colour to monochrome: the source's background colour becomes white.
  SetBkColor(c.dc(), RGB(255, 0, 0));
  // Only pixels that match red become 1 bits. The red pixel 1 turns white and the blue pixel 0
  // black, so the first pattern comes back inverted.
  BitBlt(monoDc, 0, 0, 4, 2, c.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(Canvas::ToPixel(GetPixel(monoDc, 1, 0)), kWhite);
  EXPECT_EQ(Canvas::ToPixel(GetPixel(monoDc, 0, 0)), kBlack);
  SelectObject(monoDc, old);
  DeleteDC(monoDc);
  DeleteObject(mono);
}

TEST(Gdi, SetDIBitsToDeviceBottomUp) {
  // 2 x 3, 24 bits, bottom-up: stored rows are bottom first; rows pad to 8 bytes.
  uint8_t bits[3 * 8] = {};
  // Writes one pixel in DIB order, blue first, with scan counted in stored rows. Two pixels take 6
  // bytes, and the stride of 8 adds the padding.
  auto put = [&](int x, int scan, DWORD rgb) {
    uint8_t* p = bits + scan * 8 + x * 3;
    p[0] = rgb & 0xFF;
    p[1] = (rgb >> 8) & 0xFF;
    p[2] = (rgb >> 16) & 0xFF;
  };
  put(0, 0, kRed);    // bottom-left
  put(1, 2, kGreen);  // top-right
  put(0, 1, kBlue);   // middle-left
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  Canvas c(4, 4);
  // Scan 0 is the lowest row: drawn at y = 1 with height 3, it lands at y = 3. The return value is
  // the number of scans set.
  EXPECT_EQ(SetDIBitsToDevice(c.dc(), 1, 1, 2, 3, 0, 0, 0, 3, bits, &bmi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(c.At(1, 3), kRed);
  EXPECT_EQ(c.At(2, 1), kGreen);
  EXPECT_EQ(c.At(1, 2), kBlue);
  EXPECT_EQ(c.At(0, 0), kWhite);

  // The bottom row alone: source y counts from the bottom.
  Canvas d(4, 4);
  SetDIBitsToDevice(d.dc(), 0, 0, 2, 1, 0, 0, 0, 3, bits, &bmi, DIB_RGB_COLORS);
  EXPECT_EQ(d.At(0, 0), kRed);
}

// A plain copy of 32-bit rows (a window's picture on every frame) gives
// each pixel the transfer's definition gives it: the source pixel without
// its top byte where the source has one and the clip lets it in, and the
// destination untouched elsewhere.
TEST(Gdi, SetDIBitsToDeviceCopiesThirtyTwoBitRowsAsEachPixelWould) {
  constexpr int kW = 5, kH = 4, kSide = 8;
  std::vector<uint32_t> dib(kW * kH);
  // The top byte 0xAB must not reach the canvas. The largest value, at i = 19, is 0xBFD3E7 in the
  // low three bytes, so nothing carries into the top byte, and each pixel has its own colour.
  for (int i = 0; i < kW * kH; ++i) dib[i] = 0xAB000000u | uint32_t(i * 0x0A0B0C + 0x010203);
  // Each case exercises one limit. With x = -2 and srcX = 2, canvas column 0 reads source column 4
  // and column 1 would read 5, past the DIB, so just one column is copied. The case at (1, 1) with
  // source (3, 2) has only a 2 by 2 corner left to copy.
  struct Row {
    int x, y, w, h, srcX, srcY;
    UINT startScan, lines;
    bool topDown;
    RECT clip;  // empty: none
  } rows[] = {
      {0, 0, kW, kH, 0, 0, 0, kH, true, {}},
      {2, 1, 3, 2, 1, 1, 0, kH, true, {}},
      {1, 2, kW, kH, 0, 0, 0, kH, false, {}},
      {0, 0, kW, kH, 0, 0, 1, 2, false, {}},         // only scans 1 and 2 given
      {-2, 3, kW, kH, 2, 0, 0, kH, true, {}},        // reaching past the canvas
      {1, 1, 4, 3, 3, 2, 0, kH, true, {}},           // reaching past the DIB
      {0, 0, kW, kH, 0, 0, 0, kH, true, {1, 1, 3, 3}},  // clipped
  };
  for (const Row& r : rows) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, r.topDown ? -kH : kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // The rows given start at scan startScan.
    const uint32_t* bits = dib.data() + size_t(r.startScan) * kW;
    Canvas c(kSide, kSide);
    if (r.clip.right > r.clip.left) IntersectClipRect(c.dc(), r.clip.left, r.clip.top, r.clip.right, r.clip.bottom);
    SetDIBitsToDevice(c.dc(), r.x, r.y, DWORD(r.w), DWORD(r.h), r.srcX, r.srcY, r.startScan, r.lines, bits, &bmi,
                      DIB_RGB_COLORS);
    // The first source row counted from the top. A bottom-up srcY counts from the lowest row, so
    // it is converted: both bottom-up cases give 4 - 0 - 4 = 0.
    const int top = r.topDown ? r.srcY : kH - r.srcY - r.h;
    for (int py = 0; py < kSide; ++py)
      for (int px = 0; px < kSide; ++px) {
        DWORD expected = kWhite;
        const int sx = r.srcX + px - r.x, sy = top + py - r.y;
        // Turns a row counted from the top into a stored scan. With only scans 1 and 2 given,
        // bottom-up rows 2 and 1 are drawn while rows 0 and 3 stay white.
        const int scan = r.topDown ? sy : kH - 1 - sy;
        const bool inClip = r.clip.right <= r.clip.left || (px >= r.clip.left && px < r.clip.right &&
                                                            py >= r.clip.top && py < r.clip.bottom);
        // A pixel is expected to change only if it lies in the target rectangle, in the clip,
        // inside the DIB and among the scans handed over. Failing one of these leaves the canvas
        // white.
        if (px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h && inClip && sx >= 0 && sx < kW &&
            sy >= 0 && sy < kH && scan >= int(r.startScan) && scan < int(r.startScan + r.lines))
          expected = bits[(scan - int(r.startScan)) * kW + sx] & 0xFFFFFF;
        ASSERT_EQ(c.At(px, py), expected) << "case at " << r.x << "," << r.y << " pixel " << px << "," << py;
      }
  }
}

// The same between two contexts, each pixel of the source within its bitmap.
TEST(Gdi, BitBltCopiesOnlyTheSourcePixelsThere) {
  Canvas src(3, 3);
  // Nine different colours, none of them white, so a pixel taken from the wrong place or left out
  // is noticed.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(src.dc(), x, y, RGB(x * 80, y * 80, 40));
  struct Row {
    int x, y, w, h, sx, sy;
  } rows[] = {{0, 0, 3, 3, 0, 0}, {1, 1, 3, 3, 1, 0}, {0, 2, 4, 2, -1, 1}};
  for (const Row& r : rows) {
    Canvas dst(5, 5);
    BitBlt(dst.dc(), r.x, r.y, r.w, r.h, src.dc(), r.sx, r.sy, SRCCOPY);
    for (int py = 0; py < 5; ++py)
      for (int px = 0; px < 5; ++px) {
        // In the last case sx is px - 1, so canvas column 0 would read source column -1 and must
        // stay white, while columns 1 to 3 take source columns 0 to 2.
        const int sx = r.sx + px - r.x, sy = r.sy + py - r.y;
        const bool copied = px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h && sx >= 0 && sx < 3 &&
                            sy >= 0 && sy < 3;
        ASSERT_EQ(dst.At(px, py), copied ? src.At(sx, sy) : kWhite) << px << "," << py;
      }
  }
}

TEST(Gdi, StretchDIBitsWithAColourTable) {
  Bmi8 bmi{};
  bmi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // RGBQUAD stores blue first, so {0, 0, 255, 0} is red.
  bmi.colors[1] = RGBQUAD{0, 0, 255, 0};  // red
  bmi.colors[2] = RGBQUAD{255, 0, 0, 0};  // blue
  // Rows of two 8-bit indices are padded to four bytes. The return value checked below counts
  // source scans, not the four rows painted.
  const uint8_t bits[8] = {1, 2, 0, 0, 2, 1, 0, 0};  // bottom row first
  Canvas c(4, 4);
  SetStretchBltMode(c.dc(), COLORONCOLOR);
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&bmi),
                          DIB_RGB_COLORS, SRCCOPY),
            2);
  EXPECT_EQ(c.At(0, 0), kBlue);  // top row is the second stored row
  EXPECT_EQ(c.At(3, 0), kRed);
  EXPECT_EQ(c.At(1, 3), kRed);
  EXPECT_EQ(c.At(2, 3), kBlue);
}

TEST(Gdi, GetDIBitsInEveryDepth) {
  Canvas c(3, 2);
  SetPixel(c.dc(), 0, 0, RGB(0, 0, 0));        // top-left black
  SetPixel(c.dc(), 2, 1, RGB(255, 255, 255));  // bottom-right white (already)
  SetPixel(c.dc(), 1, 1, RGB(255, 0, 0));      // bottom-middle red
  struct Row {
    WORD bpp;
    // Bytes of the bottom row (stored first), then of the top row.
    std::vector<uint8_t> bottom, top;
  } rows[] = {
      {32, {255, 255, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0}, {0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0}},
      {24, {255, 255, 255, 0, 0, 255, 255, 255, 255, 0, 0, 0}, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, r.bpp, BI_RGB, 0, 0, 0, 0, 0};
    // Filled with 0xEE so that the zeros expected in the unused top bytes and the row padding
    // prove that they were written.
    std::vector<uint8_t> out(64, 0xEE);
    EXPECT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 2, out.data(), &bmi, DIB_RGB_COLORS), 2) << r.bpp;
    // Rounds up to whole 32-bit words. Three pixels give 12 bytes at both depths: 96 bits fit
    // exactly, and 72 bits are padded.
    size_t stride = ((3 * r.bpp + 31) / 32) * 4;
    EXPECT_EQ(bmi.bmiHeader.biSizeImage, stride * 2);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + r.bottom.size()), r.bottom) << r.bpp;
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + stride, out.begin() + stride + r.top.size()), r.top) << r.bpp;
  }
  // Palette depths index the colour table that comes back with them.
  for (WORD bpp : {1, 4, 8}) {
    Bmi8 bmi{};
    bmi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
    // Three pixels fit in one 4-byte row at 1, 4 and 8 bits, so two rows need 8 bytes.
    uint8_t out[8] = {};
    ASSERT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 2, out, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS), 2);
    // Looks a pixel up through the returned table, so the test fixes the colour and not the index.
    // The leftmost pixel sits in the high nibble at 4 bits and in the top bit at 1 bit.
    auto color = [&](int x, int scan) {
      int index = bpp == 8 ? out[scan * 4 + x] : bpp == 4 ? (out[scan * 4 + x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                          : (out[scan * 4] >> (7 - x)) & 1;
      const RGBQUAD& q = bmi.colors[index];
      return (DWORD(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    };
    EXPECT_EQ(color(0, 1), kBlack) << bpp;  // top-left is in the second stored row
    EXPECT_EQ(color(2, 0), kWhite) << bpp;
    // A 1-bit table has only two colours, so red can't be expected back.
    if (bpp > 1) {
      EXPECT_EQ(color(1, 0), kRed) << bpp;
    }
  }
}

TEST(Gdi, GetDIBitsOfAMonochromeBitmapAndOfAPalette) {
  const uint8_t bits[4] = {0x80, 0, 0x40, 0};  // top row: pixel 0 set; bottom row: pixel 1 set
  HBITMAP mono = CreateBitmap(3, 2, 1, 1, bits);
  HDC dc = CreateCompatibleDC(nullptr);
  Bmi8 bmi{};
  bmi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  uint8_t out[8] = {};
  ASSERT_EQ(GetDIBits(dc, mono, 0, 2, out, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS), 2);
  // The DIB pads rows to 4 bytes where the bitmap used 2, so the second row starts at out[4].
  EXPECT_EQ(out[0], 0x40);  // bottom-up: the bottom row first
  EXPECT_EQ(out[4], 0x80);
  EXPECT_EQ(bmi.colors[0].rgbRed, 0);
  EXPECT_EQ(bmi.colors[1].rgbRed, 255);
  DeleteObject(mono);

  // An 8-bit read takes its colour table from the selected palette.
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x300, 3, {{0, 0, 0, 0}, {10, 20, 30, 0}, {255, 0, 0, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  ASSERT_NE(pal, nullptr);
  Canvas c(2, 1, RGB(250, 5, 5));
  HPALETTE oldPal = SelectPalette(c.dc(), pal, TRUE);
  EXPECT_EQ(RealizePalette(c.dc()), 0u);  // the display is true-colour
  bmi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_EQ(GetDIBits(c.dc(), c.bitmap(), 0, 1, out, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS), 1);
  EXPECT_EQ(out[0], 2);  // nearest to (250, 5, 5) is entry 2
  EXPECT_EQ(bmi.colors[1].rgbGreen, 20);
  // The palette is taken out of the context before it is deleted.
  SelectPalette(c.dc(), oldPal, TRUE);
  PALETTEENTRY e[3];
  EXPECT_EQ(GetPaletteEntries(pal, 0, 3, e), 3u);
  EXPECT_EQ(e[1].peBlue, 30);
  DeleteObject(pal);
  DeleteDC(dc);
}

TEST(Gdi, DeviceCapsAndTestHooks) {
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  // The context was obtained before the changes, so these checks also show that a hook acts on
  // contexts already open.
  for (int bits : {8, 16, 24, 32}) {
    PalixSetDisplayBits(bits);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), bits);
  }
  PalixSetDisplayBits(8);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
  // The hooks outlast this test, so the depth goes back to 32 here and the colour count to -1
  // below. The checks use EXPECT, which doesn't stop the test before it gets there.
  PalixSetDisplayBits(32);
  PalixSetDisplayColors(256);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 256);
  PalixSetDisplayColors(-1);
  ReleaseDC(nullptr, dc);
}

TEST(Gdi, DeletingASelectedObjectKeepsTheContextUsable) {
  Canvas c(4, 4);
  HBRUSH b = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(c.dc(), b);
  // Deleting succeeds while the brush is selected, yet the context goes on painting with it. The
  // handle is checked as dead only after the old brush is back.
  EXPECT_TRUE(DeleteObject(b));
  PatBlt(c.dc(), 0, 0, 2, 2, PATCOPY);
  EXPECT_EQ(c.At(1, 1), kGreen);
  SelectObject(c.dc(), old);
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}
