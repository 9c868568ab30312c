// The browser stand-in driving the test module (tests/host/module): every
// call of the plug-in interface, on the headless display and the manual
// clock. The module logs each call it receives to a file; the worlds it is
// given are command lists (see TestModule.cpp).
#include "PalixBrowser.h"
#include "PalixUrl.h"
#include "png_read.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestTempDir("palix_browser");
    ASSERT_FALSE(dir_.empty());
    log_ = dir_ + "/module.log";
    setenv("PALIX_TEST_MODULE_LOG", log_.c_str(), 1);
    PalixUseManualClock();
    options_.module = PALIX_TEST_MODULE;
    options_.width = 200;
    options_.height = 100;
  }
  void TearDown() override {
    browser_.reset();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  void StartWith(const std::string& world) {
    options_.world = Write("world.wrl", world);
    browser_ = std::make_unique<PalixBrowser>(options_);
    std::string error;
    ASSERT_TRUE(browser_->Start(error)) << error;
  }

  std::vector<std::string> ModuleLog() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string Url(const std::string& name) { return FileUrlForPath(dir_ + "/" + name); }

  DWORD PixelAt(HWND hwnd, int x, int y) {
    DWORD p = 0;
    EXPECT_TRUE(PalixReadWindowPixels(hwnd, x, y, 1, 1, &p));
    return p;
  }

  std::string dir_, log_;
  PalixOptions options_;
  std::unique_ptr<PalixBrowser> browser_;
};

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(BrowserTest, DrivesAFullPageInstanceFromLoadToUnload) {
  StartWith("");
  const std::string world = browser_->WorldUrl();
  EXPECT_EQ(world, Url("world.wrl"));
  // The world arrives through the message loop, not inside Start.
  std::vector<std::string> started = {"load", "NP_GetEntryPoints", "NP_Initialize", "new type=x-world/x-vrml mode=2",
                                      "setwindow window 200x100"};
  EXPECT_EQ(ModuleLog(), started);
  EXPECT_EQ(GetParent(browser_->PluginWindow()), browser_->PageWindow());

  browser_->RunUntilIdle();
  browser_->Shutdown();
  std::vector<std::string> expected = started;
  for (const char* line : {"newstream WORLD x-world/x-vrml", "asfile WORLD", "destroystream WORLD 0", "destroy",
                           "NP_Shutdown", "unload"}) {
    std::string l = line;
    size_t at = l.find("WORLD");
    if (at != std::string::npos) l.replace(at, 5, world);
    expected.push_back(l);
  }
  EXPECT_EQ(ModuleLog(), expected) << Join(ModuleLog());
}

TEST_F(BrowserTest, EmbedsWithWidthAndHeightAttributes) {
  options_.embed = true;
  options_.embedWidth = 64;
  options_.embedHeight = 48;
  StartWith("");
  std::vector<std::string> log = ModuleLog();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[3], "new type=x-world/x-vrml mode=1 src=" + Url("world.wrl") + " width=64 height=48");
  EXPECT_EQ(log[4], "setwindow window 64x48");
  RECT r;
  GetWindowRect(browser_->PluginWindow(), &r);
  EXPECT_EQ(r.right - r.left, 64);
  EXPECT_EQ(r.bottom - r.top, 48);
}

TEST_F(BrowserTest, StreamsRequestedFilesBackAsynchronously) {
  Write("tex.gif", "GIF89a");
  StartWith("geturl tex.gif\ngeturl " + Url("tex.gif") + "\ngeturl missing.jpg\ngeturl http://h/x.gif\n");
  browser_->RunUntilIdle();
  const std::string world = browser_->WorldUrl();
  std::vector<std::string> log = ModuleLog();
  std::vector<std::string> streams(log.begin() + 5, log.end());
  std::vector<std::string> expected = {
      "newstream " + world + " x-world/x-vrml",
      "asfile " + world,
      "destroystream " + world + " 0",
      // Relative and absolute requests: the file comes back under the URL asked for.
      "newstream tex.gif image/gif",
      "asfile tex.gif",
      "destroystream tex.gif 0",
      "newstream " + Url("tex.gif") + " image/gif",
      "asfile " + Url("tex.gif"),
      "destroystream " + Url("tex.gif") + " 0",
      // Missing files and URLs without a local file end with a network error.
      "newstream missing.jpg image/jpeg",
      "destroystream missing.jpg 1",
      "newstream http://h/x.gif image/gif",
      "destroystream http://h/x.gif 1",
  };
  EXPECT_EQ(streams, expected) << Join(log);
}

