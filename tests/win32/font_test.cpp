/*
 * Checks text output through GDI: font heights, face substitution, pitch, placement, clipping,
 * advances and drawing from several threads. Font makes a handle, TextCanvas selects it into a
 * white memory bitmap, the test draws or measures through dc(), and the pixels are read back with
 * At, Ink or All. The test owns the font; the canvas only puts the previous one back when it dies.
 * Placement is judged by comparing ink boxes with measured extents, so no reference pictures are
 * stored.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// A white 32-bit canvas with a font selected.
class TextCanvas {
 public:
  TextCanvas(int w, int h, HFONT font) : w_(w), h_(h) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    // Made from the screen context, because a fresh memory context holds a 1 by 1 monochrome
    // bitmap and one compatible with that would have 1 bit per pixel.
    bm_ = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    oldBm_ = SelectObject(dc_, bm_);
    oldFont_ = SelectObject(dc_, font);
    RECT r{0, 0, w, h};
    FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~TextCanvas() {
    // Both objects are deselected first, since a bitmap still selected into a context can't be
    // deleted.
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBm_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The bounding box of the pixels of one colour.
  RECT Ink(COLORREF c) const {
    // Starts inside out, so when the colour is absent right and bottom come back as -1. Both are
    // exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}.
    RECT b{w_, h_, -1, -1};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) == c) {
          b.left = std::min<LONG>(b.left, x);
          b.top = std::min<LONG>(b.top, y);
          b.right = std::max<LONG>(b.right, x + 1);
          b.bottom = std::max<LONG>(b.bottom, y + 1);
        }
    return b;
  }
  std::vector<COLORREF> All() const {
    std::vector<COLORREF> v;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) v.push_back(At(x, y));
    return v;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bm_;
  HGDIOBJ oldBm_, oldFont_;
};

// Width 0 leaves the proportions to the font, and DEFAULT_PITCH leaves the pitch to the face name.
// The caller must delete the handle.
HFONT Font(const char* face, int height, int weight = FW_NORMAL) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

}  // namespace

TEST(Fonts, HeightsFollowTheWindowsRule) {
  // Negative: the character height (cell minus internal leading); positive:
  // the cell height.
  struct Row {
    const char* face;
    int height;
  } rows[] = {{"Arial", -20}, {"Arial", 22}, {"Times New Roman", -20}, {"Courier New", -20},
              {"MS Sans Serif", -11}, {"Arial", 16}, {"Times New Roman", 9}, {"Courier New", 40}};
  for (const Row& r : rows) {
    HFONT f = Font(r.face, r.height);
    TextCanvas c(8, 8, f);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(c.dc(), &tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    if (r.height < 0) {
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -r.height) << r.face << " " << r.height;
    } else {
      EXPECT_EQ(tm.tmHeight, r.height) << r.face << " " << r.height;
    }
    // Without leading, cell height and character height would be the same number and the two
    // branches above couldn't tell the sign rules apart.
    EXPECT_GT(tm.tmInternalLeading, 0) << r.face << " " << r.height;
    DeleteObject(f);
  }
}

TEST(Fonts, WindowsFacesMapToMetricCompatibleOnes) {
  struct Row {
    const char* windowsFace;
    const char* standIn;
  } rows[] = {{"Arial", "Liberation Sans"}, {"MS Sans Serif", "Liberation Sans"},
              {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
  auto extent = [](const char* face) {
    HFONT f = Font(face, -24);
    SIZE s{};
    {
      // The inner scope ends the canvas, and so deselects the font, before the font is deleted.
      TextCanvas c(8, 8, f);
      GetTextExtentPoint32A(c.dc(), "The quick brown fox", 19, &s);
    }
    DeleteObject(f);
    return s.cx;
  };
  for (const Row& r : rows) EXPECT_EQ(extent(r.windowsFace), extent(r.standIn)) << r.windowsFace;
  // Rules out all faces falling back to one font, which would satisfy the loop above.
  EXPECT_NE(extent("Arial"), extent("Times New Roman"));
}

TEST(Fonts, FixedAndVariablePitch) {
  HFONT courier = Font("Courier New", -16);
  HFONT arial = Font("Arial", -16);
  int w[256];
  {
    TextCanvas c(8, 8, courier);
    ASSERT_TRUE(GetCharWidthA(c.dc(), 0, 255, w));
    EXPECT_EQ(w['i'], w['W']);
    TEXTMETRICA tm;
    GetTextMetricsA(c.dc(), &tm);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // the bit means variable pitch
    SIZE s;
    GetTextExtentPoint32A(c.dc(), "abcde", 5, &s);
    EXPECT_EQ(s.cx, 5 * w['a']);
    EXPECT_EQ(s.cy, tm.tmHeight);
  }
  {
    TextCanvas c(8, 8, arial);
    // Widths are stored from index 0, so this fills w[0] to w[18] ('i' - 'W' is 18) and w is no
    // longer indexed by character code. The single-character calls below avoid that offset.
    ASSERT_TRUE(GetCharWidthA(c.dc(), 'W', 'i', w));
    int iw, ww;
    GetCharWidthA(c.dc(), 'i', 'i', &iw);
    GetCharWidthA(c.dc(), 'W', 'W', &ww);
    EXPECT_LT(iw, ww);
    TEXTMETRICA tm;
    GetTextMetricsA(c.dc(), &tm);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  }
  DeleteObject(courier);
  DeleteObject(arial);
}

TEST(Fonts, TextIsDrawnInItsCellWithTheTextColour) {
  HFONT f = Font("Arial", -20);
  TextCanvas c(80, 40, f);
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc(), &tm);
  SIZE size;
  GetTextExtentPoint32A(c.dc(), "Hg", 2, &size);
  SetTextColor(c.dc(), RGB(0, 0, 0));
  SetBkColor(c.dc(), RGB(255, 0, 0));
  // Opaque mode fills the cell behind the glyphs, so red marks the cell and black the ink.
  SetBkMode(c.dc(), OPAQUE);
  ASSERT_TRUE(TextOutA(c.dc(), 5, 4, "Hg", 2));
  RECT ink = c.Ink(RGB(0, 0, 0));
  EXPECT_GE(ink.left, 5);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.right, 5 + size.cx);
  EXPECT_LE(ink.bottom, 4 + tm.tmHeight);
  EXPECT_GT(ink.bottom, 4 + tm.tmAscent);  // the g descends below the baseline
  RECT back = c.Ink(RGB(255, 0, 0));
  EXPECT_EQ(back.left, 5);
  EXPECT_EQ(back.top, 4);
  EXPECT_EQ(back.bottom, 4 + tm.tmHeight);
  EXPECT_EQ(c.At(4, 10), RGB(255, 255, 255));

  // Transparent mode draws only the glyphs; baseline alignment puts the
  // baseline at y.
  TextCanvas d(80, 40, f);
  SetBkMode(d.dc(), TRANSPARENT);
  SetTextAlign(d.dc(), TA_BASELINE);
  TextOutA(d.dc(), 5, 30, "H", 1);
  RECT h = d.Ink(RGB(0, 0, 0));
  // The bottom is exclusive: the last ink row is 29, just above the baseline at 30.
  EXPECT_EQ(h.bottom, 30);
  EXPECT_EQ(d.Ink(RGB(255, 0, 0)).right, -1);
  DeleteObject(f);
}

TEST(Fonts, TextIsClipped) {
  HFONT f = Font("Times New Roman", -30);
  TextCanvas c(100, 50, f);
  SetBkMode(c.dc(), TRANSPARENT);
  // The text starts at (5, 5), outside the clip, so it has to be cut on the left and top as well.
  RECT clip{10, 10, 30, 40};
  ExtTextOutA(c.dc(), 5, 5, ETO_CLIPPED, &clip, "WWW", 3, nullptr);
  RECT ink = c.Ink(RGB(0, 0, 0));
  // An empty ink box is {100, 50, -1, -1}, which would pass all four limits below.
  ASSERT_GE(ink.right, 0);
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 30);
  EXPECT_LE(ink.bottom, 40);

  TextCanvas d(100, 50, f);
  IntersectClipRect(d.dc(), 0, 0, 20, 50);
  TextOutA(d.dc(), 0, 0, "WWW", 3);
  EXPECT_LE(d.Ink(RGB(0, 0, 0)).right, 20);
  DeleteObject(f);
}

TEST(Fonts, ExtTextOutTakesPerCharacterAdvances) {
  HFONT f = Font("Courier New", -16);
  TextCanvas a(120, 30, f), b(120, 30, f);
  SetBkMode(a.dc(), TRANSPARENT);
  SetBkMode(b.dc(), TRANSPARENT);
  int w;
  GetCharWidthA(a.dc(), 'l', 'l', &w);
  // An advance moves the character after it, so only dx[0] shows: the second l, and with it the
  // right edge of the ink, shifts by 30.
  const INT dx[2] = {w + 30, w};
  ExtTextOutA(a.dc(), 0, 0, 0, nullptr, "ll", 2, nullptr);
  ExtTextOutA(b.dc(), 0, 0, 0, nullptr, "ll", 2, dx);
  EXPECT_EQ(b.Ink(RGB(0, 0, 0)).right - a.Ink(RGB(0, 0, 0)).right, 30);
  DeleteObject(f);
}

TEST(Fonts, StockSystemFontAndWhiteTextOnAMonochromeBitmap) {
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 16);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  // The bold weight and the other stock fields carry over. Width goes back to 0 so that the stock
  // font's width doesn't distort the new face.
  lf.lfHeight = 24;
  lf.lfWidth = 0;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT f = CreateFontIndirectA(&lf);

  // As a text texture is made: a 1-bit bitmap, black fill, white text.
  HBITMAP mono = CreateBitmap(64, 32, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBm = SelectObject(dc, mono);
  HGDIOBJ oldFont = SelectObject(dc, f);
  RECT r{0, 0, 64, 32};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  int widths[256];
  ASSERT_TRUE(GetCharWidthA(dc, 0, 255, widths));
  ExtTextOutA(dc, 0, 0, 0, nullptr, "Ab", 2, widths + 'A' - 'A');
  // GetDIBits requires that the bitmap isn't selected into a context, so it is taken out before
  // the read.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBm);
  // BITMAPINFO declares one colour, but a 1-bit read fills in two.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } bmi{};
  bmi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, 32, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  // A row of 64 one-bit pixels is 8 bytes, already a multiple of four, so no padding bits disturb
  // the count below.
  std::vector<uint8_t> bits(32 * 8);
  ASSERT_EQ(GetDIBits(dc, mono, 0, 32, bits.data(), reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS), 32);
  int set = 0;
  for (uint8_t b : bits) set += __builtin_popcount(b);
  EXPECT_GT(set, 30);
  EXPECT_LT(set, 64 * 32 / 2);
  EXPECT_EQ(bmi.colors[1].rgbRed, 255);
  DeleteDC(dc);
  DeleteObject(mono);
  DeleteObject(f);
}

TEST(Fonts, TextFromSeveralThreadsAtOnce) {
  auto draw = [] {
    HFONT f = Font("Arial", -18, FW_BOLD);
    std::vector<COLORREF> out;
    {
      TextCanvas c(60, 24, f);
      TextOutA(c.dc(), 1, 1, "Palix", 5);
      out = c.All();
    }
    DeleteObject(f);
    return out;
  };
  std::vector<COLORREF> expected = draw();
  std::vector<std::vector<COLORREF>> results(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and results has its full size before the first one
  // starts, so no lock is needed. Only the last of a thread's five pictures is kept.
  for (auto& r : results) threads.emplace_back([&r, &draw] {
    for (int i = 0; i < 5; ++i) r = draw();
  });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

// The font configuration read beside the caller: text drawn at once waits
// for it and comes out as it does once it has been read. In a process of its
// own, where nothing has read the configuration yet.
TEST(FontsDeathTest, TextDrawnWhileTheFontsArePreparedWaitsForThem) {
  // This style starts the test binary again for the child instead of only forking, so fonts loaded
  // by earlier tests aren't inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code. The count of black pixels rules out two pictures that
  // match only because both are blank.
  EXPECT_EXIT(
      {
        auto draw = [] {
          HFONT f = Font("Arial", -18);
          std::vector<COLORREF> out;
          {
            TextCanvas c(60, 24, f);
            SetTextColor(c.dc(), RGB(0, 0, 0));
            TextOutA(c.dc(), 1, 1, "Palix", 5);
            out = c.All();
          }
          DeleteObject(f);
          return out;
        };
        PalixPrepareFonts();
        std::vector<COLORREF> meanwhile = draw();
        PalixPrepareFonts();  // started already: nothing more
        std::vector<COLORREF> after = draw();
        const bool inked = std::count(meanwhile.begin(), meanwhile.end(), RGB(0, 0, 0)) > 20;
        std::exit(inked && meanwhile == after ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Fonts, DrawTextAlignsAndMeasures) {
  HFONT f = Font("Arial", -12);
  TextCanvas c(100, 40, f);
  SetBkMode(c.dc(), TRANSPARENT);
  RECT calc{0, 0, 100, 40};
  // DT_CALCRECT draws nothing and fits calc to the text. As its left edge is 0, calc.right is the
  // width.
  int h = DrawTextA(c.dc(), "&OK", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  SIZE s;
  GetTextExtentPoint32A(c.dc(), "OK", 2, &s);
  EXPECT_EQ(calc.right, s.cx);  // the prefix sign takes no room
  EXPECT_EQ(h, s.cy);
  RECT box{0, 0, 100, 40};
  DrawTextA(c.dc(), "OK", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT ink = c.Ink(RGB(0, 0, 0));
  EXPECT_NEAR((ink.left + ink.right) / 2, 50, 2);
  // The tolerance is wider than across, because the cell is what gets centred and capitals leave
  // its descender part empty.
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 20, 4);
  DeleteObject(f);
}
