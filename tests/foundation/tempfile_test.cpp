#include "foundation/VmPlatform.h"
#include "foundation/VmTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../kernel/kernel_fixture.h"
#include "fresh_process.h"

namespace {

class TempFolder : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    ScratchFolder::TearDown();
  }
  static bool Exists(const std::string& p) { return std::filesystem::exists(p); }
  static bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
};

TEST_F(TempFolder, ExtensionRowsGiveAFreshEmptyFileOfOurOwn) {
  struct Row {
    const char* extension;
    const char* prefix;
    const char* start;
    const char* end;
  } rows[] = {{".wrl", nullptr, "Vm", ".wrl"}, {"wrl", nullptr, "Vm", ".wrl"}, {nullptr, nullptr, "Vm", ".tmp"},
              {".wrl", "Pal", "Pal", ".wrl"}};
  for (const Row& row : rows) {
    char name[MAX_PATH];
    ASSERT_TRUE(VmMakeTempFileName(name, nullptr, row.prefix, row.extension));
    std::string s = name;
    std::string what = std::string(row.extension ? row.extension : "(none)") + " -> " + s;
    EXPECT_EQ(s.rfind(dir_ + "/" + row.start, 0), 0u) << what;
    EXPECT_TRUE(EndsWith(s, row.end)) << what;
    // The file exists, empty, so nobody else can take the name; the ".tmp"
    // file it was made from is gone.
    ASSERT_TRUE(Exists(s)) << what;
    EXPECT_EQ(std::filesystem::file_size(s), 0u) << what;
    if (row.extension) {
      EXPECT_FALSE(Exists(s.substr(0, s.size() - 4) + ".tmp")) << what;
    }
  }
}

TEST_F(TempFolder, TakenExtensionNameFallsBackToTheTmpName) {
  // Every name the ".wrl" form could take exists already.
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s/Vm%X.wrl", dir_.c_str(), n);
    close(open(name, O_WRONLY | O_CREAT, 0600));
  }
  char name[MAX_PATH];
  ASSERT_TRUE(VmMakeTempFileName(name, dir_.c_str(), nullptr, ".wrl"));
  EXPECT_TRUE(EndsWith(name, ".tmp")) << name;
  EXPECT_TRUE(Exists(name)) << name;
}

TEST_F(TempFolder, NoNameInAMissingFolderIsAFailure) {
  char name[MAX_PATH] = "stale";
  EXPECT_FALSE(VmMakeTempFileName(name, (dir_ + "/missing").c_str(), nullptr, ".wrl"));
  EXPECT_STREQ(name, "");
}

TEST_F(TempFolder, FileExists) {
  std::ofstream(dir_ + "/there.wrl");
  EXPECT_TRUE(VmFileExists((dir_ + "/there.wrl").c_str()));
  EXPECT_TRUE(VmFileExists(dir_.c_str()));
  EXPECT_FALSE(VmFileExists((dir_ + "/absent.wrl").c_str()));
}

// The registered files go when the module's static objects are destroyed,
// which a child process shows by exiting.
TEST_F(TempFolder, RegisteredFilesAreDeletedAtUnload) {
  std::string a = dir_ + "/a.wrl", b = dir_ + "/b.wrl";
  std::ofstream(a) << "x";
  std::ofstream(b) << "y";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VmDeleteFileAtExit(a.c_str());
    VmDeleteFileAtExit(b.c_str());
    unlink(a.c_str());  // already gone: the other is still deleted
    // Still there while the module is loaded.
    if (!Exists(b)) _exit(2);
    exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
}

TEST(VmPlatform, WindowsNTByDefault) {
  if (getenv("PALIX_WINDOWS")) GTEST_SKIP() << "PALIX_WINDOWS is set";
  EXPECT_EQ(VmGetWindowsFlavour(), DWORD(VM_WINNT));
  EXPECT_EQ(VmGetPlatformFeatures(), 6u);
  EXPECT_TRUE(VmGetPlatformFeatures() & VM_FEATURE_THREADS);
}

TEST(VmPlatform, Windows95) {
  RUN_IN_FRESH_PROCESS("win95", {
    FRESH_CHECK(VmGetWindowsFlavour() == VM_WIN95, std::to_string(VmGetWindowsFlavour()));
    FRESH_CHECK(VmGetPlatformFeatures() == 7, std::to_string(VmGetPlatformFeatures()));
  });
}

TEST(VmPlatform, Win32sHasNoThreads) {
  RUN_IN_FRESH_PROCESS("win32s", {
    FRESH_CHECK(VmGetWindowsFlavour() == VM_WIN32S, std::to_string(VmGetWindowsFlavour()));
    FRESH_CHECK(VmGetPlatformFeatures() == 0, std::to_string(VmGetPlatformFeatures()));
    // Asked once: a later change of the environment changes nothing.
    setenv("PALIX_WINDOWS", "nt", 1);
    FRESH_CHECK(VmGetWindowsFlavour() == VM_WIN32S, "flavour cached");
  });
}

}  // namespace

namespace {

// An unpacked world in a shared temporary folder is its user's alone, and
// a file deleted now is no longer waited for.
TEST_F(TempFolder, TemporaryWorldsAreTheirUsersAloneAndCanGoAtOnce) {
  for (const char* extension : {".wrl", static_cast<const char*>(nullptr)}) {
    char name[MAX_PATH];
    ASSERT_TRUE(VmMakeTempFileName(name, nullptr, nullptr, extension));
    struct stat st{};
    ASSERT_EQ(stat(name, &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    VmDeleteFileAtExit(name);
    VmDeleteFileNow(name);
    EXPECT_FALSE(Exists(name)) << name;
  }
}

}  // namespace