// Files too large for a stream: its end is a uint32 and its writes' offsets
// an int32, so files of 2 GiB and more cannot be written to a plug-in that
// takes the data (as this one does). They are refused with a message and end
// as missing ones, without a write; sparse files, so they take no room.
TEST_F(BrowserTest, RefusesFilesTooLargeForAStream) {
  struct Row {
    const char* name;
    uint64_t size;
  } rows[] = {{"two.gif", (uint64_t(1) << 31)}, {"four.wrl", (uint64_t(1) << 32) + 1}};
  std::string commands;
  for (const Row& r : rows) {
    ASSERT_EQ(truncate(Write(r.name, "").c_str(), off_t(r.size)), 0);
    commands += std::string("geturl ") + r.name + "\n";
  }
  Write("small.gif", "GIF89a");
  testing::internal::CaptureStderr();
  StartWith(commands + "geturl small.gif\n");
  browser_->RunUntilIdle();
  std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> log = ModuleLog();
  std::vector<std::string> streams(log.begin() + 8, log.end());
  std::vector<std::string> expected = {"newstream two.gif image/gif", "destroystream two.gif 1",
                                       "newstream four.wrl x-world/x-vrml", "destroystream four.wrl 1",
                                       "newstream small.gif image/gif", "asfile small.gif",
                                       "destroystream small.gif 0"};
  EXPECT_EQ(streams, expected) << Join(log);
  for (const Row& r : rows) {
    std::string said = dir_ + "/" + r.name + " is too large to stream: " + std::to_string(r.size) + " bytes";
    EXPECT_NE(err.find(said), std::string::npos) << err;
  }
}

// A URL that decodes to a NUL or another control character names no file:
// "tex.bmp%00.wrl" must not open tex.bmp and call it a world.
TEST_F(BrowserTest, RefusesUrlsWithControlCharacters) {
  Write("tex.bmp", "BM");
  testing::internal::CaptureStderr();
  StartWith("geturl tex.bmp%00.wrl\ngeturl tex.bmp%0a.wrl\n");
  browser_->RunUntilIdle();
  std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> log = ModuleLog();
  std::vector<std::string> streams(log.begin() + 8, log.end());
  std::vector<std::string> expected = {"newstream tex.bmp%00.wrl x-world/x-vrml", "destroystream tex.bmp%00.wrl 1",
                                       "newstream tex.bmp%0a.wrl x-world/x-vrml", "destroystream tex.bmp%0a.wrl 1"};
  EXPECT_EQ(streams, expected) << Join(log);
  const std::vector<std::string>& events = browser_->Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "refused tex.bmp%00.wrl"), events.end());
  EXPECT_NE(err.find("palix: refused a URL that holds a control character: tex.bmp%00.wrl"), std::string::npos)
      << err;
}

TEST_F(BrowserTest, CurrentTargetReplacesThePageWithAFreshInstance) {
  Write("next.wrl", "status second world\n");
  StartWith("goto next.wrl\n");
  HWND first = browser_->PluginWindow();
  browser_->RunUntilIdle();
  std::string next = Url("next.wrl");
  std::vector<std::string> log = ModuleLog();
  std::vector<std::string> tail(log.end() - 6, log.end());
  std::vector<std::string> expected = {"destroy",
                                       "new type=x-world/x-vrml mode=2",
                                       "setwindow window 200x100",
                                       "newstream " + next + " x-world/x-vrml",
                                       "asfile " + next,
                                       "destroystream " + next + " 0"};
  EXPECT_EQ(tail, expected) << Join(log);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(browser_->PluginWindow()));
  EXPECT_EQ(browser_->WorldUrl(), next);
  EXPECT_EQ(browser_->StatusText(), "second world");
}

