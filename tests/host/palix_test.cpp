// The palix program itself: options, exit codes, a headless snapshot.
#include "png_read.h"
#include "run_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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
  std::ofstream(dir + "/page.html") << "<html><body>not a world</body></html>\n";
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
      // A display no X server answers on: said at once, instead of windows no one sees.
      {"env -u PALIX_DISPLAY DISPLAY=:9791 " PALIX_PROGRAM + module + "'" + world + "'", 1,
       "palix: cannot open the display :9791 (no X server answers there); --headless runs without one"},
      {"env -u PALIX_DISPLAY DISPLAY=:9791 " PALIX_PROGRAM + module + "--snapshot " + png + " '" + world + "'", 1,
       "palix: cannot open the display :9791"},
      {PALIX_PROGRAM " --headless" + module + "'" + dir + "/folder.wrl'", 1, "is a folder, not a world file"},
      {PALIX_PROGRAM " --headless" + module + "'" + dir + "/none.wrl'", 1, "none.wrl not found"},
      {PALIX_PROGRAM " --headless" + module + "http://example.invalid/w.wrl", 1, "is not a local file"},
      {PALIX_PROGRAM " --headless" + module + "file:///nonexistent/w.wrl", 1, "not found"},
      // No VRML world: said as for an anchor to it, and nothing shown.
      {PALIX_PROGRAM " --headless" + module + "'" + dir + "/page.html'", 1, "palix: cannot show " },
      {PALIX_PROGRAM " --headless" + module + "--snapshot " + png + " '" + dir + "/page.html'", 1,
       "/page.html\n"},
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

// What the test module logged of the process palix ran it in (see
// LogProcess in module/TestModule.cpp): the text after "NAME " on the line
// that starts so.
struct ProcessLog {
  std::map<std::string, std::string> lines;
  std::string Of(const std::string& name) const {
    auto it = lines.find(name);
    return it == lines.end() ? "(not logged)" : it->second;
  }
};

ProcessLog ReadProcessLog(const std::string& path) {
  ProcessLog log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    for (const char* name : {"started", "secure", "tunables", "mark", "heap huge"}) {
      std::string prefix = std::string(name) + " ";
      if (line.rfind(prefix, 0) == 0) log.lines[name] = line.substr(prefix.size());
    }
  }
  return log;
}

// The machine's transparent huge page mode: "always", "madvise" or "never".
std::string HugePageMode() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  size_t open = text.find('['), close = text.find(']');
  return open == std::string::npos || close == std::string::npos ? "never" : text.substr(open + 1, close - open - 1);
}

// palix starts itself over, once, with the allocator's heaps in huge pages
// (the allocator must be told so before the program starts): the heap then
// has huge pages; the user's own tunables are kept and a setting of theirs
// for huge pages wins (no restart); the arguments arrive whole (a world whose
// path has a space in it is shown); and the programs palix starts get the
// environment palix was given, without the restart's marks.
TEST(PalixProgramTest, StartsOverOnceWithHugePageHeaps) {
  std::string base = std::string(testing::TempDir()) + "/palix heap " + std::to_string(getpid());
  std::ofstream(base + ".wrl") << "color 3366CC\nstatus done\n";
  const std::string mode = HugePageMode();
  struct Row {
    const char* given;  // GLIBC_TUNABLES, or null for none
    bool restarted;
    bool hugePages;  // the heap has huge pages (where the machine gives them only when asked)
  } rows[] = {
      {nullptr, true, true},
      {"glibc.malloc.arena_max=4", true, true},
      {"glibc.malloc.hugetlb=0", false, false},
  };
  for (const Row& r : rows) {
    const std::string what = r.given ? r.given : "no GLIBC_TUNABLES";
    std::string log = base + ".log";
    std::remove(log.c_str());
    std::string env = std::string("PALIX_TEST_MODULE_LOG_PROCESS=1 PALIX_TEST_MODULE_LOG='") + log + "' " +
                      (r.given ? std::string("GLIBC_TUNABLES=") + r.given : std::string("env -u GLIBC_TUNABLES"));
    // A deadline, not a wait: a palix that restarts for ever never ends.
    CommandRun run = RunCommand(env + " timeout 120 " PALIX_PROGRAM " --headless --size 16x16 --module "
                                PALIX_TEST_MODULE " --snapshot '" + base + ".png' '" + base + ".wrl'");
    EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
    unsigned w = 0, h = 0;
    EXPECT_EQ(ReadPngRgb(base + ".png", w, h).size(), 16u * 16u * 3u) << what;
    ProcessLog process = ReadProcessLog(log);
    EXPECT_EQ(process.Of("started") == "/proc/self/exe", r.restarted) << what << ": " << process.Of("started");
    EXPECT_EQ(process.Of("tunables"), r.given ? r.given : "(none)") << what;
    EXPECT_EQ(process.Of("mark"), "(none)") << what;
    const long huge = std::atol(process.Of("heap huge").c_str());
    if (mode == "madvise" || (mode == "always" && r.hugePages)) {
      EXPECT_EQ(huge > 0, r.hugePages) << what << ": " << huge << " kB in huge pages (mode " << mode << ")";
    }
    std::remove((base + ".png").c_str());
    std::remove(log.c_str());
  }
  std::remove((base + ".wrl").c_str());
  if (mode == "never")
    GTEST_SKIP() << "transparent huge pages are switched off on this machine (never): whether the heap uses them "
                    "is not checked";
}

