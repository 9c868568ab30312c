// Settings persist across runs of palix: they live in the per-user store,
// which one run writes and the next reads. A world in which no light is on
// switches the headlight on and stores that; the next run, of a world that
// has a light of its own, keeps it on because the stored setting says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "foundation/VmRegistry.h"

#include "../host/png_read.h"
#include "../host/run_command.h"
#include "../kernel/lock_holder.h"

namespace fs = std::filesystem;

namespace {

// The viewer's settings store, read and written as the viewer does.
BOOL HeadlightOn() {
  VmRegistry store("Velmire", "VR Palix Plug-In", "Graphics module", "");
  BOOL on = 7;
  store.ReadBool("Headlight On", on, 7);
  return on;
}

// The sum of every channel of the last snapshot.
double Brightness(const std::string& settings) {
  unsigned w = 0, h = 0;
  std::vector<png_byte> rgb = ReadPngRgb(settings + "/shot.png", w, h);
  double sum = 0;
  for (png_byte b : rgb) sum += b;
  return sum;
}

CommandRun RunPalix(const std::string& settings, const std::string& world) {
  return RunCommand("XDG_CONFIG_HOME=" + settings + " " PALIX_PROGRAM " --headless --size 64x64 --module " PALIX_MODULE
                    " --snapshot " + settings + "/shot.png " + world);
}

int Palix(const std::string& settings, const std::string& world) { return RunPalix(settings, world).status; }

// A fresh settings folder, which this process's store and the palix runs
// share, holding the headlight switched off.
std::string FreshSettings(const std::string& name) {
  std::string settings = std::string(PALIX_STRESS_OUT) + name;
  fs::remove_all(settings);
  fs::create_directories(settings);
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  VmRegistry store("Velmire", "VR Palix Plug-In", "Graphics module", "");
  EXPECT_TRUE(store.WriteBool("Headlight On", FALSE));
  return settings;
}

TEST(Settings, PersistAcrossRunsOfPalix) {
  // The store this process reads is the one the palix runs write.
  std::string settings = FreshSettings("_settings");
  std::string dark = settings + "/dark.wrl", lit = settings + "/lit.wrl";
  std::ofstream(dark) << "#VRML V1.0 ascii\nSeparator { Cube { } }\n";
  std::ofstream(lit) << "#VRML V1.0 ascii\nSeparator { DirectionalLight { } Cube { } }\n";

  ASSERT_EQ(Palix(settings, lit), 0);
  EXPECT_EQ(HeadlightOn(), FALSE) << "a world with a light of its own leaves the headlight off";
  double withoutHeadlight = Brightness(settings);

  ASSERT_EQ(Palix(settings, dark), 0);
  EXPECT_EQ(HeadlightOn(), TRUE) << "a world without lights switches the headlight on and stores it";

  ASSERT_EQ(Palix(settings, lit), 0);
  EXPECT_EQ(HeadlightOn(), TRUE) << "the next run keeps the stored setting";
  // ... and shows it: the same world is lit by the headlight now.
  EXPECT_GT(Brightness(settings), withoutHeadlight * 1.1);
}

// Another process holds the settings store's lock for as long as palix
// runs. palix waits for it a short while, then shows the world with the
// settings as stored, writes none (the headlight a dark world switches on is
// not stored), and says so once.
TEST(Settings, ALockHeldByAnotherProcessDoesNotStopPalix) {
  std::string settings = FreshSettings("_locked");
  const std::string storePath = settings + "/palix/registry";
  std::string stored;
  {
    std::ifstream in(storePath, std::ios::binary);
    stored.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string dark = settings + "/dark.wrl";
  std::ofstream(dark) << "#VRML V1.0 ascii\nSeparator { Cube { } }\n";

  LockHolder holder(settings + "/palix/.registry.lock");
  ASSERT_TRUE(holder.Holding());
  CommandRun run = RunPalix(settings, dark);
  EXPECT_TRUE(holder.Holding()) << "palix ended while the lock was still held";
  EXPECT_TRUE(holder.Release());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(settings + "/shot.png")) << run.output;
  const std::string said = "is locked by another process";
  size_t first = run.output.find(said);
  EXPECT_NE(first, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(said, first + 1), std::string::npos) << "said once:\n" << run.output;
  std::string after;
  {
    std::ifstream in(storePath, std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(after, stored) << "nothing was written";
  EXPECT_EQ(HeadlightOn(), FALSE);
}

}  // namespace
