// The viewer as a user meets it, on the generated 3 MB world (about 4,000
// face sets):
// - palix start to first frame, as a whole process: the time until the
//   snapshot of the built and drawn world is written, the time until the
//   process has ended, and its peak memory; against the floor of the same
//   process showing an empty world (only the header), which draws its page
//   once as any world does. The runs of the two alternate, each starting
//   first every other time, so that neither always meets a warmer cache or a
//   quieter machine; medians and minimums are printed, and the targets are
//   judged by the medians. Targets: within 700 ms and 80 MB.
// - a navigation frame: one key step re-rendered and copied to the window at
//   640 x 480, in the browser's own process (on palix's own heap, as palix
//   would draw it); against the 33 ms render tick.
//
//   bench_palix [SHAPES] [RUNS]   (defaults 4000, 5)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "PalixHeap.h"
#include "PalixBrowser.h"
#include "bench_page.h"

namespace {

constexpr double kStartTargetMs = 700, kPeakTargetMb = 80, kTickMs = 33;

using bench::NowMs;

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// One palix process: fork to the snapshot written, fork to exit, peak
// resident memory.
struct Start {
  double firstMs = -1, exitMs = -1, peakMb = -1;
};

// palix as its own process showing `world` headless; a run whose process
// fails, or ends without a snapshot, gives -1 figures.
Start StartToFirstFrame(const std::string& world, const std::string& png) {
  std::remove(png.c_str());
  double t0 = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execl(PALIX_PROGRAM, PALIX_PROGRAM, "--headless", "--module", PALIX_MODULE, "--size", "640x516", "--snapshot",
          png.c_str(), world.c_str(), (char*)nullptr);
    _exit(127);
  }
  Start s;
  if (pid < 0) return s;
  double first = -1;
  int status = 0;
  rusage usage{};
  for (;;) {
    if (first < 0 && Exists(png)) first = NowMs() - t0;
    if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    usleep(500);
  }
  double exit = NowMs() - t0;
  if (first < 0 && Exists(png)) first = exit;  // written in the last half millisecond
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || first < 0) return s;
  s.firstMs = first;
  s.exitMs = exit;
  s.peakMb = double(usage.ru_maxrss) / 1024.0;
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

double Minimum(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }

// The runs of one world, the failed ones left out.
struct Runs {
  std::vector<double> first, exit, peak;
  int failed = 0;
  void Add(const Start& s) {
    if (s.firstMs < 0) {
      ++failed;
      return;
    }
    first.push_back(s.firstMs);
    exit.push_back(s.exitMs);
    peak.push_back(s.peakMb);
  }
};

void PrintRuns(const char* name, const Runs& r) {
  std::printf("  %-12s first frame %5.0f ms (min %5.0f), whole process %5.0f ms (min %5.0f), peak %5.1f MB%s\n", name,
              Median(r.first), Minimum(r.first), Median(r.exit), Minimum(r.exit), Median(r.peak),
              r.failed ? "  (some runs FAILED)" : "");
}

// One key step and the render tick it makes draw, timed in the browser's
// process; and a tick that has nothing to draw. False when the page could
// not be shown.
bool NavigationFrames(const std::string& world, double& stepMs, double& idleMs) {
  bench::SettledPage page(world, 60000, "bench_palix");
  if (!page.Ready()) return false;
  std::vector<double> steps, idle;
  for (int i = 0; i < 40; ++i) {
    steps.push_back(page.KeyStep(i % 20 < 10 ? VK_LEFT : VK_RIGHT));
    idle.push_back(page.IdleTick());
  }
  stepMs = Median(steps);
  idleMs = Median(idle);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // palix's heap (huge pages, freed memory kept for the next frame), taken
  // before anything is allocated: the frames measured in this process are
  // drawn as palix draws them.
  UsePalixHeap(argv);
  int shapes = argc > 1 ? std::atoi(argv[1]) : 4000;
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each result as it comes
  setenv("PALIX_DISPLAY", "headless", 0);
  std::string dir = "/tmp/palix_bench_" + std::to_string(getpid());
  std::string cmd = "mkdir -p " + dir + " && python3 " PALIX_MAKE_WORLD " " + dir + "/city.wrl " +
                    std::to_string(shapes) + " && printf '#VRML V1.0 ascii\\n' > " + dir + "/empty.wrl";
  if (std::system(cmd.c_str()) != 0) return 1;
  std::string world = dir + "/city.wrl", empty = dir + "/empty.wrl", png = dir + "/shot.png";

  Runs floor, full;
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) floor.Add(StartToFirstFrame(empty, png));
    full.Add(StartToFirstFrame(world, png));
    if (i % 2 == 1) floor.Add(StartToFirstFrame(empty, png));
  }
  std::printf("palix start, whole processes at 640x480, %d alternating runs each: median (minimum)\n", runs);
  PrintRuns("empty world", floor);
  std::string name = std::to_string(shapes) + " shapes";
  PrintRuns(name.c_str(), full);
  std::printf("  %d shapes against the empty world: first frame %.2fx (minimums %.2fx), whole process %.2fx "
              "(minimums %.2fx)\n",
              shapes, Median(full.first) / Median(floor.first), Minimum(full.first) / Minimum(floor.first),
              Median(full.exit) / Median(floor.exit), Minimum(full.exit) / Minimum(floor.exit));
  double step = -1, idle = -1;
  bool shown = NavigationFrames(world, step, idle);
  if (shown)
    std::printf("navigation frame at 640x480: %.2f ms a key step (%.2fx the %.0f ms tick); an idle tick %.3f ms\n",
                step, step / kTickMs, kTickMs, idle);
  cmd = "rm -rf " + dir;
  (void)std::system(cmd.c_str());
  if (!shown || floor.first.empty() || full.first.empty()) {
    std::fprintf(stderr, "bench_palix: %s\n", shown ? "palix did not show the worlds" : "no navigation frames");
    return 1;
  }

  double start = Median(full.first), peak = Median(full.peak);
  bool t = start <= kStartTargetMs, m = peak <= kPeakTargetMb, n = step <= kTickMs;
  std::printf("targets (medians): start %s (%.0f ms), peak %s (%.0f MB), navigation frame %s (%.0f ms)\n",
              t ? "met" : "MISSED", kStartTargetMs, m ? "met" : "MISSED", kPeakTargetMb, n ? "met" : "MISSED",
              kTickMs);
  return t && m && n && !floor.failed && !full.failed ? 0 : 2;
}