// An anchor to what the browser cannot show says so on the status line and
// standard error, and the page stays: "Cannot show" for a page that is no
// VRML world, "No such file" for a file that does not exist.
TEST_F(BrowserTest, ReportsWhatItCannotShow) {
  Write("picture.gif", "GIF89a");
  ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/folder.wrl'").c_str()), 0);
  struct Row {
    std::string target;
    std::string status;  // also the event and the line on stderr, in lower case
  } rows[] = {
      {"http://h/page.html", "Cannot show http://h/page.html"},
      {"picture.gif", "Cannot show picture.gif"},
      {"folder.wrl", "Cannot show folder.wrl"},
      {"nothere.wrl", "No such file: nothere.wrl"},
      {Url("nothere.wrl"), "No such file: " + Url("nothere.wrl")},
      {"gone/nothere.wrl", "No such file: gone/nothere.wrl"},
      {"picture.gif/nothere.wrl", "No such file: picture.gif/nothere.wrl"},
  };
  for (const Row& r : rows) {
    std::remove(log_.c_str());
    testing::internal::CaptureStderr();
    StartWith("goto " + r.target + "\n");
    browser_->RunUntilIdle();
    std::string err = testing::internal::GetCapturedStderr();
    std::string said = r.status;
    said[0] = char(std::tolower(said[0]));
    const std::vector<std::string>& events = browser_->Events();
    std::string event = said.rfind("no such file: ", 0) == 0 ? "no such file " + r.target : said;
    EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << Join(events);
    EXPECT_EQ(browser_->StatusText(), r.status);
    EXPECT_NE(err.find("palix: " + said + "\n"), std::string::npos) << err;
    // The instance stays.
    std::vector<std::string> log = ModuleLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroy"), 0) << r.target;
    browser_.reset();
  }
}

std::string Title(HWND frame) {
  char text[512] = {};
  GetWindowTextA(frame, text, sizeof text);
  return text;
}

// The title names the world shown, as the user named the first one: given
// by its absolute path, the next world goes by its own; given relative to
// the current folder, the next is named relative to it too, however the
// anchors go on.
TEST_F(BrowserTest, TheTitleNamesTheWorldShown) {
  Write("next.wrl", "goto sub/deeper.wrl\n");
  ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "/sub'").c_str()), 0);
  Write("sub/deeper.wrl", "goto ../next.wrl\n");
  StartWith("goto next.wrl\n");
  EXPECT_EQ(Title(browser_->FrameWindow()), "palix - " + dir_ + "/world.wrl");
  MSG msg;
  while (browser_->WorldUrl() != Url("next.wrl") && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(Title(browser_->FrameWindow()), "palix - " + dir_ + "/next.wrl");
  browser_.reset();

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  options_.world = "world.wrl";
  browser_ = std::make_unique<PalixBrowser>(options_);
  std::string error;
  ASSERT_TRUE(browser_->Start(error)) << error;
  std::vector<std::string> titles = {Title(browser_->FrameWindow())};
  for (int i = 0; i < 100 && titles.size() < 4 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); ++i) {
    DispatchMessageA(&msg);
    if (titles.back() != Title(browser_->FrameWindow())) titles.push_back(Title(browser_->FrameWindow()));
  }
  EXPECT_EQ(chdir(cwd), 0);
  std::vector<std::string> expected = {"palix - world.wrl", "palix - next.wrl", "palix - sub/deeper.wrl",
                                       "palix - sub/../next.wrl"};
  EXPECT_EQ(titles, expected) << Join(titles);
}

// A world that is no VRML world is not given to the plug-in: the browser
// says it cannot show it, as for an anchor to one (and, shown on a desktop,
// in a box over its window), and its page shows no world.
TEST_F(BrowserTest, AWorldThatIsNoVrmlWorldIsNotShown) {
  for (bool headless : {true, false}) {
    PalixClearMessageLog();
    options_.headless = headless;
    options_.world = Write("page.html", "<html><body>not a world</body></html>\n");
    browser_ = std::make_unique<PalixBrowser>(options_);
    std::string error;
    ASSERT_TRUE(browser_->Start(error)) << error;
    browser_->RunUntilIdle();
    const std::vector<std::string>& events = browser_->Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "cannot show " + options_.world), events.end());
    EXPECT_EQ(browser_->StatusText(), "Cannot show " + options_.world);
    EXPECT_TRUE(browser_->IsWorldMissing());
    EXPECT_EQ(browser_->PluginWindow(), (HWND)NULL);
    std::vector<std::string> log = ModuleLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "new type=x-world/x-vrml mode=2"), 0) << Join(log);
    std::vector<PalixMessageRecord> boxes = PalixGetMessageLog();
    ASSERT_EQ(boxes.size(), headless ? 0u : 1u) << (headless ? "headless" : "desktop");
    if (!headless) {
      EXPECT_EQ(boxes[0].text, "Cannot show " + options_.world);
      EXPECT_EQ(boxes[0].owner, browser_->FrameWindow());
    }
    browser_.reset();
  }
  // A VRML world is no missing one.
  StartWith("");
  browser_->RunUntilIdle();
  EXPECT_FALSE(browser_->IsWorldMissing());
}

