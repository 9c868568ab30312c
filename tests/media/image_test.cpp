/*
 * Checks decoding of BMP, GIF, JPEG and raw field pixels into VmDib images held bottom row first.
 * Most tests load a fixture found through MediaData and compare header, colour table and rows with
 * known numbers or with a reference decode stored beside it. ExpectDefaultImage is the shared
 * check for a failed load: the object must still hold the 16 by 16 black image it was constructed
 * with. PictureRow turns top-down picture rows into the bottom-up rows in memory, so expectations
 * can be written as the picture is seen.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <sstream>

#include "media/VmDib.h"
#include "media/VmGIF.h"
#include "media/VmJPEG.h"
#include "media/VmPalettes.h"
#include "media/VmSFImage.h"
#include "media_test_util.h"

extern "C" {
#include <jerror.h>
}

namespace {

// One picture row (row 0 at the top) of a bottom-up image.
const BYTE* PictureRow(const VmDib& dib, int row) {
  // The cast comes before the multiplication so that the offset is worked out in 64 bits. With
  // height 3 and stride 8, picture row 0 is at 2 * 8 = 16, the last row in memory.
  return dib.GetBits() + int64_t(dib.GetHeight() - 1 - row) * dib.GetStride();
}

// A failed ASSERT here returns from this helper alone, and the calling test goes on. ASSERT macros
// need a function returning void, so this one cannot hand back a result.
void ExpectDefaultImage(const VmDib& dib) {
  ASSERT_NE(dib.GetHeader(), nullptr);
  EXPECT_EQ(dib.GetWidth(), 16);
  EXPECT_EQ(dib.GetHeight(), 16);
  EXPECT_EQ(dib.GetHeader()->biBitCount, 8);
  for (int i = 0; i < 256; i++) {
    const RGBQUAD& c = dib.GetColors()[i];
    // ASSERT stops at the first wrong entry, where EXPECT could print 256 failures for one missing
    // table.
    ASSERT_TRUE(c.rgbBlue == i && c.rgbGreen == i && c.rgbRed == i && c.rgbReserved == 0) << i;
  }
  // A 16-pixel row at 8 bits is already a multiple of 4 bytes, so there is no padding and 256
  // bytes cover the whole image.
  for (int i = 0; i < 16 * 16; i++) ASSERT_EQ(dib.GetBits()[i], 0) << i;
}

// Reads a binary PPM (P6) or PGM (P5) as djpeg writes it.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};
// Reads the header fields with a stream laid over the file's text, then copies everything after
// the header as pixels. Each field is taken straight with >>, so the header must hold no comment
// lines. The pixel count is not compared with width and height.
Pnm ReadPnm(const std::string& path) {
  std::string data = ReadText(path);
  std::istringstream in(data);
  std::string magic;
  // Read just to move past it: samples are taken as one byte each, whatever the value is.
  int maxval;
  Pnm p;
  in >> magic >> p.width >> p.height >> maxval;
  // Exactly one whitespace byte ends the header. Skipping more, as std::ws would, could eat first
  // pixels whose values happen to be 10 or 32.
  in.get();
  p.channels = magic == "P6" ? 3 : 1;
  // The stream runs over a copy of data, so its position is also an index into data. A header of
  // "P6", "24 16" and "255", each ended by a newline, is 3 + 6 + 4 = 13 bytes, and the pixels
  // start at 13.
  size_t at = static_cast<size_t>(in.tellg());
  p.pixels.assign(data.begin() + at, data.end());
  return p;
}

}  // namespace

TEST(VmDib, StartsAsA16By16BlackImage) {
  VmDib dib;
  ExpectDefaultImage(dib);
  // The value that stands for no transparent colour; the GIF rows below expect it wherever
  // IsTransparent is FALSE.
  EXPECT_EQ(dib.GetTransparentColor(), 0xFFFFFFFFu);
  EXPECT_EQ(dib.GetFlags(), 0);
}

// The stride is the row's bits rounded up to 32 and given in bytes. Width 36 at 1 bit is 36 bits,
// so two 32-bit units or 8 bytes; width 5 at 24 bits is 120 bits, so four units or 16 bytes.
TEST(VmDib, StrideRoundsRowsTo4Bytes) {
  struct Row {
    int width, bits, stride;
  } rows[] = {{36, 1, 8}, {9, 4, 8}, {5, 8, 8}, {5, 24, 16}, {1, 32, 4}, {3, 16, 8}};
  for (const Row& r : rows) {
    VmDib dib;
    ASSERT_TRUE(dib.Create(r.width, 2, r.bits)) << r.width << "x" << r.bits;
    EXPECT_EQ(dib.GetStride(), r.stride) << r.width << "x" << r.bits;
  }
}

// Covers zero and negative sides, depths Create does not take, and sizes past the limit. 5000 x
// 5000 is 25,000,000 pixels against the 16,777,216 of 4096 x 4096. 65536 x 65536 at 24 bits needs
// 3 * 2^32 bytes, which is 0 in 32-bit arithmetic, so the size must be checked in a wider type.
TEST(VmDib, CreateRefusesBadSizesAndKeepsTheImage) {
  struct Row {
    int width, height, bits;
  } rows[] = {{0, 5, 8}, {5, 0, 8}, {-4, 5, 8}, {5, -4, 24}, {5, 5, 7}, {5, 5, 2}, {5000, 5000, 8},
              {0x7FFFFFFF, 1, 32}, {65536, 65536, 24}};
  for (const Row& r : rows) {
    VmDib dib;
    EXPECT_FALSE(dib.Create(r.width, r.height, r.bits)) << r.width << "x" << r.height << "x" << r.bits;
    ExpectDefaultImage(dib);
  }
  VmDib dib;
  EXPECT_TRUE(dib.Create(4096, 4096, 8));  // exactly the limit
}

// A nonzero biClrUsed gives the count, capped at what the depth can index and at 256 above 8 bits:
// 5 used at 1 bit counts 2, and 1000 used at 16 bits counts 256. Zero means the full table up to 8
// bits and no table at 24.
TEST(VmDib, ColorCountFollowsBitCountAndColorsUsed) {
  struct Row {
    int bits;
    DWORD used;
    int count;
  } rows[] = {{1, 0, 2}, {1, 5, 2}, {4, 0, 16}, {4, 3, 3}, {8, 0, 256}, {8, 300, 256},
              {24, 0, 0}, {24, 7, 7}, {16, 1000, 256}};
  for (const Row& r : rows) {
    VmDib dib;
    ASSERT_TRUE(dib.Create(2, 2, r.bits));
    // Written into the header after Create, so the count has to be worked out from the header as
    // it stands at the call.
    dib.GetHeader()->biClrUsed = r.used;
    EXPECT_EQ(dib.GetColorCount(), r.count) << r.bits << " bits, " << r.used << " used";
  }
}

struct BmpRow {
  const char* file;
  BOOL ok;
  // Zero in the rows for refused files, where the loop checks the default image instead.
  int width, height, bits, colors;
};

TEST(VmDib, ReadsBmpFiles) {
  static const BmpRow rows[] = {
      {"bmp8.bmp", TRUE, 5, 3, 8, 256},       {"bmp24.bmp", TRUE, 5, 2, 24, 0},
      {"bmp1.bmp", TRUE, 36, 2, 1, 2},        {"bmp4.bmp", TRUE, 9, 2, 4, 16},
      {"core4.bmp", TRUE, 9, 2, 4, 16},       {"used100.bmp", TRUE, 5, 3, 8, 100},
      {"shortbits.bmp", TRUE, 5, 3, 8, 256},  {"toolong.bmp", FALSE, 0, 0, 0, 0},
      {"beforebits.bmp", FALSE, 0, 0, 0, 0},  {"bits7.bmp", FALSE, 0, 0, 0, 0},
      {"huge.bmp", FALSE, 0, 0, 0, 0},        {"negative.bmp", FALSE, 0, 0, 0, 0},
      {"v4header.bmp", FALSE, 0, 0, 0, 0},    {"g87.gif", FALSE, 0, 0, 0, 0},
  };
  for (const BmpRow& row : rows) {
    SCOPED_TRACE(row.file);
    std::vector<uint8_t> file = ReadBytes(MediaData(row.file));
    VmDib dib;
    // Compared for equality with TRUE or FALSE, so a nonzero result other than TRUE fails as well.
    // The ASSERT ends the test, and the fixtures after a mismatch are not tried.
    ASSERT_EQ(dib.ReadMemory(file.data(), file.size()), row.ok);
    if (!row.ok) {
      ExpectDefaultImage(dib);
      continue;
    }
    EXPECT_EQ(dib.GetWidth(), row.width);
    EXPECT_EQ(dib.GetHeight(), row.height);
    // Holds for core4.bmp too, whose own header is 12 bytes: the reader must store the 40-byte
    // form whichever one the file has.
    EXPECT_EQ(dib.GetHeader()->biSize, 40u);
    EXPECT_EQ(dib.GetHeader()->biBitCount, row.bits);
    EXPECT_EQ(dib.GetColorCount(), row.colors);
  }
}

// One dib reads four files in turn, so the zeros expected near the end also show that nothing of
// an earlier image stays behind in the table or the rows.
TEST(VmDib, BmpColorTablesAndPixelsAreKeptExactly) {
  std::vector<uint8_t> file = ReadBytes(MediaData("bmp8.bmp"));
  VmDib dib;
  ASSERT_TRUE(dib.ReadMemory(file.data(), file.size()));
  // 54 is the 14-byte file header and the 40-byte info header, and 1024 is 256 entries of 4 bytes.
  EXPECT_EQ(0, std::memcmp(dib.GetColors(), file.data() + 54, 1024));
  // Rows of 5 pixels are padded to 8 bytes, so the 24 bytes compared include the file's padding.
  EXPECT_EQ(0, std::memcmp(dib.GetBits(), file.data() + 54 + 1024, 8 * 3));
  // Memory row 0 is the bottom picture row: pixel (x, y) = x + 10 y by file row.
  EXPECT_EQ(dib.GetBits()[8 * 2 + 4], 24);

  // A core header's 3-byte entries are widened with a zero reserved byte.
  file = ReadBytes(MediaData("core4.bmp"));
  ASSERT_TRUE(dib.ReadMemory(file.data(), file.size()));
  for (int i = 0; i < 16; i++) {
    const RGBQUAD& c = dib.GetColors()[i];
    // The table starts at 14 + 12 = 26. Entry 2 is read from bytes 32, 33 and 34.
    EXPECT_EQ(c.rgbBlue, file[26 + i * 3]) << i;
    EXPECT_EQ(c.rgbGreen, file[26 + i * 3 + 1]) << i;
    EXPECT_EQ(c.rgbRed, file[26 + i * 3 + 2]) << i;
    EXPECT_EQ(c.rgbReserved, 0) << i;
  }
  // With no count in the header, the 16 colours follow from the 4-bit depth.
  EXPECT_EQ(dib.GetHeader()->biClrUsed, 0u);
  // The pixels follow 16 entries of 3 bytes, at 26 + 48 = 74. Nine 4-bit pixels fill 5 bytes,
  // padded to 8, so two rows make 16.
  EXPECT_EQ(0, std::memcmp(dib.GetBits(), file.data() + 26 + 48, 16));

  // 100 colours used: the pixels still come from the offset of bits.
  file = ReadBytes(MediaData("used100.bmp"));
  ASSERT_TRUE(dib.ReadMemory(file.data(), file.size()));
  // 100 entries take 400 bytes, so the pixels start at 454. A reader that assumed a full table
  // would start at 1078.
  EXPECT_EQ(0, std::memcmp(dib.GetBits(), file.data() + 54 + 400, 24));
  EXPECT_EQ(dib.GetColors()[100].rgbBlue, 0);  // the rest of the table is zero

  // Pixel data shorter than the rows need is padded with zeros.
  file = ReadBytes(MediaData("shortbits.bmp"));
  ASSERT_TRUE(dib.ReadMemory(file.data(), file.size()));
  EXPECT_EQ(dib.GetBits()[9], 1);
  EXPECT_EQ(dib.GetBits()[10], 0);
  // Byte 23 is the last of three 8-byte rows: the zeros must reach the end of the image, not just
  // the end of the row where the data stops.
  EXPECT_EQ(dib.GetBits()[23], 0);
}

TEST(VmDib, LoadOfAMissingFileKeepsTheDefault) {
  VmDib dib;
  EXPECT_FALSE(dib.Load(MediaData("no-such.bmp").c_str(), 0));
  ExpectDefaultImage(dib);
}

TEST(VmDib, LoadReadsPlainAndLzCompressedFiles) {
  for (const char* name : {"bmp8.bmp", "bmp8.bmp.szdd", "bmp24.bmp.szdd"}) {
    SCOPED_TRACE(name);
    std::string plain = MediaData(name);
    // A compressed fixture is checked against the plain file of the same name without the suffix.
    // The length test keeps size() - 5 from wrapping round on a shorter string.
    if (plain.size() > 5 && plain.compare(plain.size() - 5, 5, ".szdd") == 0) plain.resize(plain.size() - 5);
    std::vector<uint8_t> expected = ReadBytes(plain);
    VmDib dib;
    ASSERT_TRUE(dib.Load(MediaData(name).c_str(), 0));
    // Bytes 10 to 13 of a BMP file hold the offset of its pixels.
    size_t offset = Get32Le(expected.data() + 10);
    EXPECT_EQ(0, std::memcmp(dib.GetBits(), expected.data() + offset, expected.size() - offset));
  }
}

TEST(VmDib, LoadWithNoPathAsksForAFileAndCancelReturns0) {
  VmDib dib;
  EXPECT_FALSE(dib.Load("", 0));
  EXPECT_FALSE(dib.Load(nullptr, 0));
  ExpectDefaultImage(dib);
}

// ---- GIF ----------------------------------------------------------------------

struct GifRow {
  const char* file;
  int width, height;
  BOOL transparent;
  // 0xFFFFFFFF when no transparent colour is taken from the file.
  DWORD transparentColor;
  BYTE firstRed, firstGreen, firstBlue;  // colour entry 0
  // Begins with a zero byte, so it must be compared by length with memcmp; as a C string it would
  // be empty.
  const char* topRow;                    // indices of picture row 0, as bytes
};

// The two codesize rows still load, with their size and colours set, but their pixels stay 0 where
// the other rows give 0 1 2 3. A bad code size therefore costs the pixels and not the load.
TEST(VmGIF, DecodesEachForm) {
  static const GifRow rows[] = {
      {"g87.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x01\x02\x03"},
      {"g89_lower.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x01\x02\x03"},
      {"g89_transparent.gif", 4, 3, TRUE, 0x00FF0000, 255, 0, 0, "\x00\x01\x02\x03"},
      // The transparent colour comes from the global table even with a local one.
      {"g89_local.gif", 4, 3, TRUE, 0x0000FF00, 9, 8, 7, "\x00\x01\x02\x03"},
      {"g89_tbeyond.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x01\x02\x03"},
      {"g89_tnoglobal.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x01\x02\x03"},
      {"g89_shortgce.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x01\x02\x03"},
      {"codesize1.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x00\x00\x00"},
      {"codesize10.gif", 4, 3, FALSE, 0xFFFFFFFF, 255, 0, 0, "\x00\x00\x00\x00"},
  };
  for (const GifRow& row : rows) {
    SCOPED_TRACE(row.file);
    VmGIF gif;
    ASSERT_TRUE(gif.Load(MediaData(row.file).c_str(), 2));
    EXPECT_EQ(gif.GetFlags(), 2);
    EXPECT_EQ(gif.GetWidth(), row.width);
    EXPECT_EQ(gif.GetHeight(), row.height);
    EXPECT_EQ(gif.IsTransparent(), row.transparent);
    EXPECT_EQ(gif.GetTransparentColor(), row.transparentColor);
    const RGBQUAD& c = gif.GetColors()[0];
    EXPECT_EQ(c.rgbRed, row.firstRed);
    EXPECT_EQ(c.rgbGreen, row.firstGreen);
    EXPECT_EQ(c.rgbBlue, row.firstBlue);
    EXPECT_EQ(0, std::memcmp(PictureRow(gif, 0), row.topRow, 4));
    // Entries beyond the file's 4-entry table keep the gray ramp.
    EXPECT_EQ(gif.GetColors()[4].rgbRed, 4);
    EXPECT_EQ(gif.GetColors()[255].rgbBlue, 255);
  }
}

// Load returns TRUE once the file could be read, even when no image was found in it, and FALSE for
// a file that is not there. A caller cannot take TRUE as proof that a picture was decoded.
TEST(VmGIF, FilesWithoutAnImageKeepTheDefault) {
  for (const char* name : {"width0.gif", "notgif.gif", "bmp8.bmp"}) {
    VmGIF gif;
    EXPECT_TRUE(gif.Load(MediaData(name).c_str(), 2)) << name;
    ExpectDefaultImage(gif);
  }
  VmGIF missing;
  EXPECT_FALSE(missing.Load(MediaData("no-such.gif").c_str(), 2));
  ExpectDefaultImage(missing);
}

// Each row is filled with its own picture row number, so a misplaced row shows at once. GIF stores
// every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1: height 10 is
// stored as 0 8 4 2 6 1 3 5 7 9. The small heights leave some passes empty; height 3 has no row 4
// to start the second.
TEST(VmGIF, InterlacedRowsLandInTheirPlaces) {
  for (int height : {2, 3, 4, 10}) {
    SCOPED_TRACE(height);
    VmGIF gif;
    ASSERT_TRUE(gif.Load(MediaData("interlaced" + std::to_string(height) + ".gif").c_str(), 2));
    ASSERT_EQ(gif.GetHeight(), height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < 3; x++) EXPECT_EQ(PictureRow(gif, y)[x], y) << "row " << y;
  }
}

TEST(VmGIF, A256ColourImageDecodesWholeAndATruncatedOneInPart) {
  VmGIF gif;
  ASSERT_TRUE(gif.Load(MediaData("g256.gif").c_str(), 2));
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 50; x++) ASSERT_EQ(PictureRow(gif, y)[x], (x * 7 + y * 3) % 256) << x << "," << y;
  // Three different values, so swapped channels cannot pass unnoticed.
  EXPECT_EQ(gif.GetColors()[7].rgbRed, 7);
  EXPECT_EQ(gif.GetColors()[7].rgbGreen, 248);
  EXPECT_EQ(gif.GetColors()[7].rgbBlue, 35);

  VmGIF cut;
  // Data that stops early still loads at full size: rows decoded before the end keep their pixels
  // and the rest stay 0. In the whole file, row 39 would start with 39 * 3 = 117.
  ASSERT_TRUE(cut.Load(MediaData("truncated.gif").c_str(), 2));
  ASSERT_EQ(cut.GetHeight(), 40);
  EXPECT_EQ(PictureRow(cut, 0)[1], 7);
  for (int x = 0; x < 50; x++) EXPECT_EQ(PictureRow(cut, 39)[x], 0);
}

// ---- JPEG -----------------------------------------------------------------------

TEST(VmJPEG, MatchesTheLibrarysFloatDecodeAtFlags4) {
  struct Row {
    const char* file;
    const char* expected;
    // The flags expected back from a load with 4. A grey file adds 8, giving 12.
    int flags;
  } rows[] = {{"color.jpg", "color_float.ppm", 4}, {"rgb_ids.jpg", "rgb_ids_float.ppm", 4},
              {"grey.jpg", "grey_float.pgm", 12}, {"progressive.jpg", "progressive_float.ppm", 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Pnm expected = ReadPnm(MediaData(row.expected));
    VmJPEG jpeg;
    ASSERT_TRUE(jpeg.Load(MediaData(row.file).c_str(), 4));
    EXPECT_EQ(jpeg.GetFlags(), row.flags);
    ASSERT_EQ(jpeg.GetHeader()->biBitCount, 24);
    ASSERT_EQ(jpeg.GetWidth(), expected.width);
    ASSERT_EQ(jpeg.GetHeight(), expected.height);
    for (int y = 0; y < expected.height; y++) {
      const BYTE* out = PictureRow(jpeg, y);
      for (int x = 0; x < expected.width; x++) {
        // The reference runs from the top row down without padding, so the index uses the width
        // alone and needs no stride.
        const uint8_t* e = &expected.pixels[(size_t(y) * expected.width + x) * expected.channels];
        // A grey reference has one sample per pixel, which must appear in all three channels
        // because the image is 24-bit even for a grey file.
        uint8_t r = e[0], g = e[expected.channels == 3 ? 1 : 0], b = e[expected.channels == 3 ? 2 : 0];
        // The image stores blue, green, red where the reference has red, green, blue. No tolerance
        // is allowed, so a different inverse DCT or upsampling method in the library shows up as a
        // failure here.
        ASSERT_EQ(out[x * 3], b) << x << "," << y;
        ASSERT_EQ(out[x * 3 + 1], g) << x << "," << y;
        ASSERT_EQ(out[x * 3 + 2], r) << x << "," << y;
      }
    }
  }
}

TEST(VmJPEG, Flags2GivesIndicesIntoTheSharedPalette) {
  VmJPEG jpeg;
  ASSERT_TRUE(jpeg.Load(MediaData("color.jpg").c_str(), 2));
  EXPECT_EQ(jpeg.GetFlags(), 2);
  ASSERT_EQ(jpeg.GetHeader()->biBitCount, 8);
  EXPECT_EQ(0, std::memcmp(jpeg.GetColors(), VmGetSharedPaletteTable(), 256 * sizeof(RGBQUAD)));
  // Quantised and dithered: each pixel's colour stays near the true one.
  Pnm expected = ReadPnm(MediaData("color_float.ppm"));
  for (int y = 0; y < expected.height; y++)
    for (int x = 0; x < expected.width; x++) {
      // The pixel is an index, so its colour is found through the image's own table before it is
      // compared.
      const RGBQUAD& c = jpeg.GetColors()[PictureRow(jpeg, y)[x]];
      const uint8_t* e = &expected.pixels[(size_t(y) * expected.width + x) * 3];
      EXPECT_NEAR(c.rgbRed, e[0], 100) << x << "," << y;
      EXPECT_NEAR(c.rgbGreen, e[1], 100) << x << "," << y;
      EXPECT_NEAR(c.rgbBlue, e[2], 100) << x << "," << y;
    }

  VmJPEG grey;
  ASSERT_TRUE(grey.Load(MediaData("grey.jpg").c_str(), 2));
  // The 2 asked for plus the 8 that marks a grey file.
  EXPECT_EQ(grey.GetFlags(), 10);
  EXPECT_EQ(grey.GetHeader()->biBitCount, 8);
  Pnm g = ReadPnm(MediaData("grey_float.pgm"));
  // The pixel at column 5 of row 3 is the grey level itself, compared without going through a
  // table or allowing for dither.
  EXPECT_EQ(PictureRow(grey, 3)[5], g.pixels[3 * g.width + 5]);
}

TEST(VmJPEG, FailuresReturn0) {
  VmJPEG missing;
  EXPECT_FALSE(missing.Load(MediaData("no-such.jpg").c_str(), 4));
  ExpectDefaultImage(missing);
  VmJPEG notJpeg;
  EXPECT_FALSE(notJpeg.Load(MediaData("g87.gif").c_str(), 4));
  ExpectDefaultImage(notJpeg);
  // A file that ends early decodes to its end: the library supplies the rest.
  VmJPEG cut;
  EXPECT_TRUE(cut.Load(MediaData("truncated.jpg").c_str(), 4));
  EXPECT_EQ(cut.GetWidth(), 24);
}

// A file refused before any row is stored: Decode throws the library's
// code, Load and LoadMemory return 0, and each leaves the default image.
void ExpectJpegRefused(const char* file, int code) {
  SCOPED_TRACE(file);
  VmJPEG jpeg;
  try {
    jpeg.Decode(MediaData(file).c_str(), 4);
    // Reached when Decode did not throw. The failure is recorded and the function goes on to the
    // other two ways in.
    ADD_FAILURE() << "decoded";
  } catch (const VmJPEGEx& e) {
    EXPECT_EQ(e.GetCode(), code);
  }
  EXPECT_EQ(jpeg.GetRowsStored(), 0);
  ExpectDefaultImage(jpeg);
  // A new object for each way in, so no result can rest on state left by the one before.
  VmJPEG loaded;
  EXPECT_FALSE(loaded.Load(MediaData(file).c_str(), 4));
  ExpectDefaultImage(loaded);
  const std::vector<uint8_t> bytes = ReadBytes(MediaData(file));
  VmJPEG inMemory;
  EXPECT_FALSE(inMemory.LoadMemory(bytes.data(), bytes.size(), 4));
  ExpectDefaultImage(inMemory);
}

// A progressive file whose frame header claims 65500 x 65500 pixels: the
// library would keep the coefficients of the whole image (8 GB) from the
// start of decompression. The size is refused as soon as the header is read,
// with the library's "image too big" error, and the process's peak memory
// stays where it was.
TEST(VmJPEG, AnOversizedProgressiveImageIsRefusedAfterItsHeader) {
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  // 65500 is the largest side libjpeg accepts by default, so the refusal has to come from the
  // caller's own size check.
  ExpectJpegRefused("progressive_huge.jpg", JERR_IMAGE_TOO_BIG);
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  // On Linux ru_maxrss is in kilobytes, so the bound is 64 MB. It is a peak that does not fall
  // again, so the difference measures growth beyond what earlier tests had already reached.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by " << after.ru_maxrss - before.ru_maxrss
                                                           << " KB";
}

// Each scan of a progressive file walks every block of its components, so
// a small file of thousands of (repeated) scans would take minutes: past
// VmJPEG::kMaxScans scans, or VmJPEG::kMaxScanBlocks blocks walked, the
// decode fails, before any row is stored, from a file and from memory alike.
TEST(VmJPEG, AFileOfMoreScansThanTheBoundIsRefused) {
  // These two tie the fixtures to the constants: raising a bound stops the build here until the
  // files are made again. 520 * 65536 is 34,078,720 blocks.
  static_assert(VmJPEG::kMaxScans == 1000, "the fixtures have 1000 and 1001 scans");
  static_assert(VmJPEG::kMaxScanBlocks < 520 * 65536, "scan_blocks.jpg walks 520 x 65536 blocks");
  VmJPEG atBound;
  // 1000 scans are still accepted and 1001 are refused, which pins the bound to the exact scan.
  EXPECT_TRUE(atBound.Load(MediaData("scans_1000.jpg").c_str(), 4));
  EXPECT_EQ(atBound.GetWidth(), 24);
  EXPECT_EQ(atBound.GetRowsStored(), 16);

  ExpectJpegRefused("scans_1001.jpg", JERR_BAD_PROGRESSION);
  ExpectJpegRefused("scan_blocks.jpg", JERR_BAD_PROGRESSION);
}

TEST(VmJPEG, DecodeOfAFileThatCannotBeOpenedThrows59) {
  // Kept in named strings because paths stores pointers into them. The empty name gives the media
  // folder itself: it exists, so checking that the path exists would not be enough to get the same
  // code.
  const std::string missing = MediaData("no-such.jpg"), folder = MediaData("");
  const char* paths[] = {missing.c_str(), folder.c_str(), nullptr};
  for (const char* path : paths) {
    VmJPEG jpeg;
    try {
      jpeg.Decode(path, 4);
      // A null char pointer must not be streamed, so a text takes its place in the message.
      ADD_FAILURE() << (path ? path : "(no path)") << " decoded";
    } catch (const VmJPEGEx& e) {
      EXPECT_EQ(e.GetCode(), 59) << (path ? path : "(no path)");
    }
    ExpectDefaultImage(jpeg);
  }
}

// ---- SFImage ----------------------------------------------------------------------

TEST(VmSFImage, BuildsBitmapsFromFieldPixels) {
  VmSFImage rgb;
  // Red, green, blue and white as RGB. The first two pixels become memory row 0, the bottom of the
  // picture, so the source rows are taken in order without a flip.
  const BYTE px3[] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(rgb.Create(2, 2, 3, px3, sizeof px3));
  const BYTE row0[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0};
  const BYTE row1[] = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
  // Two 3-byte pixels make 6 bytes padded to 8, which puts the next row at offset 8. The padding
  // itself is not compared.
  EXPECT_EQ(0, std::memcmp(rgb.GetBits(), row0, 6));
  EXPECT_EQ(0, std::memcmp(rgb.GetBits() + 8, row1, 6));

  VmSFImage two;
  // With two components the first becomes the 8-bit index and the second, 99 here, is dropped. The
  // grey ramp turns index 30 back into level 30.
  const BYTE px2[] = {10, 99, 20, 99, 30, 99};
  ASSERT_TRUE(two.Create(3, 1, 2, px2, sizeof px2));
  EXPECT_EQ(two.GetHeader()->biBitCount, 8);
  EXPECT_EQ(0, std::memcmp(two.GetBits(), "\x0a\x14\x1e", 3));
  EXPECT_EQ(two.GetColors()[30].rgbRed, 30);

  VmSFImage four;
  const BYTE px4[] = {1, 2, 3, 4};
  ASSERT_TRUE(four.Create(1, 1, 4, px4, sizeof px4));
  // The fourth component is dropped and the other three are stored in reverse: 1 2 3 4 becomes 3 2
  // 1.
  EXPECT_EQ(0, std::memcmp(four.GetBits(), "\x03\x02\x01", 3));
}

TEST(VmSFImage, RefusesImagesItCannotBuild) {
  const BYTE px[64] = {};
  // In the rows before the last, 64 bytes would be enough for a valid shape, so the sides or the
  // component count cause the refusal. The last needs 4 * 4 * 4 = 64 bytes and is given 63.
  struct Row {
    int width, height, components;
    size_t size;
  } rows[] = {{0, 2, 3, 64}, {2, 0, 3, 64}, {-1, 2, 1, 64}, {2, -5, 1, 64}, {2, 2, 5, 64}, {2, 2, 0, 64},
              {4, 4, 4, 63}};
  for (const Row& r : rows) {
    VmSFImage image;
    EXPECT_FALSE(image.Create(r.width, r.height, r.components, px, r.size))
        << r.width << "x" << r.height << "x" << r.components;
  }
  EXPECT_FALSE(VmSFImage().Load("anything", 0));
}
