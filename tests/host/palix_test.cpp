// The palix program itself: options, exit codes, a headless snapshot.
#include "png_read.h"
#include "run_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using PalixRun = CommandRun;

PalixRun RunPalix(const std::string& args) { return RunCommand(std::string(PALIX_PROGRAM) + " " + args); }

TEST(PalixProgramTest, ExitCodesSayWhatWentWrong) {
  std::string dir = testing::TempDir();
  std::string world = dir + "/palix_program_" + std::to_string(getpid()) + ".wrl";
  std::ofstream(world) << "";
  struct Row {
    std::string args;
    int status;
    const char* message;
  } rows[] = {
      {"", 2, "palix: no WORLD given\nusage: palix"},
      {"--size 9x " + world, 2, "--size takes WxH"},
      {"--headless --module /nonexistent/NPPalix.so " + world, 1,
       "palix: plug-in module /nonexistent/NPPalix.so not found"},
      {"--headless --module " PALIX_NO_SHUTDOWN_MODULE " " + world, 1, "does not export NP_Shutdown"},
  };
  for (const Row& r : rows) {
    PalixRun run = RunPalix(r.args);
    EXPECT_EQ(run.status, r.status) << r.args << "\n" << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << r.args << "\n" << run.output;
  }
  std::remove(world.c_str());
}

TEST(PalixProgramTest, HelpPrintsTheUsage) {
  for (const char* arg : {"--help", "-h", "--headless --help"}) {
    PalixRun run = RunPalix(arg);
    EXPECT_EQ(run.status, 0) << arg << "\n" << run.output;
    EXPECT_EQ(run.output.find("usage: palix [--embed WxH]"), 0u) << arg << "\n" << run.output;
    EXPECT_NE(run.output.find("--snapshot OUT"), std::string::npos) << arg;
  }
}

TEST(PalixProgramTest, HeadlessSnapshotOfThePage) {
  std::string base = std::string(testing::TempDir()) + "/palix_snapshot_" + std::to_string(getpid());
  std::ofstream(base + ".wrl") << "color 3366CC\nstatus done\n";
  PalixRun run = RunPalix("--headless --size 64x32 --module " PALIX_TEST_MODULE " --snapshot " + base + ".png " + base +
                     ".wrl");
  ASSERT_EQ(run.status, 0) << run.output;
  unsigned w = 0, h = 0;
  std::vector<png_byte> rgb = ReadPngRgb(base + ".png", w, h);
  ASSERT_EQ(rgb.size(), 64u * 32u * 3u);
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 32u);
  EXPECT_EQ(rgb[0], 0x33);
  EXPECT_EQ(rgb[1], 0x66);
  EXPECT_EQ(rgb[2], 0xCC);
  std::remove((base + ".png").c_str());
  std::remove((base + ".wrl").c_str());
}

// A module that cannot say when its page is ready settles after a quiet
// second; with a shorter --timeout the page does not settle: status 3, and
// the snapshot still shows what was drawn.
TEST(PalixProgramTest, APageThatDoesNotSettleInTimeIsNotASuccess) {
  std::string base = std::string(testing::TempDir()) + "/palix_unsettled_" + std::to_string(getpid());
  std::ofstream(base + ".wrl") << "color 3366CC\n";
  PalixRun run = RunPalix("--headless --size 32x32 --timeout 1 --module " PALIX_TEST_MODULE " --snapshot " + base +
                          ".png " + base + ".wrl");
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find("palix: the page did not settle within 1 ms"), std::string::npos) << run.output;
  unsigned w = 0, h = 0;
  EXPECT_EQ(ReadPngRgb(base + ".png", w, h).size(), 32u * 32u * 3u);
  PalixRun help = RunPalix("--help");
  EXPECT_NE(help.output.find("3 headless, the page did not settle within the timeout"), std::string::npos);
  PalixRun bad = RunPalix("--timeout soon " + base + ".wrl");
  EXPECT_EQ(bad.status, 2) << bad.output;
  EXPECT_NE(bad.output.find("--timeout takes a number of milliseconds"), std::string::npos) << bad.output;
  std::remove((base + ".png").c_str());
  std::remove((base + ".wrl").c_str());
}

