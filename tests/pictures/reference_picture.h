// A picture a test made, compared with its reference picture kept under
// tests/data/pictures within the tolerance of picture_compare.h. With
// PALIX_UPDATE_PICTURES=1 the picture made becomes the reference instead
// (scripts/update_pictures.sh).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../host/png_read.h"
#include "picture_compare.h"

inline void ExpectMatchesReference(const std::string& made, const std::string& name) {
  const char* data = std::getenv("PALIX_TEST_DATA");
  std::string reference = std::string(data ? data : PALIX_TEST_DATA) + "/pictures/" + name + ".png";
  const char* update = std::getenv("PALIX_UPDATE_PICTURES");
  if (update && *update == '1') {
    std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
    std::filesystem::copy_file(made, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  unsigned mw = 0, mh = 0, rw = 0, rh = 0;
  std::vector<png_byte> a = ReadPngRgb(made, mw, mh);
  std::vector<png_byte> b = ReadPngRgb(reference, rw, rh);
  ASSERT_FALSE(b.empty()) << "no reference picture " << reference;
  PictureDifference d = ComparePictures(a, mw, mh, b, rw, rh);
  EXPECT_TRUE(WithinTolerance(d)) << name << ": " << Describe(d) << "\nmade: " << made << "\nreference: " << reference;
}