// How many programs a command line ran in its process: 1 when it never
// started itself over. The command runs traced, each exec reported, in this
// process's environment without GLIBC_TUNABLES and with `env` ("NAME=value"
// each) in place of what it names.
int ExecsOf(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto replaced = [&](const char* entry) {
      if (std::strncmp(entry, "GLIBC_TUNABLES=", 15) == 0) return true;
      for (const std::string& e : env)
        if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (!replaced(*e)) envp.push_back(*e);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0, execs = 0;
  waitpid(pid, &status, 0);  // stopped before its exec
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8)))
      ++execs;
    else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP)
      signal = WSTOPSIG(status);
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
  }
  return execs;
}

// palix's program restarts before it loads palix, whatever it is asked
// (help, a command line it does not understand, a world), and once only; a
// run through the dynamic loader ("ld.so palix ..."), where a restart would
// run the loader, starts once; and so does one in secure mode (here a
// set-group-id copy of palix and its library), where the loader drops the
// tunable a restart sets and palix restarted over and over.
TEST(PalixProgramTest, StartsOnceThroughTheLoaderAndInSecureMode) {
  // Traced, a process cannot have its leaks checked.
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  const std::vector<std::string> untunedTraced = {"ASAN_OPTIONS=" + asan + ":detect_leaks=0"};
  EXPECT_EQ(ExecsOf({PALIX_PROGRAM, "--help"}, untunedTraced), 2);
  EXPECT_EQ(ExecsOf({PALIX_PROGRAM, "--size", "9x"}, untunedTraced), 2);

  std::string dir = std::string(testing::TempDir()) + "/palix_once_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  std::ofstream(dir + "/w.wrl") << "color 3366CC\nstatus done\n";
  const std::string log = dir + "/module.log";
  const std::string run = " --headless --size 16x16 --module " PALIX_TEST_MODULE " --snapshot '" + dir + "/w.png' '" +
                          dir + "/w.wrl'";
  const std::string env = "env -u GLIBC_TUNABLES PALIX_TEST_MODULE_LOG_PROCESS=1 PALIX_TEST_MODULE_LOG='" + log + "' ";
  // A restart is told by the file the process was started from: palix
  // starts itself over from /proc/self/exe.
  EXPECT_EQ(ExecsOf({PALIX_PROGRAM, "--headless", "--module", PALIX_TEST_MODULE, "--snapshot", dir + "/w.png",
                     dir + "/w.wrl"},
                    untunedTraced),
            2)
      << "an ordinary start restarts once";

  const char* loader = "/lib64/ld-linux-x86-64.so.2";
  if (access(loader, X_OK) == 0) {
    CommandRun through = RunCommand(env + loader + " " PALIX_PROGRAM + run);
    EXPECT_EQ(through.status, 0) << through.output;
    EXPECT_EQ(ReadProcessLog(log).Of("started"), PALIX_PROGRAM) << through.output;
    std::remove(log.c_str());
  }

  // Secure mode: a copy of palix that runs with the group "nogroup", with
  // palix's library beside it (where the loader looks for it by the
  // program's path, not through its run path).
  const std::string copy = dir + "/palix";
  const std::string program = PALIX_PROGRAM;
  const std::string library = program.substr(0, program.rfind('/') + 1) + "libpalix.so";
  bool secure = getuid() == 0 &&
                std::system(("cp " PALIX_PROGRAM " '" + library + "' '" + dir + "' && chgrp nogroup '" + copy +
                             "' && chmod g+s '" + copy + "'")
                                .c_str()) == 0;
  if (secure) {
    CommandRun once = RunCommand(env + "timeout 120 '" + copy + "'" + run);
    ProcessLog process = ReadProcessLog(log);
    secure = process.Of("secure") == "1";
    if (secure) {
      EXPECT_EQ(once.status, 0) << once.output;
      EXPECT_EQ(process.Of("started"), copy) << once.output;
    }
  }
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
  if (!secure) GTEST_SKIP() << "no set-group-id copy of palix could run here (it takes root): secure mode not checked";
}

}  // namespace
