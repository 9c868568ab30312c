// palix in a real X window on Xvfb, driven with real X input (XTest): key
// presses and a left-button drag move the camera (the window's pixels
// change), a right click opens the popup menu, whose keyboard choice of
// "Fly" is written to the settings store at once, and the preference sheet
// opens from the menu and closes on Escape, so the modal loops of the menu
// and of the dialog run under X.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// X errors (a window grabbed while it lies partly off the screen) are not
// fatal here: the grab just comes back empty.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The pixels of a window, as 0x00RRGGBB words.
std::vector<uint32_t> Grab(Display* dpy, Window w, int& width, int& height) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return {};
  width = a.width;
  height = a.height;
  XImage* image = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<uint32_t> px(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) px[size_t(y) * width + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return px;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// The mapped top-level windows, topmost last.
std::vector<Window> TopLevels(Display* dpy) {
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

struct XDesktop : testing::Test {
  pid_t server = 0, viewer = 0;
  Display* dpy = nullptr;
  std::string settings;

  void SetUp() override {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    int number = 90 + int(getpid() % 100);
    std::string display = ":" + std::to_string(number);
    server = Spawn({"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    for (int i = 0; i < 200 && !dpy; ++i) {
      std::this_thread::sleep_for(50ms);
      dpy = XOpenDisplay(display.c_str());
    }
    ASSERT_NE(dpy, nullptr) << "Xvfb did not start on " << display;
    XSetErrorHandler(IgnoreXError);
    int ev, er, major, minor;
    ASSERT_TRUE(XTestQueryExtension(dpy, &ev, &er, &major, &minor));
    settings = testing::TempDir() + "/xdesktop_settings_" + std::to_string(getpid());
    std::filesystem::remove_all(settings);
    std::filesystem::create_directories(settings);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    unsetenv("PALIX_DISPLAY");
  }

  void TearDown() override {
    Stop(viewer);
    if (dpy) XCloseDisplay(dpy);
    Stop(server);
  }

  void Key(KeySym sym, int times = 1) {
    for (int i = 0; i < times; ++i) {
      KeyCode code = XKeysymToKeycode(dpy, sym);
      XTestFakeKeyEvent(dpy, code, True, 0);
      XTestFakeKeyEvent(dpy, code, False, 0);
      XFlush(dpy);
      std::this_thread::sleep_for(60ms);
    }
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XFlush(dpy);
    std::this_thread::sleep_for(40ms);
  }
  void Button(unsigned b, bool down) {
    XTestFakeButtonEvent(dpy, b, down, 0);
    XFlush(dpy);
    std::this_thread::sleep_for(60ms);
  }

  // Waits until the window's picture stops changing (the world is drawn).
  std::vector<uint32_t> Settled(Window w, int& width, int& height) {
    std::vector<uint32_t> last = Grab(dpy, w, width, height);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(150ms);
      std::vector<uint32_t> now = Grab(dpy, w, width, height);
      if (!now.empty() && now == last) return now;
      last = now;
    }
    return last;
  }

  void Save(Window w, const char* name) {
    int width = 0, height = 0;
    std::vector<uint32_t> px = Grab(dpy, w, width, height);
    if (px.empty()) return;
    std::filesystem::create_directories(PALIX_PICTURES_OUT);
    std::string path = std::string(PALIX_PICTURES_OUT) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : px) {
      unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
};

// Reads one DWORD setting of the viewer from the store the viewer wrote.
bool ReadSetting(const char* name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire\\VR Palix Plug-In\\Graphics module", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool WaitForSetting(const char* name, DWORD want) {
  for (int i = 0; i < 100; ++i) {
    DWORD v = 0xFFFFFFFF;
    if (ReadSetting(name, v) && v == want) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST_F(XDesktop, KeysDragAndThePopupMenuWorkInARealXWindow) {
  viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "320x240", PALIX_EXAMPLES "/welcome.wrl"});
  Window frame = 0;
  for (int i = 0; i < 200 && !frame; ++i) {
    std::this_thread::sleep_for(50ms);
    std::vector<Window> tops = TopLevels(dpy);
    if (!tops.empty()) frame = tops.back();
  }
  ASSERT_NE(frame, 0u) << "palix opened no X window";
  XWindowAttributes fa{};
  XGetWindowAttributes(dpy, frame, &fa);
  int width = 0, height = 0;
  std::vector<uint32_t> first = Settled(frame, width, height);
  ASSERT_FALSE(first.empty());
  Save(frame, "1_loaded");
  // The view fills the page above the panel; its middle is well inside it.
  int cx = fa.x + width / 2, cy = fa.y + height / 3;
  MoveTo(cx, cy);

  // Walking forward with the arrow key.
  Key(XK_Up, 6);
  std::vector<uint32_t> walked = Settled(frame, width, height);
  EXPECT_GT(Differing(first, walked), size_t(width * height / 50)) << "the camera did not move on Up";
  Save(frame, "2_walked");

  // A drag to the left turns the camera.
  Button(1, true);
  for (int i = 1; i <= 8; ++i) MoveTo(cx - 6 * i, cy);
  std::this_thread::sleep_for(300ms);
  Button(1, false);
  std::vector<uint32_t> turned = Settled(frame, width, height);
  EXPECT_GT(Differing(walked, turned), size_t(width * height / 50)) << "the camera did not turn on a drag";
  Save(frame, "3_turned");

  // The popup menu: a right click opens it, Down twice and Return choose
  // "Fly", which is written to the settings at once.
  size_t before = TopLevels(dpy).size();
  MoveTo(cx, cy);
  Button(3, true);
  Button(3, false);
  bool opened = false;
  for (int i = 0; i < 60 && !opened; ++i) {
    std::this_thread::sleep_for(50ms);
    opened = TopLevels(dpy).size() > before;
  }
  ASSERT_TRUE(opened) << "no popup menu window appeared";
  Save(TopLevels(dpy).back(), "4_popup");
  Key(XK_Down, 2);
  Key(XK_Return);
  EXPECT_TRUE(WaitForSetting("Viewer Mode", 1)) << "choosing Fly did not store Viewer Mode 1";

  // The preference sheet: the fourth item from the bottom (counting from
  // the top would depend on which items are greyed).
  std::this_thread::sleep_for(500ms);
  MoveTo(cx + 2, cy + 2);
  Button(3, true);
  Button(3, false);
  std::this_thread::sleep_for(300ms);
  Key(XK_Up, 4);
  Key(XK_Return);
  bool sheet = false;
  for (int i = 0; i < 60 && !sheet; ++i) {
    std::this_thread::sleep_for(50ms);
    sheet = TopLevels(dpy).size() > before;
  }
  ASSERT_TRUE(sheet) << "the preference sheet did not open";
  Window sheetWindow = TopLevels(dpy).back();
  XWindowAttributes sa{};
  XGetWindowAttributes(dpy, sheetWindow, &sa);
  MoveTo(sa.x + sa.width / 2, sa.y + 8);
  std::this_thread::sleep_for(500ms);
  Save(DefaultRootWindow(dpy), "5_preferences");
  // Escape ends the sheet's modal loop (Cancel): its window goes, nothing
  // is written, and the view, clicked on, takes keys again.
  Key(XK_Escape);
  bool closed = false;
  for (int i = 0; i < 60 && !closed; ++i) {
    std::this_thread::sleep_for(50ms);
    closed = TopLevels(dpy).size() == before;
  }
  EXPECT_TRUE(closed) << "the preference sheet did not close on Escape";
  DWORD mode = 0;
  EXPECT_TRUE(ReadSetting("Viewer Mode", mode) && mode == 1) << "Cancel changed the settings";
  MoveTo(cx, cy);
  Button(1, true);
  Button(1, false);
  std::vector<uint32_t> still = Settled(frame, width, height);
  Key(XK_Up, 6);
  EXPECT_GT(Differing(still, Settled(frame, width, height)), size_t(width * height / 50))
      << "the view took no keys after the sheet";
}

}  // namespace
