// From world file to first frame: a generated city of about 4,000 face sets
// (about 3 MB of VRML) and one ten times as large (about 30 MB), each read,
// scanned, built and drawn once at 640 x 480 in a headless window, in a
// process of its own so that its peak memory is its own. The floor it is
// measured against, in the same run, is reading the same file alone (the
// reader over the mapped file, no renderer). Targets for the 3 MB world:
// first frame within 600 ms and 75 MB; the 30 MB world in at most ten times
// the time of the 3 MB one.
//
//   bench_world [SHAPES...]     (default: 4000 40000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "SceneHost.h"
#include "vrml/Vrml.h"

namespace {

constexpr double kFirstFrameTargetMs = 600;
constexpr double kPeakTargetMb = 75;
constexpr double kTenTimesTarget = 10;

struct Result {
  double ms = -1;
  double peakMb = -1;
  double releaseMs = 0;  // letting go of the scene afterwards (first frame only)
  int ok = 0;
};

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// The floor: the reader alone over the mapped file.
Result ReadOnly(const std::string& path) {
  Result r;
  double t0 = NowMs();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return r;
  VmMappedFileSource source;
  source.Map(file);
  QvNode* root = nullptr;
  r.ok = QvReadScene(&source, root) && root;
  r.ms = NowMs() - t0;
  r.peakMb = PeakMb();
  return r;
}

// The whole road: load request (a load thread), scan, build (a build
// thread), one rendered frame copied to the window.
Result FirstFrame(const std::string& path) {
  Result r;
  double t0 = NowMs();
  SceneHost* host = new SceneHost(640, 480);
  r.ok = host->LoadFile(path);
  host->Render();
  r.ms = NowMs() - t0;
  r.peakMb = PeakMb();
  t0 = NowMs();
  delete host;
  r.releaseMs = NowMs() - t0;
  return r;
}

// Runs one measurement in a child process and reads its result back.
Result InChild(Result (*measure)(const std::string&), const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r = measure(path);
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != sizeof r) r = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {4000, 40000};
  setenv("PALIX_DISPLAY", "headless", 0);
  std::string dir = "/tmp/palix_bench_world_" + std::to_string(getpid());
  std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return 1;

  std::printf("%-8s %9s %12s %11s %12s %11s %7s %11s\n", "shapes", "MB file", "read ms", "read MB", "frame ms",
              "frame MB", "ratio", "release ms");
  std::vector<Result> frames;
  for (int shapes : sizes) {
    std::string path = dir + "/city" + std::to_string(shapes) + ".wrl";
    std::string cmd = std::string("python3 ") + PALIX_MAKE_WORLD + " " + path + " " + std::to_string(shapes);
    if (std::system(cmd.c_str()) != 0) return 1;
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    double fileMb = double(std::ftell(f)) / 1e6;
    std::fclose(f);
    Result read = InChild(ReadOnly, path);
    Result frame = InChild(FirstFrame, path);
    frames.push_back(frame);
    std::printf("%-8d %9.2f %12.1f %11.1f %12.1f %11.1f %6.2fx %11.1f%s\n", shapes, fileMb, read.ms, read.peakMb,
                frame.ms, frame.peakMb, frame.ms / read.ms, frame.releaseMs,
                read.ok && frame.ok ? "" : "  (FAILED to load)");
    std::remove(path.c_str());
  }
  std::string rm = "rmdir " + dir;
  (void)std::system(rm.c_str());

  int missed = 0;
  if (!frames.empty()) {
    bool t = frames[0].ms <= kFirstFrameTargetMs, m = frames[0].peakMb <= kPeakTargetMb;
    std::printf("first world: first frame %.0f ms (target %.0f) %s, peak %.1f MB (target %.0f) %s\n",
                frames[0].ms, kFirstFrameTargetMs, t ? "met" : "MISSED", frames[0].peakMb, kPeakTargetMb,
                m ? "met" : "MISSED");
    missed += !t + !m;
  }
  if (frames.size() > 1) {
    double ratio = frames[1].ms / frames[0].ms;
    bool ok = ratio <= kTenTimesTarget;
    std::printf("second world against the first: %.2fx the time (target at most %.0fx) %s\n", ratio,
                kTenTimesTarget, ok ? "met" : "MISSED");
    missed += !ok;
  }
  return missed ? 2 : 0;
}