// What the browser says in the status line (a page it cannot show) stays
// only until the next status text, and goes with the page.
TEST_F(BrowserTest, CannotShowLastsUntilTheNextStatusOrPage) {
  Write("more.txt", "status next text\n");
  Write("next.wrl", "");
  StartWith("goto http://h/page.html\ngeturl more.txt\ngoto http://h/other.html\ngoto next.wrl\n");
  std::vector<std::string> shown;
  // One message at a time, each queued job has one.
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&msg);
    if (shown.empty() || shown.back() != browser_->StatusText()) shown.push_back(browser_->StatusText());
  }
  browser_->RunUntilIdle();
  std::vector<std::string> expected = {"", "Cannot show http://h/page.html", "next text",
                                       "Cannot show http://h/other.html", ""};
  EXPECT_EQ(shown, expected) << Join(shown);
  EXPECT_EQ(browser_->StatusText(), "");
  char text[64] = {};
  GetWindowTextA(browser_->StatusWindow(), text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(BrowserTest, ShowsStatusTextsInItsStatusLine) {
  StartWith("status Loading world\nstatus Geometry computation complete\n");
  browser_->RunUntilIdle();
  EXPECT_EQ(browser_->StatusText(), "Geometry computation complete");
  char text[64] = {};
  GetWindowTextA(browser_->StatusWindow(), text, sizeof text);
  EXPECT_STREQ(text, "Geometry computation complete");
  const std::vector<std::string>& events = browser_->Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "status Loading world"), events.end());
}

// The events are kept for as long as a page is open, and a page open for
// hours says a status line for every anchor the pointer passes over: only
// the latest are kept.
TEST_F(BrowserTest, KeepsTheLatestEventsOnly) {
  std::string script;
  const int said = 5000;
  for (int i = 0; i < said; ++i) script += "status line " + std::to_string(i) + "\n";
  StartWith(script);
  browser_->RunUntilIdle();
  EXPECT_EQ(browser_->StatusText(), "line " + std::to_string(said - 1));
  const std::vector<std::string>& events = browser_->Events();
  ASSERT_GE(events.size(), PalixBrowser::kEventsKept);
  EXPECT_LE(events.size(), 2 * PalixBrowser::kEventsKept);
  EXPECT_EQ(events.back(), "status line " + std::to_string(said - 1));
  // The ones kept are the latest, in order.
  std::vector<std::string> kept;
  for (const std::string& e : events)
    if (e.rfind("status line ", 0) == 0) kept.push_back(e);
  for (size_t i = 0; i < kept.size(); ++i)
    ASSERT_EQ(kept[i], "status line " + std::to_string(said - kept.size() + i));
}

TEST_F(BrowserTest, SnapshotHoldsWhatThePluginPainted) {
  StartWith("color 00C040\n");
  browser_->RunUntilIdle();
  EXPECT_EQ(PixelAt(browser_->PageWindow(), 10, 10), 0x00C040u);
  std::string png = dir_ + "/snap.png", error;
  ASSERT_TRUE(browser_->WriteSnapshot(png, error)) << error;
  unsigned width = 0, height = 0;
  std::vector<png_byte> rgb = ReadPngRgb(png, width, height);
  EXPECT_EQ(width, 200u);
  EXPECT_EQ(height, 100u);
  ASSERT_EQ(rgb.size(), 200u * 100u * 3u);
  EXPECT_EQ(rgb[0], 0x00);
  EXPECT_EQ(rgb[1], 0xC0);
  EXPECT_EQ(rgb[2], 0x40);
}

TEST_F(BrowserTest, RefusesAMissingWorldOrModule) {
  options_.world = dir_ + "/none.wrl";
  PalixBrowser b(options_);
  std::string error;
  EXPECT_FALSE(b.Start(error));
  EXPECT_EQ(error, "world " + dir_ + "/none.wrl not found");

  options_.world = Write("w.wrl", "");
  options_.module = dir_ + "/NPNone.so";
  PalixBrowser c(options_);
  EXPECT_FALSE(c.Start(error));
  EXPECT_EQ(error, "plug-in module " + dir_ + "/NPNone.so not found");
}

}  // namespace