// What palix is given as WORLD, and where it is to show it: each way it
// cannot gets its own message; a file: URL is taken as the file it names.
TEST(PalixProgramTest, TheWorldArgumentAndTheDisplayAreChecked) {
  std::string dir = std::string(testing::TempDir()) + "/palix_world_arg_" + std::to_string(getpid());
  std::string world = dir + "/a world.wrl";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/folder.wrl'").c_str()), 0);
  std::ofstream(world) << "color 102030\n";
  const std::string module = " --module " PALIX_TEST_MODULE " ";
  const std::string png = dir + "/out.png";
  struct Row {
    std::string args;
    int status;
    const char* message;  // empty: none expected
  } rows[] = {
      {"env -u DISPLAY " PALIX_PROGRAM " --embed 320x240" + module + "'" + world + "'", 1,
       "palix: no display to show " },
      {"env -u DISPLAY " PALIX_PROGRAM + module + "'" + world + "'", 1, "give --snapshot OUT.png"},
      {PALIX_PROGRAM " --headless" + module + "'" + dir + "/folder.wrl'", 1, "is a folder, not a world file"},
      {PALIX_PROGRAM " --headless" + module + "'" + dir + "/none.wrl'", 1, "none.wrl not found"},
      {PALIX_PROGRAM " --headless" + module + "http://example.invalid/w.wrl", 1, "is not a local file"},
      {PALIX_PROGRAM " --headless" + module + "file:///nonexistent/w.wrl", 1, "not found"},
      {PALIX_PROGRAM " --headless" + module + "--snapshot " + png + " 'file://" + dir + "/a%20world.wrl'", 0, ""},
      {"env -u DISPLAY " PALIX_PROGRAM + module + "--snapshot " + png + " 'file://localhost" + world + "'", 0, ""},
  };
  for (const Row& r : rows) {
    CommandRun run = RunCommand(r.args);
    EXPECT_EQ(run.status, r.status) << r.args << "\n" << run.output;
    if (*r.message) {
      EXPECT_NE(run.output.find(r.message), std::string::npos) << r.args << "\n" << run.output;
    } else {
      unsigned w = 0, h = 0;
      std::vector<png_byte> rgb = ReadPngRgb(png, w, h);
      ASSERT_FALSE(rgb.empty()) << r.args;
      EXPECT_EQ(rgb[0], 0x10) << r.args;
      std::remove(png.c_str());
    }
  }
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// palix starts itself over with the allocator's heaps in huge pages (it
// must be told so before it starts): the module sees the setting, the
// user's own settings are kept, one of theirs for huge pages wins, and the
// arguments arrive whole (a world whose path has a space in it is shown).
TEST(PalixProgramTest, StartsOverWithHugePageHeapsAndTheSameArguments) {
  std::string base = std::string(testing::TempDir()) + "/palix heap " + std::to_string(getpid());
  std::ofstream(base + ".wrl") << "color 3366CC\nstatus done\n";
  struct Row {
    const char* given;  // GLIBC_TUNABLES, or null for none
    const char* seen;
  } rows[] = {
      {nullptr, "tunables glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=4", "tunables glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=0", "tunables glibc.malloc.hugetlb=0"},
  };
  for (const Row& r : rows) {
    std::string log = base + ".log";
    std::remove(log.c_str());
    std::string env = std::string("PALIX_TEST_MODULE_LOG_TUNABLES=1 PALIX_TEST_MODULE_LOG='") + log + "' " +
                      (r.given ? std::string("GLIBC_TUNABLES=") + r.given : std::string("env -u GLIBC_TUNABLES"));
    CommandRun run = RunCommand(env + " " PALIX_PROGRAM " --headless --size 16x16 --module " PALIX_TEST_MODULE
                                " --snapshot '" + base + ".png' '" + base + ".wrl'");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream in(log);
    std::string line, tunables;
    while (std::getline(in, line))
      if (line.rfind("tunables ", 0) == 0) tunables = line;
    EXPECT_EQ(tunables, r.seen) << (r.given ? r.given : "none");
    unsigned w = 0, h = 0;
    EXPECT_EQ(ReadPngRgb(base + ".png", w, h).size(), 16u * 16u * 3u);
    std::remove((base + ".png").c_str());
    std::remove(log.c_str());
  }
  std::remove((base + ".wrl").c_str());
}

}  // namespace
