// palix as a process over worlds that ask for far more work than they are
// worth (some of tests/data/stress/make_hostile.py --small, made once per
// build): each ends by itself with its picture and leaves its temporary
// folder (TMPDIR, one per world) empty; one whose text cannot be read is
// shown as nothing, and says so in its status. And palix ended by SIGTERM,
// SIGHUP or SIGINT while it unpacks a world closes in order: nothing is
// left behind; during a long build it answers within a second of its own
// processor time, and a second signal ends it at once.
#include <gtest/gtest.h>


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "palix_process.h"

namespace fs = std::filesystem;

namespace {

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

// Starts palix on a world headless, with TMPDIR and the settings in `out`.
PalixChild StartPalix(const std::string& out, const std::string& temp, const std::string& world) {
  return StartPalixChild({"--headless", "--size", "64x64", "--module", PALIX_MODULE, world},
                         {{"TMPDIR", temp}, {"XDG_CONFIG_HOME", out + "/settings"}});
}

TEST(Hostile, EveryWorldEndsWithAPictureAndLeavesNoTemporaryFiles) {
  std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_hostile");
  // One for each way palix ends: more inline names than a world may fetch,
  // each fetched (or missed) by palix's browser, and an image with fewer
  // values than it says it has: a read error, so nothing is shown (status
  // 1). The module's own bounds (inline cycles, DEF/USE doubling, gzip
  // bombs) are the plug-in's tests' (world_budget_test.cpp), and
  // scripts/stress_hostile.sh runs all of them through palix, in a
  // RelWithDebInfo build.
  const struct {
    const char* name;
    int status;
  } rows[] = {{"many_inlines.wrl", 0}, {"huge_image.wrl", 1}};
  // All at once.
  std::vector<std::string> worlds;
  for (const auto& r : rows) worlds.push_back(PALIX_HOSTILE_WORLDS "/" + std::string(r.name));
  const std::vector<PalixEnded> ended = ShowInPalix(out, worlds);
  for (size_t i = 0; i < ended.size(); ++i) {
    const PalixEnded& e = ended[i];
    const std::string name = rows[i].name, png = out + "/" + name + ".png";
    SCOPED_TRACE(name + "\n" + e.output.substr(0, 4000));
    EXPECT_TRUE(e.ended) << "palix did not end, after " << e.cpu << " s of processor time";
    EXPECT_EQ(e.status, rows[i].status);
    EXPECT_TRUE(fs::exists(png) && fs::file_size(png) > 0) << "no picture";
    EXPECT_EQ(Entries(out + "/tmp_" + name), 0u) << "temporary files left";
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

// What palix says when it takes the first ending signal.
constexpr const char kClosing[] = "a second signal ends it at once";

TEST(Hostile, EndingSignalsClosePalixInOrder) {
  std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_signals");
  std::string world = SlowWorld(out);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    std::string temp = Fresh(out + "/tmp_" + std::to_string(sig));
    PalixChild p = StartPalix(out, temp, world);
    ASSERT_GE(p.pid, 0);
    // The unpacked world appears while palix writes it; then the signal.
    EXPECT_TRUE(WaitForCondition([&] { return FilesUnder(temp) > 0; })) << "the world was never unpacked";
    kill(p.pid, sig);
    const PalixEnded e = WaitForPalix(p);
    ASSERT_TRUE(e.ended) << "palix did not end\n" << e.output;
    EXPECT_EQ(e.status, 128 + sig) << e.output;
    EXPECT_NE(e.output.find(kClosing), std::string::npos) << e.output;
    EXPECT_EQ(Entries(temp), 0u) << "temporary files left";
  }
}

// palix on a world whose build takes long (a minute or more for this build
// of palix, building all it may of it), once the build has begun.
// Compressed, so that palix's temporary copy tells how far it got: the copy
// goes once the world has been read and its build begun.
PalixChild StartLongBuild(const std::string& out, const std::string& temp) {
  const std::string world = out + "/doubling_40.wrl.gz";
  if (!fs::exists(world)) {
    std::string cmd = "gzip -c " PALIX_HOSTILE_WORLDS "/doubling_40.wrl > " + world;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  PalixChild p = StartPalix(out, temp, world);
  EXPECT_GE(p.pid, 0);
  EXPECT_TRUE(WaitForCondition([&] { return FilesUnder(temp) > 0; })) << "the world was never unpacked";
  EXPECT_TRUE(WaitForCondition([&] { return FilesUnder(temp) == 0; })) << "the world was never read";
  return p;
}

// palix answers SIGTERM during a long build at once: it stops building,
// closes in order and leaves nothing behind. Closing frees what was built
// and ends with the sanitizers' checks, which take a few seconds of
// processor time here; the rest of the build would take a minute of it. So
// after the signal palix spends less than it had spent until then
// (starting, reading the world and beginning its build), however long a
// loaded machine keeps it waiting for a processor.
TEST(Hostile, SigtermDuringALongBuildEndsPalixPromptly) {
  const std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_long_build");
  const std::string temp = Fresh(out + "/tmp");
  PalixChild p = StartLongBuild(out, temp);
  ASSERT_GE(p.pid, 0);
  const double before = CpuSeconds(p.pid);
  kill(p.pid, SIGTERM);
  const PalixEnded e = WaitForPalix(p);
  ASSERT_TRUE(e.ended) << "palix did not end\n" << e.output;
  EXPECT_EQ(e.status, 128 + SIGTERM) << e.output;
  EXPECT_EQ(Entries(temp), 0u) << "temporary files left";
  EXPECT_LT(e.cpu - before, before) << "seconds of processor time after SIGTERM, of " << e.cpu << " in all";
}

// A second signal, once palix has said it took the first, ends it at once:
// of what closing in order spends after the signal (stopping the unpacking,
// unloading the module, the sanitizers' checks at the end), palix spends
// less than half after the second signal; and the temporary folder is
// emptied all the same. The same world is ended both ways while it is
// unpacked, in order first.
TEST(Hostile, ASecondSignalEndsPalixAtOnceAndStillLeavesNothing) {
  const std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_second_signal");
  const std::string world = SlowWorld(out);
  double inOrder = 0;
  {
    const std::string temp = Fresh(out + "/tmp_in_order");
    PalixChild p = StartPalix(out, temp, world);
    ASSERT_GE(p.pid, 0);
    EXPECT_TRUE(WaitForCondition([&] { return FilesUnder(temp) > 0; })) << "the world was never unpacked";
    const double before = CpuSeconds(p.pid);
    kill(p.pid, SIGTERM);
    const PalixEnded e = WaitForPalix(p);
    ASSERT_TRUE(e.ended) << e.output;
    EXPECT_EQ(e.status, 128 + SIGTERM) << e.output;
    inOrder = e.cpu - before;
  }
  const std::string temp = Fresh(out + "/tmp");
  PalixChild p = StartPalix(out, temp, world);
  ASSERT_GE(p.pid, 0);
  EXPECT_TRUE(WaitForCondition([&] { return FilesUnder(temp) > 0; })) << "the world was never unpacked";
  kill(p.pid, SIGTERM);
  std::string said;
  ASSERT_TRUE(WaitForPalixToSay(p, kClosing, said)) << "palix never said it took the signal\n" << said;
  const double before = CpuSeconds(p.pid);
  kill(p.pid, SIGINT);
  const PalixEnded e = WaitForPalix(p, said);
  ASSERT_TRUE(e.ended) << "palix did not end\n" << e.output;
  EXPECT_EQ(e.status, 128 + SIGINT) << e.output;
  EXPECT_EQ(Entries(temp), 0u) << "temporary files left";
  EXPECT_LT(e.cpu - before, inOrder / 2) << "seconds of processor time after the second signal; " << inOrder
                                         << " after the only one, closing in order";
}

}  // namespace
