// palix itself on an X desktop with a window manager (openbox): a world
// given that is no VRML world is said to be one palix cannot show, in a box
// over its window, and so is a Help that opens nothing; the program palix
// starts for the help document runs as a program of its own, with no signal
// blocked or ignored (palix blocks its ending signals in every thread) and
// in the environment palix was given (not the one it restarted itself in,
// and with the TMPDIR palix was given); and what a palix killed while it
// shows an unpacked world leaves in the temporary folder, the next palix
// removes, never what a running one keeps there.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "XDesktop.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

struct XHost : XDesktop {
  std::string dir, log;

  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!StartWindowManager()) GTEST_SKIP() << "openbox is not installed or did not start";
    dir = settings + "/host";
    std::filesystem::create_directories(dir);
    log = dir + "/palix_stderr.txt";
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
  }

  // palix on `world`, its standard output and error in the log.
  void StartPalix(const std::string& world, const char* size) {
    viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", size, world}, log);
  }

  static std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Waits until `path` exists (it is written by another program).
  static bool WaitForFile(const std::string& path) {
    return WaitUntil([&] { return access(path.c_str(), F_OK) == 0; });
  }

  bool WaitForLog(const std::string& text) {
    return WaitUntil([&] { return FileText(log).find(text) != std::string::npos; });
  }

  void Click(int x, int y) {
    MoveTo(x, y);
    Button(1, true);
    Button(1, false);
  }

  // The panel's "?" (help index), in the panel along the bottom of a page
  // kPageHeight high.
  static constexpr int kPageHeight = 300;
  void ClickHelpIndex(Window main) {
    RECT r = RootRect(dpy, main);
    Click(r.left + 460, r.top + kPageHeight - 36 + 12);
  }

  // Runs `start` with the environment variable `name` set to `value` (the
  // programs it starts keep it), then puts the variable back as it was.
  template <typename Start>
  static void WithEnv(const char* name, const std::string& value, Start start) {
    const char* was = std::getenv(name);
    const bool had = was != nullptr;
    const std::string before = had ? was : "";
    setenv(name, value.c_str(), 1);
    start();
    if (had)
      setenv(name, before.c_str(), 1);
    else
      unsetenv(name);
  }

  // Everything under `folder`, as paths relative to it, in order.
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      out.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
};

TEST_F(XHost, AWorldThatIsNoVrmlWorldIsSaidSoInABoxOverTheWindow) {
  const std::string page = Write("page.html", "<html><body>no world</body></html>\n");
  StartPalix(page, "320x240");
  Window main = WaitForType("NORMAL");
  ASSERT_NE(main, 0u) << FileText(log);
  Window box = WaitForClient([&](Window w) { return WindowType(dpy, w) == "DIALOG"; });
  ASSERT_NE(box, 0u) << "no box said the world cannot be shown\n" << FileText(log);
  EXPECT_EQ(TextProperty(dpy, box, "WM_NAME"), "palix");
  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(dpy, box, &owner));
  EXPECT_EQ(owner, main) << "the box belongs to palix's window";
  EXPECT_TRUE(WaitForLog("palix: cannot show " + page)) << FileText(log);
  Save(DefaultRootWindow(dpy), "openbox_cannot_show");
  Key(XK_Return);
  EXPECT_TRUE(WaitUntilGone("DIALOG")) << "the box did not close on Return";
}

