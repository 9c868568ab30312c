/*
 * Runs the Win32 file and mapping calls on real files and compares their results, their last
 * errors and what is left on disk. Each test takes its paths from the ScratchFolder fixture, which
 * serves both suites under two names. Contents are often prepared or checked with C++ streams, so
 * that an error in the calls under test cannot hide itself. The last error must be read before
 * another call can change it, and handles and views are closed before a stream looks at the
 * result.
 */
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>

#include "kernel_fixture.h"

namespace {

using FileTest = ScratchFolder;

// The temporary stream closes at the end of the statement, so the whole text is in the file before
// the next call opens it. Binary mode keeps the byte count exact.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST_F(FileTest, WriteThenReadBackWithBackslashPath) {
  std::string win = WinPath("hello.txt");
  HANDLE h = CreateFileA(win.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  // Share mode 0 asked for exclusive use, so this handle has to go before the file is opened
  // again.
  EXPECT_TRUE(CloseHandle(h));

  h = CreateFileA(win.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 6u);
  char buf[16] = {};
  DWORD got = 0;
  // Asks for 16 bytes and gets the 6 there are. The zeroed buffer supplies the terminator that the
  // string comparison needs.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 6u);
  EXPECT_STREQ(buf, "abcdef");
  // At the end a read succeeds with 0 bytes.
  ASSERT_TRUE(ReadFile(h, buf, 4, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileTest, DispositionRows) {
  struct Row {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    // An empty string means the file exists with nothing in it, which tells a truncated file from
    // a missing one.
    const char* contentAfter;  // null: no file afterwards
  } rows[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int i = 0;
  for (const Row& row : rows) {
    // A new name for each row, so no row finds a file that an earlier one left.
    std::string path = Path("f" + std::to_string(i++));
    if (row.exists) WriteText(path, "old");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, row.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, row.opens) << "disposition " << row.disposition << " exists " << row.exists;
    // Success must also reset the error: the second row leaves ERROR_FILE_EXISTS, and the third
    // expects ERROR_SUCCESS. The two dispositions ending in ALWAYS succeed on an existing file and
    // still report ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), row.error) << "disposition " << row.disposition << " exists " << row.exists;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (!row.contentAfter) {
      EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
    } else {
      std::ifstream in(path, std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(content, row.contentAfter) << "disposition " << row.disposition << " exists " << row.exists;
    }
  }
}

// A missing folder on the way is told apart from a missing file in an existing folder, which gives
// ERROR_FILE_NOT_FOUND in the rows above.
TEST_F(FileTest, MissingFolderIsPathNotFound) {
  std::string path = Path("no-such-folder\\file.txt");
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, SetFilePointerRows) {
  std::string path = Path("seek.bin");
  WriteText(path, "0123456789");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The rows share one handle and depend on their order: 3, then 3 + 2 = 5, then 10 - 1 = 9. Going
  // back 20 from 9 is refused, and the next row, moving by 0, shows the position is still 9.
  struct Row {
    LONG distance;
    DWORD method;
    DWORD expected;
  } rows[] = {
      {3, FILE_BEGIN, 3},  {2, FILE_CURRENT, 5},  {-1, FILE_END, 9},
      {-20, FILE_CURRENT, INVALID_SET_FILE_POINTER},  // before the start: refused, position kept
      {0, FILE_CURRENT, 9}, {15, FILE_BEGIN, 15},     // beyond the end is allowed
  };
  for (const Row& row : rows)
    EXPECT_EQ(SetFilePointer(h, row.distance, nullptr, row.method), row.expected)
        << row.distance << " from " << row.method;
  // Reading the digit at offset 7 shows that the move governs ReadFile too, and that the handle
  // still works after standing beyond the end.
  SetFilePointer(h, 7, nullptr, FILE_BEGIN);
  char c = 0;
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(h, &c, 1, &got, nullptr));
  EXPECT_EQ(c, '7');
  CloseHandle(h);
}

TEST_F(FileTest, ClosedHandleIsRefused) {
  std::string path = Path("c.txt");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Handle values stay below 2^31, so one survives being kept in a 32-bit integer, signed or not.
  EXPECT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t(1) << 31);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // A new handle may reuse the slot, but never the old value.
  HANDLE again = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_NE(again, h);
  DWORD n;
  // The stale handle must fail even if its slot now belongs to the new one; otherwise this write
  // would reach a file its caller never opened.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // Writing through a read-only handle is denied.
  EXPECT_FALSE(WriteFile(again, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(again);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(FileTest, AttributesDeleteAndDirectories) {
  std::string folder = WinPath("sub");
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // Just one level is created at a time: the parent "a" does not exist, so "a\\b" is refused.
  EXPECT_FALSE(CreateDirectoryA(WinPath("a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  std::string file = WinPath("sub\\x.wrl");
  // Made through the forward-slash path and looked up through the backslash one, so both have to
  // lead to the same file.
  WriteText(Path("sub/x.wrl"), "#VRML V1.0 ascii\n");
  DWORD attributes = GetFileAttributesA(file.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(DeleteFileA(folder.c_str()));  // a folder is not a file
  EXPECT_TRUE(DeleteFileA(file.c_str()));
  EXPECT_FALSE(DeleteFileA(file.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // The folder can go now because its one file was deleted above; RemoveDirectoryA takes empty
  // folders only.
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFile) {
  std::string path = Path("gone.tmp");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file keeps its name while the handle is open; closing is what removes it.
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

using MappingTest = ScratchFolder;

TEST_F(MappingTest, ReadOnlyViewShowsTheFileAndOutlivesItsHandles) {
  std::string path = Path("world.wrl");
  WriteText(path, "#VRML V1.0 ascii\nCube {}\n");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A maximum size of 0, 0 takes the size of the file as it is now.
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Both handles are closed before the view is read, since a view keeps its mapping alive by
  // itself.
  CloseHandle(mapping);
  CloseHandle(file);
  // The length is given because a view has no terminator of its own. The file has 25 bytes; 24
  // leaves out the last newline.
  EXPECT_EQ(std::string(view, 24), "#VRML V1.0 ascii\nCube {}");
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address is no longer a view after the first call, so the second must report failure.
  EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST_F(MappingTest, EmptyFileIsNotMapped) {
  std::string path = Path("empty.wrl");
  WriteText(path, "");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Size 0, 0 means the file's own size, which is 0 here, and a mapping of no bytes cannot be
  // made.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
  CloseHandle(file);
}

TEST_F(MappingTest, ViewBeyondTheMappingIsRefused) {
  std::string path = Path("small.bin");
  WriteText(path, "12345");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // The file has 5 bytes, so a view of 6 is refused even though the memory page behind it would
  // have room.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 6), nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);  // read-only mapping
  EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);      // not a mapping
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST_F(MappingTest, WritableViewChangesTheFile) {
  std::string path = Path("rw.bin");
  WriteText(path, "aaaa");
  // A PAGE_READWRITE mapping needs a file handle opened for both reading and writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Copies the two letters without their terminator, so the other two bytes stay: "aaaa" becomes
  // "bbaa", and the length does not change.
  memcpy(view, "bb", 2);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "bbaa");
}

}  // namespace
