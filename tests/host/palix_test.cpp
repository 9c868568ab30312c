// The palix program itself: options, exit codes, a headless snapshot.
#include "png_read.h"
#include "run_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace
