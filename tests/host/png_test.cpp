/*
 * Writes a 3 x 2 image with WritePng, decodes it again with libpng through ReadPngRgb and compares
 * the bytes, then checks that a failed write returns false and names the path.
 */
#include "PalixPng.h"
#include "png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The process id keeps test runs that go on at the same time out of each other's files.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/palix_png_test_" + std::to_string(getpid()) + name;
}

TEST(PalixPngTest, WritesRowsTopFirstAsRgb) {
  // 3 x 2 pixels in a surface whose rows are 4 words apart.
  const uint32_t surface[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xDEAD, 0x123456, 0xFFFFFF, 0x000000, 0xBEEF};
  std::string path = TempPath("a.png");
  std::string error;
  // The stride is in bytes: 16 is 4 words of 4, so 0xDEAD and 0xBEEF are padding that must not
  // turn up as pixels.
  ASSERT_TRUE(WritePng(path, 3, 2, surface, 16, error)) << error;

  unsigned width = 0, height = 0;
  std::vector<png_byte> rgb = ReadPngRgb(path, width, height);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  const std::vector<png_byte> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(rgb, expected);
  std::remove(path.c_str());
}

TEST(PalixPngTest, ReportsAFileThatCannotBeWritten) {
  const uint32_t pixel = 0;
  std::string error;
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", 1, 1, &pixel, 4, error));
  EXPECT_NE(error.find("cannot write /nonexistent-dir/x.png"), std::string::npos) << error;
}

}  // namespace
