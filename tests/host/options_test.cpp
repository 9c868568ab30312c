/*
 * Runs command lines through ParsePalixOptions: accepted ones are compared field by field with the
 * expected options, refused ones by their exact error text. Each row is one string that Split cuts
 * into the arguments, with no program name in front.
 */
#include "PalixOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Cuts at whitespace and knows no quotes, so a row cannot hold an argument with a space; "" gives
// an empty vector.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct GoodRow {
  const char* args;
  bool embed;
  int embedWidth, embedHeight, width, height;
  bool headless;
  const char* snapshot;
  const char* module;
  const char* world;
};

// A lone "--" ends the options, so the "--odd.wrl" after it is the world. The size 1x4096 sits on
// both limits.
TEST(PalixOptionsTest, ReadsEveryOption) {
  const GoodRow rows[] = {
      {"w.wrl", false, 0, 0, 640, 480, false, "", "", "w.wrl"},
      {"--embed 320x240 w.wrl", true, 320, 240, 640, 480, false, "", "", "w.wrl"},
      {"--size 800x600 --headless --snapshot o.png a/b.wrl", false, 0, 0, 800, 600, true, "o.png", "", "a/b.wrl"},
      {"--module m.so -- --odd.wrl", false, 0, 0, 640, 480, false, "", "m.so", "--odd.wrl"},
      {"--size 1x4096 w.wrl", false, 0, 0, 1, 4096, false, "", "", "w.wrl"},
  };
  for (const GoodRow& r : rows) {
    // Fresh for each row, so a row without --size must show the default 640x480.
    PalixOptions o;
    std::string error;
    ASSERT_TRUE(ParsePalixOptions(Split(r.args), o, error)) << r.args << ": " << error;
    EXPECT_EQ(o.embed, r.embed) << r.args;
    EXPECT_EQ(o.embedWidth, r.embedWidth) << r.args;
    EXPECT_EQ(o.embedHeight, r.embedHeight) << r.args;
    EXPECT_EQ(o.width, r.width) << r.args;
    EXPECT_EQ(o.height, r.height) << r.args;
    EXPECT_EQ(o.headless, r.headless) << r.args;
    EXPECT_EQ(o.snapshot, r.snapshot) << r.args;
    EXPECT_EQ(o.module, r.module) << r.args;
    EXPECT_EQ(o.world, r.world) << r.args;
  }
}

struct BadRow {
  const char* args;
  const char* error;
};

// "0x10" is width 0 and height 10, just below the range, as 4097 is just above it.
TEST(PalixOptionsTest, RefusesWhatItDoesNotUnderstand) {
  const BadRow rows[] = {
      {"", "no WORLD given"},
      {"--headless", "no WORLD given"},
      {"a.wrl b.wrl", "exactly one WORLD expected"},
      {"--embed", "--embed needs a value"},
      {"--embed 320 w.wrl", "--embed takes WxH (1 to 4096 each), not \"320\""},
      {"--size 0x10 w.wrl", "--size takes WxH (1 to 4096 each), not \"0x10\""},
      {"--size 4097x10 w.wrl", "--size takes WxH (1 to 4096 each), not \"4097x10\""},
      {"--size -5x10 w.wrl", "--size takes WxH (1 to 4096 each), not \"-5x10\""},
      {"--fast w.wrl", "unknown option --fast"},
  };
  for (const BadRow& r : rows) {
    PalixOptions o;
    std::string error;
    EXPECT_FALSE(ParsePalixOptions(Split(r.args), o, error)) << r.args;
    EXPECT_EQ(error, r.error) << r.args;
  }
}

}  // namespace
