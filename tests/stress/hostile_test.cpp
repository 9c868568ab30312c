// palix as a process over worlds that ask for far more work than they are
// worth (some of tests/data/stress/make_hostile.py --small): each ends by itself
// with its picture and leaves its temporary folder (TMPDIR, one per world)
// empty; one whose text cannot be read is shown as nothing, and says so in
// its status. And palix ended by SIGTERM, SIGHUP or SIGINT while it unpacks a
// world closes in order: nothing is left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../host/run_command.h"
#include "palix_process.h"

namespace fs = std::filesystem;

namespace {

size_t Entries(const std::string& dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// Files anywhere under a folder (palix keeps the module's in a folder of its
// own inside TMPDIR while it runs, beside the link that marks the folder
// as palix's, which is no file).
size_t FilesUnder(const std::string& dir) {
  size_t n = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    n += fs::is_regular_file(it->symlink_status(error));
  return n;
}

// Waits (polling, a few minutes at most) until `ready` holds.
template <class Condition>
bool WaitFor(Condition ready) {
  for (int i = 0; i < 60000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string Fresh(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Hostile, EveryWorldEndsWithAPictureAndLeavesNoTemporaryFiles) {
  std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_hostile");
  std::string cmd = "python3 " PALIX_SOURCE "/tests/data/stress/make_hostile.py --small " + out + "/worlds";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> worlds;
  std::vector<int> statuses;
  // Those the plug-in's own tests do not already run through palix's
  // browser; scripts/stress_hostile.sh runs them all, in a RelWithDebInfo
  // build. The huge image has fewer values than it says it has: a read
  // error, so nothing is shown (status 1).
  const struct {
    const char* name;
    int status;
  } rows[] = {{"cycle_gzip.wrl.gz", 0}, {"doubling_40.wrl", 0}, {"bombs.wrl", 0}, {"many_inlines.wrl", 0},
              {"huge_image.wrl", 1}};
  for (const auto& r : rows) {
    worlds.push_back(out + "/worlds/" + r.name);
    statuses.push_back(r.status);
  }
  struct Outcome {
    CommandRun run;
    bool picture = false;
    size_t left = 0;
  };
  std::vector<Outcome> outcomes(worlds.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < 3; ++t)
    pool.emplace_back([&] {
      for (size_t i = next++; i < worlds.size(); i = next++) {
        std::string name = fs::path(worlds[i]).filename().string();
        std::string temp = Fresh(out + "/tmp_" + name);
        std::string png = out + "/" + name + ".png";
        // timeout ends a hang: a run that needs it has failed.
        outcomes[i].run = RunCommand("TMPDIR=" + temp + " XDG_CONFIG_HOME=" + out + "/settings PALIX_ECHO_MESSAGES=1 " +
                                         "timeout 300 " PALIX_PROGRAM " --headless --timeout 280000 --size 96x96 --module " PALIX_MODULE
                                         " --snapshot " + png + " " + worlds[i],
                                     4000);
        outcomes[i].picture = fs::exists(png) && fs::file_size(png) > 0;
        outcomes[i].left = Entries(temp);
      }
    });
  for (std::thread& t : pool) t.join();
  for (size_t i = 0; i < worlds.size(); ++i) {
    const Outcome& o = outcomes[i];
    std::string name = fs::path(worlds[i]).filename().string();
    EXPECT_EQ(o.run.status, statuses[i]) << name << "\n" << o.run.output;
    EXPECT_TRUE(o.picture) << name << ": no picture\n" << o.run.output;
    EXPECT_EQ(o.left, 0u) << name << ": temporary files left";
  }
}

// A gzip world that takes a while to unpack (and so is on disk for a while).
std::string SlowWorld(const std::string& dir) {
  std::string plain = dir + "/slow.wrl", packed = plain + ".gz";
  {
    std::ofstream f(plain, std::ios::binary);
    f << "#VRML V1.0 ascii\nSeparator { Cube { } }\n";
    std::string blanks(1 << 20, ' ');
    for (int i = 0; i < 64; ++i) f << blanks;
  }
  std::string cmd = "gzip -f " + plain;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return packed;
}

TEST(Hostile, EndingSignalsClosePalixInOrder) {
  std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_signals");
  std::string world = SlowWorld(out);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    std::string temp = Fresh(out + "/tmp_" + std::to_string(sig));
    pid_t pid = StartPalix(out, temp, world);
    ASSERT_GE(pid, 0);
    // The unpacked world appears while palix writes it; then the signal.
    bool unpacking = WaitFor([&] { return FilesUnder(temp) > 0; });
    EXPECT_TRUE(unpacking) << "signal " << sig << ": the world was never unpacked";
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << sig << ": palix did not end by itself";
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    }
    EXPECT_EQ(Entries(temp), 0u) << "signal " << sig << ": temporary files left";
  }
}

TEST(Hostile, ASecondSignalEndsPalixAtOnceAndStillLeavesNothing) {
  std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_second_signal");
  std::string world = SlowWorld(out);
  std::string temp = Fresh(out + "/tmp");
  pid_t pid = StartPalix(out, temp, world);
  ASSERT_GE(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return FilesUnder(temp) > 0; })) << "the world was never unpacked";
  kill(pid, SIGTERM);
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(Entries(temp), 0u) << "temporary files left";
}

TEST(Hostile, SigtermDuringALongBuildEndsPalixPromptly) {
  std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_long_build");
  std::string cmd = "python3 " PALIX_SOURCE "/tests/data/stress/make_hostile.py --small " + out + "/worlds";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // Compressed, so that palix's temporary copy tells how far it got: the
  // copy goes once the world has been read and its build begun. Building
  // all it may of it takes this build of palix a minute or more.
  std::string world = out + "/doubling_40.wrl.gz";
  cmd = "gzip -c " + out + "/worlds/doubling_40.wrl > " + world;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string temp = Fresh(out + "/tmp");
  pid_t pid = StartPalix(out, temp, world);
  ASSERT_GE(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return FilesUnder(temp) > 0; })) << "the world was never unpacked";
  EXPECT_TRUE(WaitFor([&] { return FilesUnder(temp) == 0; })) << "the world was never read";
  auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(Entries(temp), 0u) << "temporary files left";
  // Within about a second in a Release build (bench_growth measures it);
  // this bound only tells an answered signal from a build run to its end,
  // on a loaded machine and under the sanitizers.
  EXPECT_LT(seconds, 20.0);
}

}  // namespace
