/*
 * Checks CString from construction through slicing, searching, comparing, trimming and formatting
 * to direct buffer access and joining. The tests with many cases run over tables of inputs and
 * expected results. Positions and counts outside the string are clamped rather than reported as
 * errors.
 */
#include <afx.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CStringTest, ConstructsFromNullAndCounts) {
  EXPECT_TRUE(CString((LPCSTR) nullptr).IsEmpty());
  EXPECT_EQ(CString("abcdef", 3), "abc");
  EXPECT_EQ(CString('x', 3), "xxx");
  // A negative repeat count gives an empty string.
  EXPECT_EQ(CString('x', -1), "");
}

// One row feeds three calls: first goes to Mid and Left, count to Mid and Right. For "hello", 4,
// 5, Mid has only "o" left to take, Left(4) gives "hell" and Right(5) the whole string. A negative
// first counts as 0, so Mid(-2, 2) is "he".
struct SliceRow {
  const char* text;
  int first;
  int count;
  const char* mid;
  const char* left;
  const char* right;
};

TEST(CStringTest, SlicesClampToTheString) {
  const SliceRow rows[] = {
      {"hello", 1, 3, "ell", "h", "llo"},
      {"hello", 0, 10, "hello", "", "hello"},
      {"hello", 4, 5, "o", "hell", "hello"},
      {"hello", 7, 2, "", "hello", "lo"},
      {"hello", -2, 2, "he", "", "lo"},
      {"", 0, 1, "", "", ""},
  };
  for (const SliceRow& r : rows) {
    CString s(r.text);
    EXPECT_EQ(s.Mid(r.first, r.count), r.mid) << r.text << " " << r.first << " " << r.count;
    EXPECT_EQ(s.Left(r.first), r.left) << r.text << " left " << r.first;
    EXPECT_EQ(s.Right(r.count), r.right) << r.text << " right " << r.count;
  }
}

// ReverseFind looks for a single character, so for "b/c" it searches for 'b' and finds it at 2.
struct FindRow {
  const char* text;
  const char* sub;
  int find;
  int reverseFindFirstChar;
};

TEST(CStringTest, FindsFromBothEnds) {
  const FindRow rows[] = {
      {"a/b/c", "/", 1, 3},
      {"a/b/c", "b/c", 2, 2},
      {"abc", "x", -1, -1},
      {"", "a", -1, -1},
  };
  for (const FindRow& r : rows) {
    CString s(r.text);
    EXPECT_EQ(s.Find(r.sub), r.find) << r.text << " / " << r.sub;
    EXPECT_EQ(s.ReverseFind(r.sub[0]), r.reverseFindFirstChar) << r.text << " / " << r.sub;
  }
}

struct CompareRow {
  const char* a;
  const char* b;
  int compare;
  int compareNoCase;
};

// Results are exactly -1, 0 or 1. 'H' is 72 and 'h' is 104, so the upper-case address compares as
// -1 with case and 0 without.
TEST(CStringTest, ComparesByteWiseWithAndWithoutCase) {
  const CompareRow rows[] = {
      {"abc", "abc", 0, 0}, {"abc", "ABC", 1, 0}, {"ab", "abc", -1, -1},
      {"b", "a", 1, 1},     {"", "", 0, 0},       {"HTTP://H/A.GIF", "http://h/a.gif", -1, 0},
  };
  for (const CompareRow& r : rows) {
    EXPECT_EQ(CString(r.a).Compare(r.b), r.compare) << r.a << " vs " << r.b;
    EXPECT_EQ(CString(r.a).CompareNoCase(r.b), r.compareNoCase) << r.a << " vs " << r.b;
  }
}

TEST(CStringTest, TrimsAndChangesCase) {
  CString s(" \t Mixed Case \n");
  s.TrimLeft();
  EXPECT_EQ(s, "Mixed Case \n");
  s.TrimRight();
  EXPECT_EQ(s, "Mixed Case");
  s.MakeUpper();
  EXPECT_EQ(s, "MIXED CASE");
  s.MakeLower();
  EXPECT_EQ(s, "mixed case");
}

TEST(CStringTest, FormatsLongTexts) {
  CString s;
  s.Format("Headlight ( %d%% )", 100);
  EXPECT_EQ(s, "Headlight ( 100% )");
  std::string longText(5000, 'q');
  // 5000 characters and the "!" make 5001, so the result must not be cut to a fixed buffer.
  s.Format("%s!", longText.c_str());
  EXPECT_EQ(s.GetLength(), 5001);
}

TEST(CStringTest, BufferAccessTakesTheWrittenLength) {
  CString s("abc");
  char* p = s.GetBuffer(10);
  std::strcpy(p, "longer text");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "longer text");
  p = s.GetBuffer(0);
  // ReleaseBuffer without an argument measures up to the terminator, so this cuts the string to
  // two characters.
  p[2] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, "lo");
  p = s.GetBufferSetLength(4);
  std::memcpy(p, "wxyz", 4);
  // memcpy wrote no terminator; the explicit length keeps the first three of the four characters.
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, "wxy");
}

TEST(CStringTest, Concatenates) {
  CString a("Failed to get URL : ");
  EXPECT_EQ(a + "http://h/x", "Failed to get URL : http://h/x");
  EXPECT_EQ("x" + CString("y") + 'z', "xyz");
  a += 'c';
  EXPECT_EQ(a.Right(2), " c");
}

}  // namespace
