// WinHelp requests are logged; headless nothing is opened, and a request
// that opens nothing (no file named, no document there, on a desktop no
// viewer) says why in a box owned by the asking window: headless its text
// goes to stderr, on a desktop a line on stderr names the request too.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "win/controls.h"
#include "win/msgbox.h"

namespace {

TEST(Help, RequestsAreLoggedWithFileCommandAndData) {
  PalixHelpLogClear();
  struct Row {
    const char* file;
    UINT command;
    ULONG_PTR data;
    BOOL result;
  } rows[] = {
      // No such documents here: each request also says so in a box.
      {"C:\\Velmire\\Help\\NPPalix.hlp", HELP_FINDER, 0, FALSE},
      {"NPPalix.hlp", HELP_CONTEXT, 0x20200, FALSE},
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

// On a desktop no display shows the boxes here: they are answered at once
// while this lives.
class BoxesAnswered {
 public:
  BoxesAnswered() {
    handler_ = PalixGetMessageBoxHandler(&context_);
    PalixSetMessageBoxHandler([](void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }, nullptr);
  }
  ~BoxesAnswered() { PalixSetMessageBoxHandler(handler_, context_); }

 private:
  PALIX_MESSAGEBOX_HANDLER handler_ = nullptr;
  void* context_ = nullptr;
};

TEST(Help, ARequestThatOpensNothingSaysWhyInABoxOwnedByTheWindow) {
  const std::string dir = testing::TempDir() + "/palix_help_nothing_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/bin'").c_str()), 0);
  const std::string document = dir + "/NPPalix.hlp";
  std::ofstream(document) << "help\n";
  const std::string missing = "No help to show: the help document /nonexistent/palix/NPPalix.hlp is not there (none "
                              "ships with palix).";
  const std::string unnamed = "No help to show: no help file is named.";
  const std::string noViewer = "No help to show: there is no viewer (xdg-open) to open the help document " +
                               document + ".";
  struct Row {
    bool desktop;
    std::string file;
    UINT command;
    ULONG_PTR data;
    std::string box;   // what the box says, or "" for no box
    std::string line;  // the line on a desktop's stderr, or ""
    BOOL result;
  } rows[] = {
      // Headless: the box's text is what stderr shows.
      {false, "/nonexistent/palix/NPPalix.hlp", HELP_FINDER, 0, missing, "", FALSE},
      {false, "\\nonexistent\\palix\\NPPalix.hlp", HELP_CONTEXT, 0x200AE, missing, "", FALSE},
      {false, "", HELP_CONTEXT, 0x20200, unnamed, "", FALSE},
      {false, document, HELP_FINDER, 0, "", "", TRUE},  // there: logged, opened by nobody
      {false, "/nonexistent/NPPalix.hlp", HELP_QUIT, 0, "", "", TRUE},  // closing help needs no document
      // On a desktop the line names the request.
      {true, "/nonexistent/palix/NPPalix.hlp", HELP_FINDER, 0, missing,
       "palix: help HELP_FINDER for \"/nonexistent/palix/NPPalix.hlp\": no help document there (none ships with the "
       "viewer)\n",
       FALSE},
      {true, "\\nonexistent\\palix\\NPPalix.hlp", HELP_CONTEXT, 0x200AE, missing,
       "palix: help HELP_CONTEXT 0x200AE for \"\\nonexistent\\palix\\NPPalix.hlp\": no help document there (none "
       "ships with the viewer)\n",
       FALSE},
      {true, "", HELP_CONTEXT, 0x20200, unnamed, "palix: help HELP_CONTEXT 0x20200 for \"\": no help file named\n",
       FALSE},
      // PATH holds no viewer.
      {true, document, HELP_FINDER, 0, noViewer,
       "palix: help HELP_FINDER for \"" + document + "\": no viewer (xdg-open) to open it\n", FALSE},
      {true, "/nonexistent/NPPalix.hlp", HELP_QUIT, 0, "", "", TRUE},
  };
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "HelpAsker";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "HelpAsker", "asks for help", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir + "/bin").c_str(), 1);
  for (const Row& r : rows) {
    PalixHelpLogClear();
    PalixClearMessageLog();
    testing::internal::CaptureStderr();
    BOOL result;
    if (r.desktop) {
      AsOnADesktop desktop;
      BoxesAnswered answered;
      result = WinHelpA(window, r.file.c_str(), r.command, r.data);
    } else {
      result = WinHelpA(window, r.file.c_str(), r.command, r.data);
    }
    std::string err = testing::internal::GetCapturedStderr();
    const std::string what = (r.desktop ? "desktop: " : "headless: ") + r.file;
    EXPECT_EQ(result, r.result) << what;
    EXPECT_EQ(PalixHelpLogCount(), 1u) << what;  // logged as well
    std::vector<PalixMessageRecord> boxes = PalixGetMessageLog();
    EXPECT_EQ(boxes.size(), r.box.empty() ? 0u : 1u) << what;
    if (!r.box.empty() && boxes.size() == 1) {
      EXPECT_EQ(boxes[0].text, r.box) << what;
      EXPECT_EQ(boxes[0].caption, "palix") << what;
      EXPECT_EQ(boxes[0].owner, window) << what;
      EXPECT_EQ(boxes[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK)) << what;
    }
    EXPECT_EQ(err, r.desktop ? r.line : (r.box.empty() ? "" : "palix: " + r.box + "\n")) << what;
  }
  setenv("PATH", path.c_str(), 1);
  DestroyWindow(window);
  PalixHelpLogClear();
  PalixClearMessageLog();
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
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
