// palix as a child process of the test: started with environment variables
// of the test's choosing, its standard output and error read through a pipe,
// its processor time read while it runs (/proc) and when it ends (wait4),
// and a deadline on its end that a machine loaded to five times its cores
// keeps; how long palix takes is judged by its processor time, not this.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A deadline for what a loaded machine takes long over: a world unpacked,
// read, a palix ending.
constexpr auto kPalixDeadline = std::chrono::minutes(5);

struct PalixChild {
  pid_t pid = -1;
  int out = -1;  // standard output and error
};

// Runs palix with `args` (after the program's name) and the environment
// variables `env` set.
inline PalixChild StartPalixChild(const std::vector<std::string>& args,
                                  const std::vector<std::pair<std::string, std::string>>& env) {
  // Not inherited by the children other threads start meanwhile.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> all{PALIX_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(PALIX_PROGRAM, argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// The processor time a process has used so far, all its threads together
// (utime and stime of /proc/<pid>/stat).
inline double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // From the third field on (state): utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// How a palix ended: whether by itself within the deadline, its exit code
// (-1 if a signal ended it), the processor time it used in all, and what
// it printed.
struct PalixEnded {
  bool ended = false;
  int status = -1;
  double cpu = 0;
  std::string output;
};

// Waits for the child to end, reading what it prints meanwhile (so that it
// never waits on a full pipe); past the deadline it is killed. `output`
// holds what was read of it before.
inline PalixEnded WaitForPalix(PalixChild& p, std::string output = "") {
  PalixEnded e;
  const auto deadline = std::chrono::steady_clock::now() + kPalixDeadline;
  rusage usage{};
  int status = 0;
  fcntl(p.out, F_SETFL, O_NONBLOCK);
  char buf[4096];
  for (;;) {
    for (ssize_t n; (n = read(p.out, buf, sizeof buf)) > 0;) output.append(buf, size_t(n));
    const pid_t got = wait4(p.pid, &status, WNOHANG, &usage);
    if (got == p.pid) {
      e.ended = true;
      break;
    }
    if (got < 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(p.pid, SIGKILL);
      wait4(p.pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (ssize_t n; (n = read(p.out, buf, sizeof buf)) > 0;) output.append(buf, size_t(n));
  close(p.out);
  p.out = -1;
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  e.output = std::move(output);
  return e;
}

// Reads what the child prints until `text` has come (false if it ends or
// the deadline passes first); what was read is added to `seen`.
inline bool WaitForPalixToSay(const PalixChild& p, const std::string& text, std::string& seen) {
  const auto deadline = std::chrono::steady_clock::now() + kPalixDeadline;
  while (seen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{p.out, POLLIN, 0};
    if (poll(&fd, 1, int(std::min<long long>(left.count(), 1000))) <= 0) continue;
    char buf[512];
    const ssize_t n = read(p.out, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, size_t(n));
  }
  return true;
}

// Waits (polling) until `ready` holds, up to the deadline.
template <class Condition>
bool WaitForCondition(Condition ready) {
  const auto deadline = std::chrono::steady_clock::now() + kPalixDeadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// `dir` made anew, empty.
inline std::string Fresh(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// What a folder holds (its own entries, not what its folders hold).
inline size_t Entries(const std::string& dir) {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

// The page ShowInPalix shows a world on, its width and height (--size).
constexpr unsigned kShowPage = 96;

// palix headless over each of `worlds` at once, its boxes echoed:
// the snapshot of world NAME goes to `out`/NAME.png, its temporary folder is
// `out`/tmp_NAME (made anew) and the settings are in `out`/settings. How each
// ended, in order; palix's own limit on the page's settling is the
// deadline's to keep.
inline std::vector<PalixEnded> ShowInPalix(const std::string& out, const std::vector<std::string>& worlds) {
  std::vector<PalixChild> running;
  for (const std::string& world : worlds) {
    const std::string name = std::filesystem::path(world).filename().string();
    const std::string size = std::to_string(kShowPage) + "x" + std::to_string(kShowPage);
    running.push_back(StartPalixChild({"--headless", "--timeout", "9999999", "--size", size, "--module", PALIX_MODULE,
                                       "--snapshot", out + "/" + name + ".png", world},
                                      {{"TMPDIR", Fresh(out + "/tmp_" + name)},
                                       {"XDG_CONFIG_HOME", out + "/settings"},
                                       {"PALIX_ECHO_MESSAGES", "1"}}));
  }
  // Read at once, so that none waits on a full pipe.
  std::vector<std::future<PalixEnded>> ends;
  for (PalixChild& p : running) ends.push_back(std::async(std::launch::async, [&p] { return WaitForPalix(p); }));
  std::vector<PalixEnded> ended;
  for (auto& e : ends) ended.push_back(e.get());
  return ended;
}
