// palix against view3dscene, a different VRML viewer (Debian's package),
// measured in the same run on the generated cities of make_world.py:
//
// - World to first frame, as whole processes: from fork to exit, palix
//   writing a snapshot of its 640 x 480 view (--headless) and view3dscene
//   its screenshot mode (--screenshot 0, a 640 x 480 window without extras,
//   no sound, on an Xvfb server of this run's own). Runs alternate between
//   the two, several repetitions each, median. Printed: palix's time as a
//   fraction of view3dscene's (target at most 0.2x on the 3 MB and 30 MB
//   cities), and the peak memory above each program's own empty-world floor
//   (palix's at most half of view3dscene's). The empty world is a Separator
//   with nothing in it, so that both programs set up and draw a scene.
// - Navigation frame rate on the 27 MB city. view3dscene: shown in a
//   640 x 480 window, and once its log says the world is loaded, the left
//   arrow key is held down (XTest) for a few seconds while Mesa's own
//   frame counter (GALLIUM_HUD=fps, dumped every half second to a file) counts
//   the frames it presents; the median of the periods inside the hold.
//   palix: the world in the browser's own process (on palix's own heap) at
//   640 x 480, its window on the same Xvfb server, a key step and the render
//   tick it makes draw, timed one after the other, each until its frame has
//   reached the X server (as view3dscene's presented frames have); frames a
//   second = 1000 / the median step. (Its 33 ms render tick shows at most 30
//   a second; the figure is what one frame costs.) Printed with it: the
//   slowest step and how many took longer than that tick. Without Xvfb palix
//   is timed headless, without the copy to X, and the output says so.
//   Target: palix at least 2x view3dscene's rate.
//
//   bench_peer [--reps N] [--only first|frames] [--keep] [SMALL LARGE FRAMES]
//   (shapes of the three cities; default 4000 40000 37000, about 3, 30 and
//   27 MB)
//
// --keep leaves the worlds and the programs' logs in the run's folder.
// Without view3dscene on PATH (apt-get install view3dscene) only palix's
// numbers and its own empty-world floor are printed.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "PalixHeap.h"
#include "PalixBrowser.h"
#include "bench_page.h"

namespace {

constexpr double kTimeTarget = 0.2, kMemoryTarget = 0.5, kFrameRateTarget = 2.0;
constexpr double kProcessLimitMs = 300000;
constexpr int kHoldSeconds = 6;
constexpr double kTickMs = 33;  // palix's render tick

using bench::NowMs;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool NonEmptyFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

struct Env {
  std::vector<std::pair<std::string, std::string>> vars;
};

// Starts a program with extra environment, its output into a log file.
pid_t Spawn(const std::vector<std::string>& args, const Env& env, const std::string& log) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const auto& [name, value] : env.vars) setenv(name.c_str(), value.c_str(), 1);
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

struct Run {
  double ms = -1, peakMb = -1;
  bool ok = false;
};

// A whole process: fork to exit, and its peak resident memory.
Run TimeProcess(const std::vector<std::string>& args, const Env& env, const std::string& log,
                const std::string& output) {
  std::remove(output.c_str());
  Run r;
  double t0 = NowMs();
  pid_t pid = Spawn(args, env, log);
  if (pid < 0) return r;
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (NowMs() - t0 > kProcessLimitMs) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      return r;
    }
    usleep(200);
  }
  r.ms = NowMs() - t0;
  r.peakMb = double(usage.ru_maxrss) / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && NonEmptyFile(output);
  return r;
}

// An X server of this run's own, for view3dscene's window and palix's
// frames. It does not reset when its last client leaves, so every program
// run meets the server as the first did.
struct Xvfb {
  pid_t pid = -1;
  std::string display;

