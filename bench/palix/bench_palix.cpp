// The viewer as a user meets it, on the generated 3 MB world (about 4,000
// face sets):
// - palix start to first frame, as a whole process: the time until the
//   snapshot of the built and drawn world is written, and the process's peak
//   memory; against the floor of the same process showing an empty world.
//   Targets: within 700 ms and 80 MB.
// - a navigation frame: one key step re-rendered and copied to the window at
//   640 x 480, in the browser's own process; against the 33 ms render tick.
//
//   bench_palix [SHAPES]   (default 4000)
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

#include "PalixBrowser.h"
#include "bench_page.h"

namespace {

constexpr double kStartTargetMs = 700, kPeakTargetMb = 80, kTickMs = 33;

using bench::NowMs;

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

struct Start {
  double ms = -1, peakMb = -1;
};

// palix as its own process; the clock stops when the snapshot is there.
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
  while (!Exists(png)) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return s;
    usleep(500);
  }
  s.ms = NowMs() - t0;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  s.peakMb = double(usage.ru_maxrss) / 1024.0;
  return s;
}

Start Best(const std::string& world, const std::string& png, int runs) {
  Start best;
  for (int i = 0; i < runs; ++i) {
    Start s = StartToFirstFrame(world, png);
    if (s.ms >= 0 && (best.ms < 0 || s.ms < best.ms)) best = s;
  }
  return best;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// One key step and the render tick it makes draw, timed in the browser's
// process; and a tick that has nothing to draw.
void NavigationFrames(const std::string& world, double& stepMs, double& idleMs) {
  bench::SettledPage page(world, 60000, "bench_palix");
  if (!page.Started()) return;
  std::vector<double> steps, idle;
  for (int i = 0; i < 40; ++i) {
    steps.push_back(page.KeyStep(i % 20 < 10 ? VK_LEFT : VK_RIGHT));
    idle.push_back(page.IdleTick());
  }
  stepMs = Median(steps);
  idleMs = Median(idle);
}

}  // namespace

int main(int argc, char** argv) {
  int shapes = argc > 1 ? std::atoi(argv[1]) : 4000;
  setenv("PALIX_DISPLAY", "headless", 0);
  std::string dir = "/tmp/palix_bench_" + std::to_string(getpid());
  std::string cmd = "mkdir -p " + dir + " && python3 " PALIX_MAKE_WORLD " " + dir + "/city.wrl " +
                    std::to_string(shapes) + " && printf '#VRML V1.0 ascii\\n' > " + dir + "/empty.wrl";
  if (std::system(cmd.c_str()) != 0) return 1;
  std::string world = dir + "/city.wrl", empty = dir + "/empty.wrl", png = dir + "/shot.png";

  Start floor = Best(empty, png, 3);
  Start full = Best(world, png, 3);
  std::printf("palix start to first frame: empty world %.0f ms %.1f MB; %d shapes %.0f ms %.1f MB (%.2fx the floor)\n",
              floor.ms, floor.peakMb, shapes, full.ms, full.peakMb, full.ms / floor.ms);
  double step = -1, idle = -1;
  NavigationFrames(world, step, idle);
  std::printf("navigation frame at 640x480: %.2f ms a key step (%.2fx the %.0f ms tick); an idle tick %.3f ms\n", step,
              step / kTickMs, kTickMs, idle);
  cmd = "rm -rf " + dir;
  (void)std::system(cmd.c_str());

  bool t = full.ms >= 0 && full.ms <= kStartTargetMs, m = full.peakMb >= 0 && full.peakMb <= kPeakTargetMb,
       n = step >= 0 && step <= kTickMs;
  std::printf("targets: start %s (%.0f ms), peak %s (%.0f MB), navigation frame %s (%.0f ms)\n", t ? "met" : "MISSED",
              kStartTargetMs, m ? "met" : "MISSED", kPeakTargetMb, n ? "met" : "MISSED", kTickMs);
  return t && m && n ? 0 : 2;
}
