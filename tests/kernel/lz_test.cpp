/*
 * Checks the LZ calls on pairs of fixture files, a compressed one and its original, which must
 * give the same bytes. A test opens a file with CreateFileA, passes the handle to LZInit as an
 * INT, reads or seeks through the LZ handle that comes back, then closes both, since LZClose
 * leaves the file handle open. The damaged inputs are built in a scratch folder by cutting or
 * patching a sound fixture.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel_fixture.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(PALIX_TEST_DATA) + "/kernel/" + name; }

// A file that cannot be opened gives an empty string, with no error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

HANDLE OpenRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The LZ calls take handles as INT. The cast goes through INT_PTR because a pointer cannot be cast
// straight to a smaller integer.
INT AsInt(HANDLE h) { return INT(reinterpret_cast<INT_PTR>(h)); }

// Everything LZRead gives, read in chunks of the given size.
std::string ReadAll(INT lz, int chunk) {
  std::string out;
  std::vector<char> buf(static_cast<size_t>(chunk));
  for (;;) {
    INT n = LZRead(lz, buf.data(), chunk);
    EXPECT_GE(n, 0);
    // 0 is the end of the data and a negative number an error. Both must stop here, as a negative
    // n would turn into a huge size_t in append.
    if (n <= 0) break;
    out.append(buf.data(), size_t(n));
  }
  return out;
}

// Each fixture read through LZ gives the original, whether compressed or not.
TEST(LZ, ExpandsCompressedAndPassesPlainFilesRows) {
  // The chunk sizes make the reader stop and resume at many places: with a chunk of 1 each byte
  // comes from its own LZRead, so the state of the expansion must last between calls.
  struct Row {
    const char* file;
    const char* original;
    int chunk;
  } rows[] = {
      {"text.txt_", "text.txt", 7},      {"world.wrl_", "world.wrl", 4096}, {"binary.bin_", "binary.bin", 1},
      {"binary.bin_", "binary.bin", 50000}, {"empty.txt_", "empty.txt", 16}, {"world.wrl", "world.wrl", 1000},
      {"binary.bin", "binary.bin", 333},
  };
  for (const Row& row : rows) {
    HANDLE file = OpenRead(Fixture(row.file));
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << row.file;
    INT lz = LZInit(AsInt(file));
    ASSERT_GT(lz, 0) << row.file;
    EXPECT_EQ(ReadAll(lz, row.chunk), Slurp(Fixture(row.original))) << row.file << " in chunks of " << row.chunk;
    LZClose(lz);
    EXPECT_TRUE(CloseHandle(file)) << row.file << ": LZClose leaves the file to its owner";
  }
}

TEST(LZ, SeekRowsInTheExpandedContent) {
  std::string original = Slurp(Fixture("world.wrl"));
  for (const char* name : {"world.wrl_", "world.wrl"}) {
    HANDLE file = OpenRead(Fixture(name));
    INT lz = LZInit(AsInt(file));
    ASSERT_GT(lz, 0);
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. The rows
    // share one handle and build on each other: 100, then 50 further is 150, then 10 before the
    // end, where a move of 0 stays.
    struct Row {
      LONG offset;
      INT origin;
      LONG expected;
    } rows[] = {{100, 0, 100}, {50, 1, 150}, {-10, 2, LONG(original.size()) - 10}, {0, 1, LONG(original.size()) - 10},
                {5000, 0, 5000}};
    for (const Row& row : rows)
      EXPECT_EQ(LZSeek(lz, row.offset, row.origin), row.expected) << name << " " << row.offset << "/" << row.origin;
    char buf[20];
    ASSERT_EQ(LZRead(lz, buf, 20), 20);
    EXPECT_EQ(std::string(buf, 20), original.substr(5000, 20)) << name;
    // 7 is no origin, so the result must be a negative error code.
    EXPECT_LT(LZSeek(lz, 0, 7), 0) << name;
    LZClose(lz);
    CloseHandle(file);
  }
  HANDLE file = OpenRead(Fixture("world.wrl_"));
  INT lz = LZInit(AsInt(file));
  EXPECT_EQ(LZSeek(lz, -1, 0), LZERROR_BADVALUE);
  // One byte past the end of the expanded content is refused, just as one before its start is.
  EXPECT_EQ(LZSeek(lz, 1, 2), LZERROR_BADVALUE);
  LZClose(lz);
  CloseHandle(file);
}

TEST(LZ, PlainFileIsReadFromWhereItStood) {
  HANDLE file = OpenRead(Fixture("text.txt"));
  // Moves the file 6 bytes in before LZInit; for a plain file, reading goes on from there.
  SetFilePointer(file, 6, nullptr, FILE_BEGIN);
  INT lz = LZInit(AsInt(file));
  EXPECT_EQ(ReadAll(lz, 64), "hello hello world\n");
  LZClose(lz);
  CloseHandle(file);
}

using LZFiles = ScratchFolder;

// Damaged compressed data never reads outside the input or past the size
// the header gives.
TEST_F(LZFiles, TruncatedAndOversizedInputStayBounded) {
  std::string packed = Slurp(Fixture("binary.bin_"));
  std::string original = Slurp(Fixture("binary.bin"));
  // The output may be at most maxSize long. The first 14 bytes are the header alone and must
  // expand to nothing. The last row overwrites the four size bytes at offset 10 with 0a 00 00 00,
  // low byte first, so no more than 10 bytes may come out.
  struct Row {
    const char* what;
    std::string content;
    size_t maxSize;
  } rows[] = {
      {"cut in half", packed.substr(0, packed.size() / 2), original.size()},
      {"header only", packed.substr(0, 14), 0},
      {"size says 10", std::string(packed).replace(10, 4, std::string("\x0a\0\0\0", 4)), 10},
  };
  for (const Row& row : rows) {
    std::string path = Path("damaged_");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << row.content;
    HANDLE file = OpenRead(path);
    INT lz = LZInit(AsInt(file));
    ASSERT_GT(lz, 0) << row.what;
    std::string out = ReadAll(lz, 4096);
    EXPECT_LE(out.size(), row.maxSize) << row.what;
    // What does come out must be the true beginning of the original, not just short enough.
    EXPECT_EQ(out, original.substr(0, out.size())) << row.what;
    LZClose(lz);
    CloseHandle(file);
  }
  std::string path = Path("method_");
  // Byte 8 of the header names the compression method. LZInit refuses the changed one, so there is
  // no LZ handle to close.
  std::ofstream(path, std::ios::binary) << std::string(packed).replace(8, 1, "B");
  HANDLE file = OpenRead(path);
  EXPECT_EQ(LZInit(AsInt(file)), LZERROR_UNKNOWNALG);
  CloseHandle(file);
}

TEST(LZ, BadHandlesAreRefused) {
  char buf[4];
  EXPECT_EQ(LZInit(12345 * 4), LZERROR_BADINHANDLE);
  EXPECT_EQ(LZRead(12345 * 4 + 1, buf, 4), LZERROR_BADINHANDLE);
  HANDLE file = OpenRead(Fixture("text.txt_"));
  INT lz = LZInit(AsInt(file));
  LZClose(lz);
  // The file is still open here, but its LZ handle is closed and must be refused.
  EXPECT_EQ(LZRead(lz, buf, 4), LZERROR_BADINHANDLE);
  LZClose(lz);  // twice is harmless
  CloseHandle(file);
}

}  // namespace
