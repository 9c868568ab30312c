// WinHelp requests are logged; headless nothing is opened, and on a desktop
// a request for a help document that is not there says so on stderr.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "win/controls.h"

namespace {

TEST(Help, RequestsAreLoggedWithFileCommandAndData) {
  PalixHelpLogClear();
  struct Row {
    const char* file;
    UINT command;
    ULONG_PTR data;
    BOOL result;
  } rows[] = {
      {"C:\\Velmire\\Help\\NPPalix.hlp", HELP_FINDER, 0, TRUE},
      {"NPPalix.hlp", HELP_CONTEXT, 0x20200, TRUE},
      {"", HELP_INDEX, 0, FALSE},
  };
  for (const Row& r : rows) EXPECT_EQ(WinHelpA(nullptr, r.file, r.command, r.data), r.result) << r.file;
  ASSERT_EQ(PalixHelpLogCount(), std::size(rows));
  for (UINT i = 0; i < std::size(rows); ++i) {
    PALIXHELPRECORD rec;
    ASSERT_TRUE(PalixHelpLogEntry(i, &rec));
    EXPECT_EQ(std::string(rec.file), rows[i].file);
    EXPECT_EQ(rec.command, rows[i].command);
    EXPECT_EQ(rec.data, rows[i].data);
  }
  PalixHelpLogClear();
  EXPECT_EQ(PalixHelpLogCount(), 0u);
}

// The window system takes itself for a desktop while this lives (the
// display is decided by the environment at each request; nothing here
// opens one).
class AsOnADesktop {
 public:
  AsOnADesktop() {
    Keep("PALIX_DISPLAY", forced_, had_forced_);
    Keep("DISPLAY", display_, had_display_);
    unsetenv("PALIX_DISPLAY");
    setenv("DISPLAY", ":palix-test", 1);
  }
  ~AsOnADesktop() {
    Restore("PALIX_DISPLAY", forced_, had_forced_);
    Restore("DISPLAY", display_, had_display_);
  }

 private:
  static void Keep(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    value = v ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had) setenv(name, value.c_str(), 1);
    else unsetenv(name);
  }
  std::string forced_, display_;
  bool had_forced_ = false, had_display_ = false;
};

TEST(Help, OnADesktopARequestWithoutADocumentPrintsOneLineNamingIt) {
  struct Row {
    const char* file;
    UINT command;
    ULONG_PTR data;
    const char* line;  // what stderr shows, or "" for nothing
    BOOL result;
  } rows[] = {
      {"/nonexistent/palix/NPPalix.hlp", HELP_FINDER, 0,
       "palix: help HELP_FINDER for \"/nonexistent/palix/NPPalix.hlp\": no help document there (none ships with "
       "the viewer)\n",
       FALSE},
      {"\\nonexistent\\NPPalix.hlp", HELP_CONTEXT, 0x200AE,
       "palix: help HELP_CONTEXT 0x200AE for \"\\nonexistent\\NPPalix.hlp\": no help document there (none ships "
       "with the viewer)\n",
       FALSE},
      {"", HELP_CONTEXT, 0x20200, "palix: help HELP_CONTEXT 0x20200 for \"\": no help file named\n", FALSE},
      {"/nonexistent/NPPalix.hlp", HELP_QUIT, 0, "", TRUE},  // closing help needs no document
  };
  PalixHelpLogClear();
  {
    AsOnADesktop desktop;
    for (const Row& r : rows) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(WinHelpA(nullptr, r.file, r.command, r.data), r.result) << r.file;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line) << r.file;
    }
  }
  EXPECT_EQ(PalixHelpLogCount(), std::size(rows));  // logged as well
  // Headless the log is all.
  testing::internal::CaptureStderr();
  WinHelpA(nullptr, "/nonexistent/NPPalix.hlp", HELP_FINDER, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  PalixHelpLogClear();
}

// On a desktop a help document that is there opens in the desktop's viewer
// (xdg-open, found on PATH), which starts as a program of its own: no signal
// blocked or ignored, whatever its caller blocks (palix blocks its ending
// signals in every thread), in the caller's environment, with the path as
// its one argument.
TEST(Help, TheViewerStartsWithNoSignalBlockedOrIgnored) {
  const std::string dir = testing::TempDir() + "/palix_help_viewer_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/bin'").c_str()), 0);
  const std::string document = dir + "/Help file.hlp", seen = dir + "/seen";
  std::ofstream(document) << "help\n";
  {
    std::ofstream viewer(dir + "/bin/xdg-open");
    viewer << "#!/bin/sh\n"
              "grep -E '^Sig(Blk|Ign):' /proc/$$/status > \"$PALIX_TEST_VIEWER_SEEN.tmp\"\n"
              "echo \"argument $1\" >> \"$PALIX_TEST_VIEWER_SEEN.tmp\"\n"
              "mv \"$PALIX_TEST_VIEWER_SEEN.tmp\" \"$PALIX_TEST_VIEWER_SEEN\"\n";
  }
  ASSERT_EQ(chmod((dir + "/bin/xdg-open").c_str(), 0755), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir + "/bin:" + path).c_str(), 1);
  setenv("PALIX_TEST_VIEWER_SEEN", seen.c_str(), 1);
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  struct sigaction ignore {}, quit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGQUIT, &ignore, &quit);
  BOOL opened;
  {
    AsOnADesktop desktop;
    opened = WinHelpA(nullptr, document.c_str(), HELP_FINDER, 0);
  }
  sigaction(SIGQUIT, &quit, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  setenv("PATH", path.c_str(), 1);
  unsetenv("PALIX_TEST_VIEWER_SEEN");
  EXPECT_TRUE(opened);
  // The viewer runs on its own: wait for what it wrote.
  for (int i = 0; i < 600 && access(seen.c_str(), F_OK) != 0; ++i) usleep(50000);
  std::ifstream in(seen);
  std::string blocked, ignored, argument;
  std::getline(in, blocked);
  std::getline(in, ignored);
  std::getline(in, argument);
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
  // Of the signals a program can meet (1 to 31): the C library's own, above
  // them, are its business.
  ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
  EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & 0x7FFFFFFFull, 0u) << ignored;
  EXPECT_EQ(argument, "argument " + document);
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
  PalixHelpLogClear();
}

}  // namespace
