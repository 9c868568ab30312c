/*
 * Checks the two palettes shared by the image classes, the cached colour count of the display, and
 * VmDib::Resize. The palette tests compare table entries with fixed values, and the resize tests
 * write pixels by hand and compare whole rows after stretching. The display test overrides a
 * process-wide setting and puts it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/VmDib.h"
#include "media/VmJPEG.h"
#include "media/VmPalettes.h"
#include "media_test_util.h"

TEST(VmPalettes, SharedPaletteHoldsTheFixedColours) {
  ASSERT_NE(VmGetSharedPalette()->GetSafeHandle(), nullptr);
  ASSERT_EQ(VmGetSharedPaletteCount(), 256);
  const RGBQUAD* t = VmGetSharedPaletteTable();
  struct Row {
    int index;
    BYTE blue, green, red;
  } rows[] = {{0, 0, 0, 0},       {1, 0, 0, 128},     {9, 240, 202, 166}, {10, 0, 0, 0},
              {11, 85, 0, 0},     {14, 0, 36, 0},     {42, 0, 0, 42},     {233, 255, 255, 255},
              {234, 0, 0, 226},   {245, 0, 0, 237},   {246, 240, 251, 255}, {255, 255, 255, 255}};
  for (const Row& r : rows) {
    EXPECT_EQ(t[r.index].rgbBlue, r.blue) << r.index;
    EXPECT_EQ(t[r.index].rgbGreen, r.green) << r.index;
    EXPECT_EQ(t[r.index].rgbRed, r.red) << r.index;
    EXPECT_EQ(t[r.index].rgbReserved, 0) << r.index;
  }
}

TEST(VmPalettes, GreyPaletteIsARamp) {
  ASSERT_EQ(VmGetGreyPaletteCount(), 256);
  ASSERT_NE(VmGetGreyPalette()->GetSafeHandle(), nullptr);
  const RGBQUAD* t = VmGetGreyPaletteTable();
  for (int i = 0; i < 256; i++)
    ASSERT_TRUE(t[i].rgbBlue == i && t[i].rgbGreen == i && t[i].rgbRed == i) << i;
}

TEST(VmPalettes, TrueColourDisplayCountsMinusOneAndIsAskedOnce) {
  EXPECT_EQ(VmGetDisplayColorCount(), -1);
  // The count was already asked for above, so this override must come too late to change the
  // answer.
  PalixSetDisplayColors(256);
  EXPECT_EQ(VmGetDisplayColorCount(), -1);
  // Puts the setting back to true colour for whatever runs later in the process.
  PalixSetDisplayColors(-1);
  // With flags 0 the display decides: more than 256 colours means 24-bit.
  VmJPEG jpeg;
  ASSERT_TRUE(jpeg.Load(MediaData("color.jpg").c_str(), 0));
  EXPECT_EQ(jpeg.GetFlags(), 4);
  EXPECT_EQ(jpeg.GetHeader()->biBitCount, 24);
}

TEST(VmDibResize, SameSizeChangesNothingAndZeroFails) {
  VmDib dib;
  ASSERT_TRUE(dib.Create(4, 3, 8));
  BITMAPINFOHEADER* header = dib.GetHeader();
  BYTE* bits = dib.GetBits();
  EXPECT_TRUE(dib.Resize(4, 3));
  // The same pointers show that an equal size neither reallocates nor copies, so pointers held by
  // a caller stay valid.
  EXPECT_EQ(dib.GetHeader(), header);
  EXPECT_EQ(dib.GetBits(), bits);
  EXPECT_FALSE(dib.Resize(0, 3));
  EXPECT_FALSE(dib.Resize(4, 0));
  EXPECT_EQ(dib.GetBits(), bits);
}

TEST(VmDibResize, StretchesByNearestNeighbourAtTheSameDepth) {
  // 8 bits: indices of the image's own gray table.
  VmDib grey;
  ASSERT_TRUE(grey.Create(2, 2, 8));
  BYTE* g = grey.GetBits();
  // A 2-pixel row is padded to 4 bytes, so the second row starts at index 4.
  g[0] = 10, g[1] = 20, g[4] = 30, g[5] = 40;  // bottom row 10 20, top row 30 40
  ASSERT_TRUE(grey.Resize(4, 4));
  EXPECT_EQ(grey.GetHeader()->biBitCount, 8);
  const BYTE expected8[4][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
  // Doubling both sides turns each pixel into a 2 x 2 block: 10 fills columns 0 and 1 of rows 0
  // and 1.
  for (int y = 0; y < 4; y++) EXPECT_EQ(0, std::memcmp(grey.GetBits() + y * 4, expected8[y], 4)) << "row " << y;

  // 24 bits: blue, green, red triples repeated.
  VmDib color;
  ASSERT_TRUE(color.Create(2, 1, 24));
  const BYTE px[] = {1, 2, 3, 200, 100, 50};
  std::memcpy(color.GetBits(), px, 6);
  ASSERT_TRUE(color.Resize(4, 2));
  EXPECT_EQ(color.GetHeader()->biBitCount, 24);
  const BYTE row[] = {1, 2, 3, 1, 2, 3, 200, 100, 50, 200, 100, 50};
  EXPECT_EQ(0, std::memcmp(color.GetBits(), row, 12));
  // Four 3-byte pixels make 12 bytes, already a multiple of 4, so the second row follows at once.
  EXPECT_EQ(0, std::memcmp(color.GetBits() + 12, row, 12));

  // Shrinking drops columns: each pixel is one of those it stands for.
  VmDib wide;
  ASSERT_TRUE(wide.Create(4, 1, 8));
  std::memcpy(wide.GetBits(), "\x01\x02\x03\x04", 4);
  ASSERT_TRUE(wide.Resize(2, 1));
  // Either pixel of a pair is accepted, so the test does not fix which one the stretch samples.
  EXPECT_TRUE(wide.GetBits()[0] == 1 || wide.GetBits()[0] == 2);
  EXPECT_TRUE(wide.GetBits()[1] == 3 || wide.GetBits()[1] == 4);
}
