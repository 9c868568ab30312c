/*
 * Checks CFile on real files in the temporary directory, from creation through seeking and reading
 * to removal. Failures are reported in two ways: Open returns FALSE and fills in the exception
 * object it was given, while the constructor, Write and Remove throw CFileException.
 */
#include <afx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The process id keeps parallel runs apart, while the same tag gives the same path within one
// process.
std::string TempName(const char* tag) {
  return std::string(testing::TempDir()) + "/cfile_" + tag + "_" + std::to_string(getpid());
}

TEST(CFileTest, WritesSeeksAndReadsBack) {
  std::string path = TempName("rw");
  {
    // The inner scope closes the writer before the file is reopened with shareDenyWrite.
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.GetFilePath(), path.c_str());
  }
  CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
  // Zeroed, so the five bytes read below are followed by a terminator.
  char buf[16] = {};
  EXPECT_EQ(f.Seek(6, CFile::begin), 6);
  EXPECT_EQ(f.Read(buf, 5), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, 5), 0u);  // at the end
  EXPECT_EQ(f.GetPosition(), 11u);
  f.SeekToBegin();
  // Asking for 16 bytes gives the 11 there are; a short read is not an error.
  EXPECT_EQ(f.Read(buf, 16), 11u);
  EXPECT_EQ(f.SeekToEnd(), 11u);
  f.Close();
  CFile::Remove(path.c_str());
  CFileException e;
  EXPECT_FALSE(CFile().Open(path.c_str(), CFile::modeRead, &e));
}

TEST(CFileTest, ReportsWhyAFileDoesNotOpen) {
  struct Row {
    std::string path;
    int cause;
  } rows[] = {
      {TempName("missing"), CFileException::fileNotFound},
      {"/nonexistent-dir/x/y.wrl", CFileException::badPath},
  };
  for (const Row& r : rows) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(r.path.c_str(), CFile::modeRead, &e)) << r.path;
    EXPECT_EQ(e.m_cause, r.cause) << r.path;
    EXPECT_EQ(f.m_hFile, INVALID_HANDLE_VALUE) << r.path;
  }
}

TEST(CFileTest, FailuresThrowInsteadOfPassingForSuccess) {
  EXPECT_THROW(CFile(TempName("absent").c_str(), CFile::modeRead), CFileException);
  std::string path = TempName("ro");
  { CFile create(path.c_str(), CFile::modeCreate | CFile::modeWrite); }
  CFile f(path.c_str(), CFile::modeRead);
  EXPECT_THROW(f.Write("x", 1), CFileException);
  f.Close();
  // Deleted behind CFile's back, so that the Remove below finds nothing.
  std::remove(path.c_str());
  EXPECT_THROW(CFile::Remove(path.c_str()), CFileException);
}

}  // namespace
