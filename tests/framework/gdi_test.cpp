// Drawing objects and device contexts over the headless display.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

class PaintedWnd : public CWnd {
 public:
  COLORREF fill = RGB(255, 0, 0);
  int paints = 0;

 protected:
  afx_msg void OnPaint() {
    // Constructing CPaintDC begins the paint and validates the window. Without it the window would
    // stay invalid and WM_PAINT would keep coming, which would spoil the exact counts the test
    // expects.
    CPaintDC dc(this);
    ++paints;
    CRect r;
    GetClientRect(&r);
    CBrush brush(fill);
    dc.FillRect(&r, &brush);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    // The previous pen is kept so that it can go back before the end of the method, where the
    // local pen is destroyed ahead of the dc that would still have it selected.
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(0, 5);
    dc.LineTo(10, 5);  // the end point is not drawn
    dc.SelectObject(old);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

DWORD Pixel(HWND h, int x, int y) {
  // The top byte is set, so a failed read cannot be mistaken for one of the 0xRRGGBB values the
  // tests expect.
  DWORD p = 0xFFFFFFFF;
  PalixReadWindowPixels(h, x, y, 1, 1, &p);
  return p;
}

TEST(FrameworkGdiTest, PaintDcDrawsWithBrushesAndPens) {
  PalixUseManualClock();
  PaintedWnd w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "paint", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 20), NULL, 0));
  w.UpdateWindow();
  EXPECT_EQ(w.paints, 1);
  // The line covers x 0 to 9 at y 5, so (9,5) is blue and (10,5) is still red. Pixels read back as
  // 0xRRGGBB, while a COLORREF keeps red in its low byte.
  struct Row {
    int x, y;
    DWORD pixel;
  } rows[] = {{0, 0, 0xFF0000}, {39, 19, 0xFF0000}, {0, 5, 0x0000FF}, {9, 5, 0x0000FF}, {10, 5, 0xFF0000}};
  for (const Row& r : rows) EXPECT_EQ(Pixel(w.m_hWnd, r.x, r.y), r.pixel) << r.x << "," << r.y;

  w.fill = RGB(0, 128, 0);
  // Only marks the window as needing a paint; OnPaint runs when the messages are pumped.
  w.Invalidate(FALSE);
  PalixPumpMessages();
  EXPECT_EQ(w.paints, 2);
  EXPECT_EQ(Pixel(w.m_hWnd, 20, 10), 0x008000u);
  w.DestroyWindow();
}

TEST(FrameworkGdiTest, MemoryDcAndBitmapBlitToTheWindow) {
  PalixUseManualClock();
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "blit", WS_POPUP | WS_VISIBLE, CRect(0, 0, 16, 16), NULL, 0));
  CClientDC screen(&w);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 8, 8));
  BITMAP info{};
  ASSERT_TRUE(bitmap.GetBitmap(&info));
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 8);
  // A new memory DC holds only a one-pixel monochrome bitmap, so the real one must be selected
  // before drawing.
  CBitmap* old = mem.SelectObject(&bitmap);
  mem.FillSolidRect(0, 0, 8, 8, RGB(10, 20, 30));
  mem.FillSolidRect(2, 2, 2, 2, RGB(200, 100, 50));
  EXPECT_EQ(mem.GetPixel(2, 2), RGB(200, 100, 50));
  EXPECT_TRUE(screen.BitBlt(4, 4, 8, 8, &mem, 0, 0, SRCCOPY));
  // Deselected before the end of the scope, where the bitmap is destroyed before the DC.
  mem.SelectObject(old);
  // Window (4,4) shows bitmap (0,0), where 10, 20, 30 is 0x0A141E. Window (6,6) shows bitmap
  // (2,2), the start of the smaller square.
  EXPECT_EQ(Pixel(w.m_hWnd, 4, 4), 0x0A141Eu);
  EXPECT_EQ(Pixel(w.m_hWnd, 6, 6), 0xC86432u);
  EXPECT_EQ(screen.GetDeviceCaps(BITSPIXEL), 32);
  w.DestroyWindow();
}

TEST(FrameworkGdiTest, FontsDrawTextOfTheRequestedHeight) {
  PalixUseManualClock();
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "text", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 40), NULL, 0));
  CClientDC dc(&w);
  dc.FillSolidRect(0, 0, 120, 40, RGB(255, 255, 255));
  CFont font;
  ASSERT_TRUE(font.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial"));
  CFont* old = dc.SelectObject(&font);
  TEXTMETRICA tm{};
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  // A negative height in CreateFont asks for the character height, which is the cell height less
  // the internal leading.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  CSize extent = dc.GetTextExtent("Palix", 5);
  EXPECT_GT(extent.cx, 20);
  EXPECT_EQ(extent.cy, tm.tmHeight);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  EXPECT_TRUE(dc.TextOut(2, 2, CString("Palix")));
  dc.SelectObject(old);
  std::vector<DWORD> pixels(120 * 40);
  ASSERT_TRUE(PalixReadWindowPixels(w.m_hWnd, 0, 0, 120, 40, pixels.data()));
  // Non-white pixels are counted inside and outside the measured text box, which starts at (2,2),
  // so ink beyond the extent shows up.
  int inked = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (pixels[y * 120 + x] != 0xFFFFFFu) (x < 2 + extent.cx && y < 2 + extent.cy ? inked : outside)++;
  EXPECT_GT(inked, 40);
  EXPECT_EQ(outside, 0);
  w.DestroyWindow();
}

TEST(FrameworkGdiTest, PalettesKeepTheirEntries) {
  // LOGPALETTE already includes one entry, so four need room for three more.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  for (int i = 0; i < 4; ++i) lp->palPalEntry[i] = {(BYTE)(i * 60), (BYTE)(i * 20), (BYTE)(255 - i), 0};
  CPalette palette;
  ASSERT_TRUE(palette.CreatePalette(lp));
  EXPECT_EQ(palette.GetEntryCount(), 4);
  PALETTEENTRY e[2];
  EXPECT_EQ(palette.GetPaletteEntries(2, 2, e), 2u);
  EXPECT_EQ(e[0].peRed, 120);
  EXPECT_EQ(e[1].peBlue, 252);
  // Entry 3 is (180, 60, 252), which is off by only 2, 1 and 2.
  EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(178, 61, 250)), 3u);
}

}  // namespace