TEST_F(XHost, TheHelpViewerStartsWithNoSignalBlockedInTheEnvironmentPalixWasGiven) {
  // The installation's help folder holds a help document; the desktop's
  // viewer is one of the test's own, which says how it was started.
  const std::string document = Write("help/NPPalix.hlp", "help\n");
  const std::string seen = dir + "/viewer_seen";
  const std::string viewer = Write("bin/xdg-open",
                                   "#!/bin/sh\n"
                                   "out=\"$PALIX_TEST_VIEWER_SEEN\"\n"
                                   "grep -E '^Sig(Blk|Ign):' /proc/$$/status > \"$out.tmp\"\n"
                                   "echo \"tunables ${GLIBC_TUNABLES-(none)}\" >> \"$out.tmp\"\n"
                                   "echo \"mark ${PALIX_HEAP_RESTART-(none)}\" >> \"$out.tmp\"\n"
                                   "echo \"tmpdir ${TMPDIR-(none)}\" >> \"$out.tmp\"\n"
                                   "echo \"argument $1\" >> \"$out.tmp\"\n"
                                   "mv \"$out.tmp\" \"$out\"\n");
  ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Velmire\\VR Palix Plug-In\\1.2\\path", &key), ERROR_SUCCESS);
  const std::string folder = dir + "/help";
  RegSetValueExA(key, "HelpFiles", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), DWORD(folder.size() + 1));
  RegCloseKey(key);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir + "/bin:" + path).c_str(), 1);
  setenv("PALIX_TEST_VIEWER_SEEN", seen.c_str(), 1);
  unsetenv("GLIBC_TUNABLES");  // palix restarts itself with its own
  // palix keeps what the module puts in the temporary folder in a folder
  // of its own: the viewer is given the user's.
  const std::string temp = dir + "/temp";
  std::filesystem::create_directories(temp);
  WithEnv("TMPDIR", temp, [&] { StartPalix(PALIX_EXAMPLES "/welcome.wrl", "640x300"); });
  setenv("PATH", path.c_str(), 1);
  unsetenv("PALIX_TEST_VIEWER_SEEN");
  Window main = WaitForType("NORMAL");
  ASSERT_NE(main, 0u) << FileText(log);
  int w = 0, h = 0;
  WorldShown(main, w, h);
  ClickHelpIndex(main);
  ASSERT_TRUE(WaitForFile(seen)) << "the help viewer did not start\n" << FileText(log);
  std::ifstream in(seen);
  std::string blocked, ignored, tunables, mark, temporary, argument;
  std::getline(in, blocked);
  std::getline(in, ignored);
  std::getline(in, tunables);
  std::getline(in, mark);
  std::getline(in, temporary);
  std::getline(in, argument);
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000") << "the viewer inherited palix's blocked signals";
  ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
  // Of the signals a program meets (1 to 31); above them are the C library's own.
  EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & 0x7FFFFFFFull, 0u) << ignored;
  EXPECT_EQ(tunables, "tunables (none)") << "the viewer got palix's huge-page tunable";
  EXPECT_EQ(mark, "mark (none)");
  EXPECT_EQ(temporary, "tmpdir " + temp) << "the viewer got palix's own temporary folder";
  EXPECT_EQ(argument, "argument " + document);
  // A world that needs nothing unpacked makes no folder there.
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << "palix made a temporary folder it put nothing in";
}

