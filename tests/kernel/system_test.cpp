/*
 * Checks the version, temporary folder, temporary file, Windows folder and process heap calls,
 * mostly by changing the environment they depend on and comparing what they return. ScopedEnv
 * makes each change and undoes it at the end of its scope, so that one test or table row does not
 * affect the next. The file tests work inside the scratch folder of their fixture, whose path dir_
 * is the base of the expected names.
 */
#include <windows.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // had_ keeps a variable that was set but empty apart from one that was not set at all; old_ is
    // empty in both cases.
    if (old) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(GetVersion, FlavourFromEnvironment) {
  struct Row {
    const char* env;
    bool topBit;
    int major;
  } rows[] = {{nullptr, false, 4}, {"nt", false, 4}, {"win95", true, 4}, {"win32s", true, 3}, {"bogus", false, 4}};
  for (const Row& row : rows) {
    // Each row's value is undone before the next row starts. GetVersion must follow the variable
    // on each call: an answer kept from the first row would fail at "win95", which expects the top
    // bit set.
    ScopedEnv env("PALIX_WINDOWS", row.env);
    DWORD v = GetVersion();
    EXPECT_EQ((v & 0x80000000u) != 0, row.topBit) << (row.env ? row.env : "(unset)");
    EXPECT_EQ(int(LOBYTE(LOWORD(v))), row.major) << (row.env ? row.env : "(unset)");
  }
}

using TempFiles = ScratchFolder;

TEST_F(TempFiles, TempPathFollowsTmpdirAndEndsInSlash) {
  ScopedEnv env("TMPDIR", dir_.c_str());
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, buf);
  EXPECT_EQ(std::string(buf, n), dir_ + "/");
  // The size needed counts the terminator, while the length returned on success does not: a path
  // of 9 characters gives 9, then 10.
  EXPECT_EQ(GetTempPathA(3, buf), n + 1);  // too small: the size needed
}

// A host's provider is asked each time with the system's folder, without
// its trailing '/', and its answer stands: its own folder, or none at all.
TEST_F(TempFiles, AHostsProviderGivesTheTemporaryFolder) {
  ScopedEnv env("TMPDIR", (dir_ + "/").c_str());
  // These are static so that the lambda below can use them without capturing anything.
  static std::string asked, answer;
  static BOOL gives = FALSE;
  PalixSetTempFolderProvider([](LPCSTR system, LPSTR folder) -> BOOL {
    asked = system;
    std::strcpy(folder, answer.c_str());
    return gives;
  });
  // The third row writes a usable folder but returns FALSE, and the call must fail rather than
  // fall back to the system's folder. An empty folder fails even with TRUE.
  struct Row {
    const char* answer;
    BOOL gives;
    std::string path;  // "" for a failure
  } rows[] = {
      {"/palix/own", TRUE, "/palix/own/"},
      {"/palix/own/", TRUE, "/palix/own/"},
      {"/palix/own", FALSE, ""},
      {"", TRUE, ""},
  };
  for (const Row& r : rows) {
    answer = r.answer;
    gives = r.gives;
    // Cleared for each row, so a match below proves the provider was asked again.
    asked.clear();
    char buf[MAX_PATH] = "untouched";
    DWORD n = GetTempPathA(MAX_PATH, buf);
    EXPECT_EQ(asked, dir_) << r.answer;
    EXPECT_EQ(n, DWORD(r.path.size())) << r.answer;
    if (!r.path.empty()) {
      EXPECT_EQ(std::string(buf, n), r.path);
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << r.answer;
    }
  }
  PalixSetTempFolderProvider(nullptr);
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, buf);
  EXPECT_EQ(std::string(buf, n), dir_ + "/") << "the provider was not removed";
}

TEST_F(TempFiles, UniqueNamesAreCreatedExclusively) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    char name[MAX_PATH];
    // The number 0 asks the call to pick a number and create the file. Only three characters of
    // the prefix are used, so "Vmxyz" gives names starting with "Vmx". The files stay in place, so
    // later calls have to avoid them.
    UINT number = GetTempFileNameA(dir_.c_str(), "Vmxyz", 0, name);
    ASSERT_NE(number, 0u);
    std::string s = name;
    EXPECT_EQ(s.rfind(dir_ + "/Vmx", 0), 0u) << s;
    EXPECT_EQ(s.substr(s.size() - 4), ".tmp") << s;
    struct stat st;
    EXPECT_EQ(stat(name, &st), 0) << s;
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(names.insert(s).second) << "name made twice: " << s;
  }
}

TEST_F(TempFiles, GivenNumberOnlyMakesTheName) {
  char name[MAX_PATH];
  // A number other than 0 is used as given, in hexadecimal, and returned; no file is created, so
  // asking for its attributes fails.
  EXPECT_EQ(GetTempFileNameA(WinPath("").c_str(), "ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::string(name), dir_ + "/ab1A2B.tmp");
  EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
}

TEST_F(TempFiles, MissingFolderFails) {
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(Path("missing").c_str(), "Vm", 0, name), 0u);
}

TEST_F(TempFiles, WindowsDirectoryLiesUnderTheConfigRoot) {
  ScopedEnv env("XDG_CONFIG_HOME", dir_.c_str());
  char buf[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
  EXPECT_EQ(std::string(buf, n), dir_ + "/palix/windows");
  EXPECT_TRUE(GetFileAttributesA(buf) & FILE_ATTRIBUTE_DIRECTORY);
}

// Compacting the process heap gives memory freed by other threads back and
// leaves every live block as it was; any other handle is refused.
TEST(ProcessHeap, CompactKeepsLiveBlocksAndRefusesOtherHandles) {
  std::vector<std::unique_ptr<char[]>> kept;
  // The large blocks are freed when the thread's function returns, and join makes sure of that
  // before the heap is compacted. One small block is kept for every ten large ones, which leaves
  // 200 live blocks allocated in between the freed ones.
  std::thread([&] {
    std::vector<std::unique_ptr<char[]>> freed;
    for (int i = 0; i < 2000; ++i) {
      freed.emplace_back(new char[4096]);
      if (i % 10 == 0) {
        kept.emplace_back(new char[64]);
        std::memset(kept.back().get(), i % 251, 64);
      }
    }
  }).join();
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_GT(HeapCompact(heap, 0), 0u);
  // Block k was made at i = k * 10, so block 30 must still hold 300 % 251 = 49 in all 64 bytes.
  for (size_t k = 0; k < kept.size(); ++k)
    for (int j = 0; j < 64; ++j) ASSERT_EQ(kept[k][j], char((k * 10) % 251)) << k;
  // Clears the error first, so the code checked below comes from the refused call.
  SetLastError(0);
  EXPECT_EQ(HeapCompact(reinterpret_cast<HANDLE>(uintptr_t(0x1234)), 0), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
