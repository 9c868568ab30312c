// LoadBitmapA: RT_BITMAP resources with and without the BMP file header,
// and resources whose header, table or rows do not fit in their bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Put16(std::vector<BYTE>& v, uint32_t x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
// Low byte first, as BMP headers store their numbers: 40 becomes 28 00 00 00 in hex.
void Put32(std::vector<BYTE>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(BYTE(x >> (8 * i)));
}

// The defaults describe a bitmap that loads, so a test row names just the fields it changes.
// Designated initializers must follow the order of the fields here.
struct DibShape {
  int width = 3, height = 2;  // negative height: top-down
  int bits = 4;
  uint32_t compression = BI_RGB;
  uint32_t clrUsed = 0;
  bool fileHeader = true;
  int offsetShift = 0;  // added to bfOffBits
  int gap = 0;          // bytes between the colour table and the rows
  int drop = 0;         // bytes cut off the end
};

// A small DIB: colour i of the table is (i*16, 255 - i*16, i); pixel (x, y),
// counted from the top, holds the index x + 2y.
std::vector<BYTE> MakeDib(const DibShape& s) {
  std::vector<BYTE> info;
  int rows = s.height < 0 ? -s.height : s.height;
  // Rows are padded to whole 32-bit words: 3 pixels of 4 bits are 12 bits, (12 + 31) / 32 = 1
  // word, so 4 bytes.
  uint32_t stride = ((uint32_t(s.width) * s.bits + 31) / 32) * 4;
  Put32(info, 40);
  Put32(info, uint32_t(s.width));
  Put32(info, uint32_t(s.height));
  Put16(info, 1);
  Put16(info, uint32_t(s.bits));
  Put32(info, s.compression);
  Put32(info, stride * rows);
  Put32(info, 2835);
  Put32(info, 2835);
  Put32(info, s.clrUsed);
  Put32(info, 0);
  // A clrUsed of 0 stands for the full table, 16 entries at 4 bits. The largest index drawn in a 3
  // x 2 image is 2 + 2 * 1 = 4, so a table of 6 is enough.
  int colours = s.bits <= 8 ? (s.clrUsed ? int(s.clrUsed) : 1 << s.bits) : 0;
  for (int i = 0; i < colours && i < 256; ++i) {
    info.push_back(BYTE(i));                // blue
    info.push_back(BYTE(255 - i * 16));     // green
    info.push_back(BYTE(i * 16));           // red
    info.push_back(0);
  }
  std::vector<BYTE> pixels;
  for (int r = 0; r < rows; ++r) {
    int y = s.height < 0 ? r : rows - 1 - r;  // bottom-up rows start at the bottom
    std::vector<BYTE> line(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      int index = (x + 2 * y) & 15;
      // Two pixels share a byte, the left one in the high half: the top row 0, 1, 2 becomes 01 20
      // in hex.
      if (s.bits == 4) line[x / 2] |= BYTE(index << ((x & 1) ? 0 : 4));
      else if (s.bits == 8) line[x] = BYTE(index);
    }
    pixels.insert(pixels.end(), line.begin(), line.end());
  }
  std::vector<BYTE> out;
  if (s.fileHeader) {
    // By default 14 + 40 + 64 = 118, where the rows begin. A shift of -20 gives 98, before the
    // table ends; +100 gives 218, past the 126 bytes of the whole file.
    uint32_t offset = 14 + uint32_t(info.size()) + uint32_t(s.offsetShift);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 14 + uint32_t(info.size() + pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
  }
  out.insert(out.end(), info.begin(), info.end());
  // The filler is not zero, so a loader that ignores bfOffBits reads wrong pixels and the colour
  // check fails.
  out.insert(out.end(), size_t(s.gap), BYTE(0xEE));
  out.insert(out.end(), pixels.begin(), pixels.end());
  out.resize(out.size() - size_t(s.drop));
  return out;
}

// The old object is selected back before the DC goes, because a bitmap still selected into a DC
// cannot be deleted by the caller.
DWORD PixelOf(HBITMAP bitmap, int x, int y) {
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

TEST(BitmapResources, LoadWhenTheyFitAndAreRefusedWhenTheyDoNot) {
  struct Row {
    const char* what;
    DibShape shape;
    bool loads;
  } rows[] = {
      {"BMP file, 4 bits, bottom-up", {}, true},
      {"packed DIB without the file header", {.fileHeader = false}, true},
      {"8 bits, top-down", {.height = -2, .bits = 8}, true},
      {"a short colour table (biClrUsed 6)", {.clrUsed = 6}, true},
      {"bits placed further on by bfOffBits", {.offsetShift = 8, .gap = 8}, true},
      {"rows cut short", {.drop = 1}, false},
      {"more colours than 4 bits index", {.clrUsed = 17}, false},
      {"run-length compressed", {.compression = BI_RLE4}, false},
      {"bfOffBits inside the header", {.offsetShift = -20}, false},
      {"bfOffBits past the end", {.offsetShift = 100}, false},
      {"no width", {.width = 0}, false},
      {"odd bit count", {.bits = 3}, false},
  };
  for (const Row& row : rows) {
    std::vector<BYTE> data = MakeDib(row.shape);
    data.push_back(0);  // as embedded resources are
    // The size leaves out the byte just added, so a row with drop = 1 is truly one byte short.
    PalixResource table[] = {{nullptr, 2, nullptr, 901, data.data(), DWORD(data.size() - 1)}};
    PalixRegisterResources(table, 1, nullptr, 0);
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(901));
    // Unregistered before the assertions, since a failed ASSERT returns at once and would leave
    // the table pointing at a dead vector. The last error is read after this call, so the call
    // must leave it alone.
    PalixUnregisterResources(table);
    ASSERT_EQ(bitmap != nullptr, row.loads) << row.what;
    if (!bitmap) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << row.what;
      continue;
    }
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm)) << row.what;
    EXPECT_EQ(bm.bmWidth, 3) << row.what;
    EXPECT_EQ(bm.bmHeight, 2) << row.what;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // The same formula as in MakeDib, without the mask as it stays below 16. Pixel (1, 1) has
        // index 3 and so the colour (48, 207, 3).
        int i = x + 2 * y;
        EXPECT_EQ(PixelOf(bitmap, x, y), RGB(i * 16, 255 - i * 16, i)) << row.what << " at " << x << "," << y;
      }
    DeleteObject(bitmap);
  }
}

TEST(BitmapResources, MissingAndTooShortResourcesGiveNoBitmap) {
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(902)), nullptr);
  const BYTE shortFile[] = {'B', 'M', 1, 2, 3, 0};
  const BYTE shortDib[] = {40, 0, 0, 0, 3, 0};
  // The first resource ends inside the file header; the second announces a header of 40 bytes but
  // has 6.
  PalixResource table[] = {{nullptr, 2, nullptr, 903, shortFile, 5}, {nullptr, 2, nullptr, 904, shortDib, 6}};
  PalixRegisterResources(table, 2, nullptr, 0);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(903)), nullptr);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(904)), nullptr);
  PalixUnregisterResources(table);
}

// Nothing is registered here, so these ids must come from resources the process already has.
TEST(BitmapResources, TheModulesBitmapsLoad) {
  struct Row {
    int id, width, height;
  } rows[] = {{176, 480, 32}, {177, 480, 32}, {179, 480, 32}, {142, 158, 212}};
  for (const Row& row : rows) {
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(row.id));
    ASSERT_NE(bitmap, nullptr) << row.id;
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, row.width) << row.id;
    EXPECT_EQ(bm.bmHeight, row.height) << row.id;
    DeleteObject(bitmap);
  }
}

}  // namespace
