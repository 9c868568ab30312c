// What palix removes from the temporary folder as it starts: the folders
// that palix processes no longer running left there, and nothing else. A
// folder stays when its owner runs, when it cannot be told whose it is, when
// it is not palix's by name, owner or mode; links are never followed.
#include "PalixTempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A process that has ended: a zombie until Reap.
struct EndedChild {
  pid_t pid = fork();
  EndedChild() {
    if (pid == 0) _exit(0);
    siginfo_t info{};
    if (pid > 0) waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);  // ended, not reaped
  }
  void Reap() {
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = 0;
  }
  ~EndedChild() { Reap(); }
};

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testing::TempDir() + "/palix_temp_folder_" + std::to_string(getpid());
    outside_ = base_ + "_outside";
    fs::remove_all(base_);
    fs::remove_all(outside_);
    fs::create_directories(base_);
    fs::create_directories(outside_ + "/kept folder");
    std::ofstream(outside_ + "/kept file") << "not palix's\n";
    std::ofstream(outside_ + "/kept folder/inner") << "not palix's\n";
  }
  void TearDown() override {
    fs::remove_all(base_);
    fs::remove_all(outside_);
  }

  // A folder of palix's making, 0700, with the marker `owner` ("" for none).
  std::string Folder(const std::string& where, const std::string& owner) {
    fs::create_directories(where);
    chmod(where.c_str(), 0700);
    if (!owner.empty()) fs::create_symlink(owner, where + "/" + kPalixFolderOwnerFile);
    std::ofstream(where + "/Vm1A2B.wrl") << "#VRML V1.0 ascii\n";
    return where;
  }

  std::string base_, outside_;
};

TEST_F(TempFolderTest, RemovesTheFoldersOfPalixProcessesThatNoLongerRunAndNothingElse) {
  PalixFolderOwner self;
  ASSERT_TRUE(PalixProcessAsOwner(getpid(), self)) << "/proc does not tell this process";
  EndedChild gone, zombie;
  PalixFolderOwner goneOwner, zombieOwner;
  ASSERT_TRUE(PalixProcessAsOwner(gone.pid, goneOwner));
  ASSERT_TRUE(PalixProcessAsOwner(zombie.pid, zombieOwner));
  gone.Reap();
  PalixFolderOwner reused = self, rebooted = self, elsewhere = self;
  reused.started += 1;  // this pid, but another process
  rebooted.boot = "00000000-0000-0000-0000-000000000000";
  elsewhere.pidNamespace = "pid:[1]";
  const std::string stale = PalixFolderOwnerText(goneOwner);

  struct Row {
    const char* name;
    bool removed;
    std::string owner;  // the marker's text, "" for none
  } rows[] = {
      {"palix-Gone01", true, stale},
      {"palix-zombie", true, PalixFolderOwnerText(zombieOwner)},
      {"palix-reused", true, PalixFolderOwnerText(reused)},
      {"palix-booted", true, PalixFolderOwnerText(rebooted)},
      {"palix-runs01", false, PalixFolderOwnerText(self)},
      {"palix-pidnsX", false, PalixFolderOwnerText(elsewhere)},
      {"palix-nomark", false, ""},
      {"palix-garble", false, "palix pid=twelve"},
      {"palix-media-1", false, stale},  // not palix's name
      {"palix-ab_cde", false, stale},
      {"palix-abcde", false, stale},
  };
  for (const Row& r : rows) Folder(base_ + "/" + r.name, r.owner);
  // A removed folder's links go as links; what they point to stays.
  const std::string gone01 = base_ + "/palix-Gone01";
  fs::create_symlink(outside_ + "/kept file", gone01 + "/link to a file");
  fs::create_directory_symlink(outside_ + "/kept folder", gone01 + "/link to a folder");
  fs::create_directories(gone01 + "/inner/deeper");
  std::ofstream(gone01 + "/inner/deeper/file") << "x";
  // Not palix's own, whatever the marker says: open to others; a link to a
  // stale folder; a marker that is a file, not palix's link; a plain file.
  Folder(base_ + "/palix-opened", stale);
  chmod((base_ + "/palix-opened").c_str(), 0755);
  Folder(outside_ + "/stale", stale);
  fs::create_directory_symlink(outside_ + "/stale", base_ + "/palix-linked");
  Folder(base_ + "/palix-mkfile", "");
  std::ofstream(base_ + "/palix-mkfile/" + kPalixFolderOwnerFile) << stale;
  std::ofstream(base_ + "/palix-filexx") << stale;
  std::vector<std::string> kept = {"palix-opened", "palix-linked", "palix-mkfile", "palix-filexx"};
  if (geteuid() == 0) {
    // Another user's (only root can make one here).
    Folder(base_ + "/palix-others", stale);
    for (const auto& e : fs::recursive_directory_iterator(base_ + "/palix-others"))
      ASSERT_EQ(lchown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(lchown((base_ + "/palix-others").c_str(), 65534, 65534), 0);
    kept.push_back("palix-others");
  }

  size_t expected = 0;
  for (const Row& r : rows) expected += r.removed;
  EXPECT_EQ(RemoveLeftPalixFolders(base_), expected);
  for (const Row& r : rows)
    EXPECT_EQ(fs::exists(fs::symlink_status(base_ + "/" + r.name)), !r.removed) << r.name;
  for (const std::string& name : kept) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(base_ + "/" + name))) << name;
    if (fs::is_directory(fs::symlink_status(base_ + "/" + name))) {
      EXPECT_TRUE(fs::exists(base_ + "/" + name + "/Vm1A2B.wrl")) << name;
    }
  }
  EXPECT_TRUE(fs::exists(outside_ + "/kept file"));
  EXPECT_TRUE(fs::exists(outside_ + "/kept folder/inner"));
  EXPECT_TRUE(fs::exists(outside_ + "/stale/Vm1A2B.wrl"));
  // Once is enough: nothing more goes the next time.
  EXPECT_EQ(RemoveLeftPalixFolders(base_), 0u);
}

// The marker names this process as /proc tells it, the same each time.
TEST_F(TempFolderTest, TheOwnerIsTheProcessAsProcTellsIt) {
  PalixFolderOwner self;
  ASSERT_TRUE(PalixProcessAsOwner(getpid(), self));
  EXPECT_EQ(self.pid, long(getpid()));
  EXPECT_FALSE(self.boot.empty());
  EXPECT_EQ(self.pidNamespace.rfind("pid:[", 0), 0u) << self.pidNamespace;
  EXPECT_GT(self.started, 0u);
  PalixFolderOwner again;
  ASSERT_TRUE(PalixProcessAsOwner(getpid(), again));
  EXPECT_EQ(PalixFolderOwnerText(again), PalixFolderOwnerText(self));
}

}  // namespace
