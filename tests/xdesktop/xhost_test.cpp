// palix itself on an X desktop with a window manager (openbox): a world
// given that is no VRML world is said to be one palix cannot show, in a box
// over its window; and the program palix starts for the help document runs
// as a program of its own, with no signal blocked or ignored (palix blocks
// its ending signals in every thread) and in the environment palix was
// given (not the one it restarted itself in).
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
  constexpr int kPageHeight = 300;
  StartPalix(PALIX_EXAMPLES "/welcome.wrl", "640x300");
  setenv("PATH", path.c_str(), 1);
  unsetenv("PALIX_TEST_VIEWER_SEEN");
  Window main = WaitForType("NORMAL");
  ASSERT_NE(main, 0u) << FileText(log);
  int w = 0, h = 0;
  WorldShown(main, w, h);
  RECT r = RootRect(dpy, main);
  // The panel's "?" (help index), in the panel along the bottom of the page.
  Click(r.left + 460, r.top + kPageHeight - 36 + 12);
  ASSERT_TRUE(WaitForFile(seen)) << "the help viewer did not start\n" << FileText(log);
  std::ifstream in(seen);
  std::string blocked, ignored, tunables, mark, argument;
  std::getline(in, blocked);
  std::getline(in, ignored);
  std::getline(in, tunables);
  std::getline(in, mark);
  std::getline(in, argument);
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000") << "the viewer inherited palix's blocked signals";
  ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
  // Of the signals a program meets (1 to 31); above them are the C library's own.
  EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & 0x7FFFFFFFull, 0u) << ignored;
  EXPECT_EQ(tunables, "tunables (none)") << "the viewer got palix's huge-page tunable";
  EXPECT_EQ(mark, "mark (none)");
  EXPECT_EQ(argument, "argument " + document);
}

}  // namespace