// An anchor to a world that does not exist: the status line says there is
// no such file, not that palix cannot show it, and the page stays.
TEST_F(XHost, AnAnchorToAWorldThatDoesNotExistSaysSoInTheStatusLine) {
  const std::string world = Write("anchor.wrl",
                                  "#VRML V1.0 ascii\n"
                                  "Separator { PerspectiveCamera { position 0 0 6 }\n"
                                  "  WWWAnchor { name \"nothere.wrl\" description \"To a world that is not there\"\n"
                                  "    Material { diffuseColor 0.9 0.5 0.2 } Sphere { radius 2.5 } } }\n");
  StartPalix(world, "320x240");
  Window main = WaitForType("NORMAL");
  ASSERT_NE(main, 0u) << FileText(log);
  int w = 0, h = 0;
  WorldShown(main, w, h);
  RECT r = RootRect(dpy, main);
  // The anchor fills the middle of the view. The world may still be
  // loading when its window first looks settled: a click then meets no
  // anchor, and a person would click again (seconds apart, never a double
  // click).
  auto last = std::chrono::steady_clock::now() - 1h;
  bool said = WaitUntil([&] {
    if (FileText(log).find("palix: no such file: ") != std::string::npos) return true;
    if (std::chrono::steady_clock::now() - last > 2s) {
      Click((r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3);
      last = std::chrono::steady_clock::now();
    }
    return false;
  });
  const std::string text = FileText(log);
  ASSERT_TRUE(said) << "the anchor was never followed\n" << text;
  EXPECT_NE(text.find("palix: no such file: file://"), std::string::npos) << text;
  EXPECT_NE(text.find("/nothere.wrl\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("cannot show"), std::string::npos) << text;
  Settled(main, w, h);
  Save(DefaultRootWindow(dpy), "openbox_anchor_to_missing_world");
  // The page stays: palix still runs and closes as usual.
  CloseAsTheWindowManagerDoes(dpy, main);
  int status = WaitForExit(viewer);
  ASSERT_NE(status, -1) << "palix still runs";
  viewer = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Help that opens nothing says why in a box over palix's window, as other
// failures are said: without a help document (none ships, and the help
// folder palix registers, the module's, holds none), and with one but no
// viewer to open it.
TEST_F(XHost, AHelpThatOpensNothingIsSaidInABoxOverTheWindow) {
  Write("help/NPPalix.hlp", "help\n");
  std::filesystem::create_directories(dir + "/nobin");
  struct Row {
    const char* what;
    bool document;
    const char* why;  // in the line on palix's standard error
    const char* picture;
  } rows[] = {
      {"no help document", false, "no help document there", "openbox_help_without_document"},
      {"no viewer", true, "no viewer (xdg-open) to open it", "openbox_help_without_viewer"},
  };
  for (const Row& r : rows) {
    if (r.document) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Velmire\\VR Palix Plug-In\\1.2\\path", &key),
                ERROR_SUCCESS);
      const std::string folder = dir + "/help";
      RegSetValueExA(key, "HelpFiles", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     DWORD(folder.size() + 1));
      RegCloseKey(key);
    }
    WithEnv("PATH", dir + "/nobin", [&] { StartPalix(PALIX_EXAMPLES "/welcome.wrl", "640x300"); });
    Window main = WaitForType("NORMAL");
    ASSERT_NE(main, 0u) << r.what << "\n" << FileText(log);
    int w = 0, h = 0;
    WorldShown(main, w, h);
    ClickHelpIndex(main);
    Window box = WaitForClient(
        [&](Window x) { return WindowType(dpy, x) == "DIALOG" && TextProperty(dpy, x, "WM_NAME") == "palix"; });
    ASSERT_NE(box, 0u) << r.what << ": no box said why Help opened nothing\n" << FileText(log);
    EXPECT_EQ(TransientFor(dpy, box), main) << r.what << ": the box belongs to palix's window";
    EXPECT_TRUE(WaitForLog(r.why)) << r.what << "\n" << FileText(log);
    int bw = 0, bh = 0;
    Settled(box, bw, bh, 1);
    Save(DefaultRootWindow(dpy), r.picture);
    Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone("DIALOG")) << r.what << ": the box did not close on Return";
    Stop(viewer);
    viewer = 0;
  }
}

// palix keeps the unpacked copy of a world in a folder of its own in the
// temporary folder. Killed, it cannot remove it: the next palix to start
// does, but never the folder of a palix that still runs.
TEST_F(XHost, WhatAKilledPalixLeftTheNextRemovesButNeverWhatARunningOneKeeps) {
  if (std::system("command -v gzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "gzip is not installed";
  const std::string temp = dir + "/temp";
  std::filesystem::create_directories(temp);
  // A gzip world with a fault: its unpacked copy is read while the
  // read-error box waits for the user.
  const std::string world = Write("broken.wrl", "#VRML V1.0 ascii\nSeparator { Cube { colour 1 } }\n");
  ASSERT_EQ(std::system(("gzip -n -f '" + world + "'").c_str()), 0);
  WithEnv("TMPDIR", temp, [&] { StartPalix(world + ".gz", "320x240"); });
  ASSERT_NE(WaitForType("NORMAL"), 0u) << FileText(log);
  Window box = WaitForClient(
      [&](Window w) { return WindowType(dpy, w) == "DIALOG" && TextProperty(dpy, w, "WM_NAME") == "Error"; });
  ASSERT_NE(box, 0u) << "no read-error box\n" << FileText(log);
  // One folder of palix's own, holding its marker and the unpacked world.
  const std::vector<std::string> kept = Entries(temp);
  ASSERT_EQ(kept.size(), 3u) << Join(kept);
  const std::string folder = kept[0];
  EXPECT_EQ(folder.rfind("palix-", 0), 0u) << folder;
  EXPECT_EQ(folder.size(), 12u) << folder;
  EXPECT_EQ(std::count(kept.begin(), kept.end(), folder + "/palix-owner"), 1) << Join(kept);
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                          [&](const std::string& e) {
                            return e.rfind(folder + "/", 0) == 0 && std::filesystem::path(e).extension() == ".wrl";
                          }),
            1)
      << Join(kept);

  // Another palix, headless, on a plain world: it starts and ends.
  const std::string output = dir + "/headless.txt";
  auto runAnother = [&] {
    pid_t other = 0;
    WithEnv("TMPDIR", temp, [&] {
      other = Spawn({PALIX_PROGRAM, "--headless", "--module", PALIX_MODULE, "--size", "64x64",
                     PALIX_EXAMPLES "/welcome.wrl"},
                    output);
    });
    int status = WaitForExit(other);
    if (status == -1) Stop(other);
    return status;
  };
  int status = runAnother();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << FileText(output);
  EXPECT_EQ(Entries(temp), kept) << "the folder of a palix that runs was touched";

  kill(viewer, SIGKILL);
  status = WaitForExit(viewer);
  ASSERT_NE(status, -1) << "palix still runs after SIGKILL";
  viewer = 0;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(Entries(temp), kept) << "what the killed palix kept went before another palix started";

  status = runAnother();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << FileText(output);
  EXPECT_TRUE(Entries(temp).empty()) << "left in the temporary folder:\n" << Join(Entries(temp));
}

}  // namespace
