// palix ended by SIGTERM at each long stage of a world: while it reads one
// enormous field, while it builds one enormous shape, while it makes and
// lets go of a huge tree. Each run ends with status 143 and leaves nothing
// in its temporary folder, and what palix spends after the signal does not
// grow with the stage (measured in palix's own CPU time, for the world at
// one and at four times a size), so a loaded machine passes as an idle one
// does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "palix_process.h"

namespace fs = std::filesystem;

namespace {

// Files anywhere under a folder, and the size of the largest.
size_t FilesUnder(const std::string& dir, uintmax_t* largest = nullptr) {
  size_t n = 0;
  if (largest) *largest = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    ++n;
    if (largest) *largest = std::max(*largest, it->file_size(error));
  }
  return n;
}

// Polls until `ready` holds or the process has ended; false for the end, or
// after five minutes (a hang guard only). Every 20 ms: a look through the
// temporary folder costs the sanitizer build about half a millisecond,
// which at every 5 ms was most of what the test spent itself on a loaded
// machine; and palix gains little processor time in 20 ms of waiting.
template <class Condition>
bool WaitFor(pid_t pid, Condition ready) {
  for (int i = 0; i < 15000; ++i) {
    if (ready()) return true;
    if (waitpid(pid, nullptr, WNOHANG | WNOWAIT) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The stages, told by the world's unpacked copy (the world is gzipped):
// whole, it is being read; gone again, it has been read.
enum class Stage { kReading, kRead };

// How a row is judged. kGrowth: the world at four times the size costs
// palix no more than twice as much after the signal (what ending costs
// stays; a stage run to its end would grow with the world). kPartOfSpent:
// what palix spends after the signal is under half of what it spent before.
// The world a row judges by (four times the size, or the one size) runs
// twice and the cheaper of its two ends counts: ending costs about half a
// second of the sanitizer build's CPU, and on a machine loaded to several
// times its cores one end of the larger world took 1.8 s, while a stage run
// to its end costs more every time.
enum class Judge { kGrowth, kPartOfSpent };

struct Row {
  const char* name;
  Stage stage;
  std::string (*world)(int scale);
  Judge judge;
};

// A world of a head, `count` lines (each printed by `line` for its index)
// and a tail. Printed into one buffer: strings made and joined line by
// line cost the sanitizer build seconds for the largest worlds.
template <class Line>
std::string Lines(const char* head, int count, Line line, const char* tail) {
  std::string w = head;
  char text[64];
  for (int i = 0; i < count; ++i) w.append(text, size_t(line(text, sizeof text, i)));
  return w + tail;
}

std::string PointsWorld(int scale) {
  return Lines("#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n", 500000 * scale,
               [](char* t, size_t n, int i) { return std::snprintf(t, n, "%d %d 0.5,\n", i % 1000, i / 1000 % 1000); },
               "] } Cube { } }\n");
}

std::string StringsWorld(int scale) {
  return Lines("#VRML V1.0 ascii\nSeparator { AsciiText { string [\n", 500000 * scale,
               [](char* t, size_t n, int i) { return std::snprintf(t, n, "\"s%d\",\n", i); }, "] } Cube { } }\n");
}

std::string TextWorld(int scale) {
  return Lines("#VRML V1.0 ascii\nSeparator { AsciiText { string [\n", 100000 * scale,
               [](char* t, size_t n, int i) { return std::snprintf(t, n, "\"s%d\",\n", i); }, "] } Cube { } }\n");
}

std::string TreeWorld(int scale) {
  return Lines("#VRML V1.0 ascii\nSeparator {\n", 100000 * scale,
               [](char* t, size_t n, int) { return std::snprintf(t, n, "Separator { Info { } }\n"); }, "Cube { } }\n");
}

// Starts palix on a world headless, with TMPDIR and the settings in `out`.
pid_t StartHeadlessPalix(const std::string& out, const std::string& temp, const std::string& world) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", temp.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (out + "/settings").c_str(), 1);
    execl(PALIX_PROGRAM, PALIX_PROGRAM, "--headless", "--size", "64x64", "--module", PALIX_MODULE, world.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct PalixRun {
  bool reached = false;
  double atStage = 0;  // CPU seconds when the stage was seen
  double total = 0;    // CPU seconds at the end
  int status = -1;
  size_t left = 0;  // files left in the temporary folder
};

// palix on the world, sent SIGTERM once the stage is seen.
PalixRun RunPalix(const std::string& out, const std::string& world, uintmax_t unpacked, Stage stage) {
  PalixRun run;
  std::string temp = Fresh(out + "/tmp");
  pid_t pid = StartHeadlessPalix(out, temp, world);
  if (pid < 0) return run;
  uintmax_t largest = 0;
  auto whole = [&] { return FilesUnder(temp, &largest) > 0 && largest >= unpacked; };
  run.reached = WaitFor(pid, whole);
  if (run.reached && stage == Stage::kRead) run.reached = WaitFor(pid, [&] { return FilesUnder(temp) == 0; });
  if (run.reached) run.atStage = CpuSeconds(pid);
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.total = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.left = FilesUnder(temp);
  return run;
}

TEST(Closing, SigtermEndsPalixAtOnceAtEveryLongStageOfAWorld) {
  const Row rows[] = {
      {"reading one MFVec3f of 500000 points", Stage::kReading, PointsWorld, Judge::kGrowth},
      {"reading one MFString of 500000 strings", Stage::kReading, StringsWorld, Judge::kGrowth},
      {"building an AsciiText of 100000 strings", Stage::kRead, TextWorld, Judge::kGrowth},
      // Closing lets go of the tree: that costs less than reading it.
      {"building and letting go of 200000 nodes", Stage::kRead, TreeWorld, Judge::kPartOfSpent},
  };
  const std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_closing");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The cheaper end at each size, and the smaller part of what was spent
    // before (each size of a kGrowth row is run once at least).
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double after[2] = {kNone, kNone};
    double part = kNone;
    const int runs = row.judge == Judge::kGrowth ? 3 : 2;
    for (int run = 0; run < runs; ++run) {
      const int size = row.judge == Judge::kGrowth && run > 0;
      const std::string text = row.world(size ? 4 : 1);
      const std::string plain = out + "/world.wrl";
      std::ofstream(plain, std::ios::binary) << text;
      const std::string world = plain + ".gz";
      // The fastest packing: how well the world packs is of no matter here.
      const std::string cmd = "gzip -1 -f " + plain;
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      PalixRun ended = RunPalix(out, world, text.size(), row.stage);
      ASSERT_TRUE(ended.reached) << "the stage was never seen";
      EXPECT_EQ(ended.status, 128 + SIGTERM);
      EXPECT_EQ(ended.left, 0u) << "temporary files left";
      const double spent = ended.total - ended.atStage;
      after[size] = std::min(after[size], spent);
      part = std::min(part, spent / ended.atStage);
      std::printf("%s, %s size: %.2f s of CPU before the signal, %.2f s after it\n", row.name, size ? "4x" : "1x",
                  ended.atStage, spent);
    }
    if (row.judge == Judge::kGrowth) {
      EXPECT_LT(after[1], 2 * after[0]) << "after the signal: " << after[0] << " s, at four times the size at least "
                                        << after[1] << " s";
    } else {
      EXPECT_LT(part, 0.5) << "after the signal at least " << part << " of what was spent before it";
    }
  }
}

}  // namespace