  bool Start(const std::string& log) {
    std::string program = FindOnPath("Xvfb");
    if (program.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, 2);
      std::string displayFd = std::to_string(fds[1]);
      execl(program.c_str(), program.c_str(), "-displayfd", displayFd.c_str(), "-screen", "0", "1024x768x24",
            "-nolisten", "tcp", "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    // The server writes the number and its newline separately: the pipe
    // stays open until the newline, or the second write fails and the
    // server ends ("Cannot write display number to fd").
    std::string number;
    char c = 0;
    while (number.size() < 16) {
      ssize_t n = read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (c != '\n' || number.empty()) return false;
    display = ":" + number;
    return true;
  }

  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

struct Bench {
  std::string dir, v3d, display;
  int reps = 5;

  std::string World(int shapes) const { return dir + "/city" + std::to_string(shapes) + ".wrl"; }
  std::string Empty() const { return dir + "/empty.wrl"; }

  Env PalixEnv() const { return {{{"PALIX_DISPLAY", "headless"}, {"XDG_CONFIG_HOME", dir + "/palix-config"}}}; }
  // view3dscene keeps its configuration and log under the home folder: one
  // of this run's own.
  Env PeerEnv() const {
    return {{{"DISPLAY", display}, {"HOME", dir + "/v3d-home"}, {"XDG_CONFIG_HOME", dir + "/v3d-home/.config"}}};
  }

  Run Palix(const std::string& world) const {
    std::string png = dir + "/palix.png";
    return TimeProcess({PALIX_PROGRAM, "--headless", "--module", PALIX_MODULE, "--size", "640x516", "--snapshot",
                        png, world},
                       PalixEnv(), dir + "/palix.log", png);
  }

  Run Peer(const std::string& world) const {
    std::string png = dir + "/v3d.png";
    return TimeProcess({v3d, world, "--hide-extras", "--hide-menu", "--geometry", "640x480", "--no-sound",
                        "--screenshot", "0", png},
                       PeerEnv(), dir + "/v3d.log", png);
  }
};

struct FirstFrames {
  double palixMs = -1, palixMb = -1, peerMs = -1, peerMb = -1;
  int failures = 0;
};

FirstFrames Measure(const Bench& b, const std::string& world, int reps) {
  std::vector<double> pt, pm, vt, vm;
  FirstFrames f;
  for (int i = 0; i < reps; ++i) {
    // Alternating which goes first, so neither always meets a warmer cache.
    for (int k = 0; k < 2; ++k) {
      bool palixTurn = (i + k) % 2 == 0;
      if (!palixTurn && b.v3d.empty()) continue;
      Run r = palixTurn ? b.Palix(world) : b.Peer(world);
      if (!r.ok) {
        ++f.failures;
        continue;
      }
      (palixTurn ? pt : vt).push_back(r.ms);
      (palixTurn ? pm : vm).push_back(r.peakMb);
    }
  }
  f.palixMs = Median(pt);
  f.palixMb = Median(pm);
  f.peerMs = Median(vt);
  f.peerMb = Median(vm);
  return f;
}

// ---- frame rates ----

// palix: key steps with the render tick each makes draw, in the browser's
// own process, shown on `display` (headless when it is empty). That process
// is a child of this one: the window system picks its display at its first
// window and keeps its X connection for the life of the process, which must
// be over before this run's X server goes. -1 when the page could not be
// shown.
struct PalixFrames {
  double rate = -1;     // frames a second, by the median step
  double slowest = -1;  // ms
  double overTick = 0;  // steps longer than the render tick
};

PalixFrames PalixFrameRate(const std::string& world, int frames, const std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    if (!display.empty()) {
      unsetenv("PALIX_DISPLAY");
      setenv("DISPLAY", display.c_str(), 1);
    }
    PalixFrames result;
    {
      bench::SettledPage page(world, 600000, "bench_peer");
      if (page.Ready()) {
        std::vector<double> steps;
        for (int i = 0; i < frames; ++i) steps.push_back(page.KeyStep(VK_LEFT));
        double step = Median(steps);
        if (step > 0) result.rate = 1000.0 / step;
        result.slowest = *std::max_element(steps.begin(), steps.end());
        result.overTick = double(std::count_if(steps.begin(), steps.end(), [](double ms) { return ms > kTickMs; }));
      }
    }
    ssize_t n = write(fds[1], &result, sizeof result);
    _exit(n == ssize_t(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  PalixFrames result;
  if (read(fds[0], &result, sizeof result) != ssize_t(sizeof result)) result = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : PalixFrames{};
}

std::vector<double> ReadNumbers(const std::string& path) {
  std::vector<double> v;
  std::ifstream in(path);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

bool FileContains(const std::string& path, const char* text) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str().find(text) != std::string::npos;
}

// view3dscene: Mesa's frame counter while the left arrow key is held down.
double PeerFrameRate(const Bench& b, const std::string& world) {
  std::string hud = b.dir + "/hud";
  mkdir(hud.c_str(), 0755);
  std::string fpsFile = hud + "/fps";
  std::remove(fpsFile.c_str());
  std::string logFile = b.dir + "/v3d-home/.config/view3dscene/view3dscene.log";
  std::remove(logFile.c_str());
  Env env = b.PeerEnv();
  env.vars.push_back({"GALLIUM_HUD", "fps"});
  env.vars.push_back({"GALLIUM_HUD_DUMP_DIR", hud});
  env.vars.push_back({"GALLIUM_HUD_PERIOD", "0.5"});
  pid_t pid = Spawn({b.v3d, world, "--hide-extras", "--hide-menu", "--geometry", "640x480+0+0", "--no-sound"}, env,
                    b.dir + "/v3d-frames.log");
  double rate = -1;
  double t0 = NowMs();
  // Loaded once its log says so; then a moment for the first frames.
  while (NowMs() - t0 < kProcessLimitMs && !FileContains(logFile, "Loading end")) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
    usleep(100000);
  }
  usleep(2000000);
  Display* dpy = XOpenDisplay(b.display.c_str());
  if (dpy) {
    // The pointer over the window gives it the keyboard (no window manager).
    XTestFakeMotionEvent(dpy, 0, 320, 240, CurrentTime);
    XSync(dpy, False);
    usleep(300000);
    KeyCode left = XKeysymToKeycode(dpy, XK_Left);
    size_t before = ReadNumbers(fpsFile).size();
    XTestFakeKeyEvent(dpy, left, True, CurrentTime);
    XSync(dpy, False);
    usleep(kHoldSeconds * 1000000);
    size_t during = ReadNumbers(fpsFile).size();
    XTestFakeKeyEvent(dpy, left, False, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    std::vector<double> all = ReadNumbers(fpsFile);
    // The periods wholly inside the hold: the first one after the press
    // may still have been partly idle.
    std::vector<double> held;
    for (size_t i = before + 1; i < during && i < all.size(); ++i) held.push_back(all[i]);
    rate = Median(held);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return rate;
}

void PrintFirstFrames(const char* name, const FirstFrames& world, const FirstFrames& empty, bool peer, int& missed) {
  std::printf("%-12s palix %8.0f ms %7.1f MB", name, world.palixMs, world.palixMb);
  if (peer) std::printf(" | view3dscene %8.0f ms %7.1f MB", world.peerMs, world.peerMb);
  std::printf("%s\n", world.failures ? "  (some runs FAILED)" : "");
  if (!peer || empty.peerMb < 0) {
    std::printf("%-12s palix %.2fx its empty-world time, %.1f MB above its floor\n", "", world.palixMs / empty.palixMs,
                world.palixMb - empty.palixMb);
    return;
  }
  double time = world.palixMs / world.peerMs;
  double memory = (world.palixMb - empty.palixMb) / (world.peerMb - empty.peerMb);
  bool t = time <= kTimeTarget, m = memory <= kMemoryTarget;
  std::printf("%-12s time %.2fx view3dscene's (target at most %.1fx) %s; memory above the floor %.1f MB vs %.1f MB, "
              "%.2fx (target at most %.1fx) %s\n",
              "", time, kTimeTarget, t ? "met" : "MISSED", world.palixMb - empty.palixMb,
              world.peerMb - empty.peerMb, memory, kMemoryTarget, m ? "met" : "MISSED");
  missed += !t + !m;
}

}  // namespace

int main(int argc, char** argv) {
  // palix's heap (huge pages, freed memory kept for the next frame), taken
  // before anything is allocated: the frames measured in this process are
  // drawn as palix draws them.
  UsePalixHeap(argv);
  std::vector<int> shapes;
  Bench b;
  std::string only;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) {
      b.reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      shapes.push_back(std::atoi(argv[i]));
    }
  }
  const int small = shapes.size() > 0 ? shapes[0] : 4000, large = shapes.size() > 1 ? shapes[1] : 40000,
            framed = shapes.size() > 2 ? shapes[2] : 37000;
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each result as it comes
  setenv("PALIX_DISPLAY", "headless", 1);
  b.dir = "/tmp/palix_bench_peer_" + std::to_string(getpid());
  std::string cmd = "mkdir -p " + b.dir + "/v3d-home " + b.dir + "/palix-config && printf '#VRML V1.0 ascii\\nSeparator { }\\n' > " +
                    b.Empty();
  for (int n : {small, large, framed})
    cmd += " && python3 " PALIX_MAKE_WORLD " " + b.World(n) + " " + std::to_string(n);
  if (std::system(cmd.c_str()) != 0) return 1;
  setenv("XDG_CONFIG_HOME", (b.dir + "/palix-config").c_str(), 1);

  Xvfb xvfb;
  b.v3d = FindOnPath("view3dscene");
  if (xvfb.Start(b.dir + "/xvfb.log")) {
    b.display = xvfb.display;
  } else {
    std::printf("no Xvfb server could be started: palix against its own floor only, its frames headless\n");
    b.v3d.clear();
  }
  if (b.v3d.empty() && !b.display.empty())
    std::printf("view3dscene is not installed (apt-get install view3dscene): palix against its own floor only\n");
  const bool peer = !b.v3d.empty();

  int missed = 0;
  bool failed = false;
  if (only.empty() || only == "first") {
    std::printf("world to first frame at 640x480, whole processes (palix headless writing its snapshot%s), median of "
                "%d alternating runs each\n",
                peer ? ", view3dscene its screenshot on Xvfb" : "", b.reps);
    FirstFrames empty = Measure(b, b.Empty(), b.reps);
    std::printf("%-12s palix %8.0f ms %7.1f MB", "empty world", empty.palixMs, empty.palixMb);
    if (peer) std::printf(" | view3dscene %8.0f ms %7.1f MB", empty.peerMs, empty.peerMb);
    std::printf("\n");
    FirstFrames s = Measure(b, b.World(small), b.reps);
    std::string name = std::to_string(small) + " shapes";
    PrintFirstFrames(name.c_str(), s, empty, peer, missed);
    FirstFrames l = Measure(b, b.World(large), std::max(1, (b.reps + 1) / 2));
    name = std::to_string(large) + " shapes";
    PrintFirstFrames(name.c_str(), l, empty, peer, missed);
  }
  if (only.empty() || only == "frames") {
    const int steps = 40;
    PalixFrames frames = PalixFrameRate(b.World(framed), steps, b.display);
    double palix = frames.rate;
    if (palix < 0) {
      std::fprintf(stderr, "bench_peer: palix did not show the %d shapes\n", framed);
      failed = true;
    } else {
      std::printf("navigation on %d shapes at 640x480, %s: palix %.2f frames a second", framed,
                  b.display.empty() ? "palix headless without the copy to X, NOT like for like"
                                    : "each frame until it is on the X server",
                  palix);
      std::printf(" (slowest step %.1f ms, %.0f of %d over the %.0f ms tick)", frames.slowest, frames.overTick, steps,
                  kTickMs);
      if (peer) {
        double v3d = PeerFrameRate(b, b.World(framed));
        bool ok = v3d > 0 && palix / v3d >= kFrameRateTarget;
        std::printf(", view3dscene %.2f: %.2fx (target at least %.1fx) %s", v3d, palix / v3d, kFrameRateTarget,
                    ok ? "met" : "MISSED");
        missed += !ok;
      }
      std::printf("\n");
    }
  }
  if (keep) {
    std::printf("worlds and logs kept in %s\n", b.dir.c_str());
  } else {
    cmd = "rm -rf " + b.dir;
    (void)std::system(cmd.c_str());
  }
  return failed ? 1 : missed ? 2 : 0;
}
