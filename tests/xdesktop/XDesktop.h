// The X desktop fixture: an Xvfb server of the test's own, real X input through
// XTest, and helpers to find, grab and compare palix's windows.
#pragma once
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace xdesktop {

using namespace std::chrono_literals;

// Runs a program; with `output`, its standard output and error go to that
// file (made anew).
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& output = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (!output.empty()) {
      int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

inline void Stop(pid_t pid) {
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
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The pixels of a window, as 0x00RRGGBB words.
inline std::vector<uint32_t> Grab(Display* dpy, Window w, int& width, int& height) {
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

inline size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// The mapped top-level windows, topmost last.
inline std::vector<Window> TopLevels(Display* dpy) {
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

// The window's position on the screen (its parent may be a window manager's
// frame) and size.
inline RECT RootRect(Display* dpy, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, w, &a)) return RECT{0, 0, 0, 0};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return RECT{x, y, x + a.width, y + a.height};
}

// The window's WM_CLASS as "name/class", or empty.
inline std::string ClassOf(Display* dpy, Window w) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return {};
  std::string out = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

// A text property (WM_NAME, _NET_WM_NAME) as its bytes, or empty.
inline std::string TextProperty(Display* dpy, Window w, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return out;
}

// The window's _NET_WM_WINDOW_TYPE without its prefix ("NORMAL", "DIALOG",
// "POPUP_MENU", ...), or empty.
inline std::string WindowType(Display* dpy, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    if (count == 1) {
      char* name = XGetAtomName(dpy, *reinterpret_cast<Atom*>(data));
      if (name) {
        out = name;
        XFree(name);
      }
      const std::string prefix = "_NET_WM_WINDOW_TYPE_";
      if (out.rfind(prefix, 0) == 0) out = out.substr(prefix.size());
    }
    XFree(data);
  }
  return out;
}

// The mapped windows of one program (by WM_CLASS class) wherever they sit:
// straight under the root or inside a window manager's frame; in stacking
// order, topmost last.
inline std::vector<Window> ClientsOf(Display* dpy, const std::string& resClass, Window under = 0, int depth = 0) {
  std::vector<Window> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!under) under = DefaultRootWindow(dpy);
  if (!XQueryTree(dpy, under, &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    std::string cls = ClassOf(dpy, children[i]);
    if (!cls.empty() && cls.substr(cls.find('/') + 1) == resClass) {
      out.push_back(children[i]);
    } else if (depth < 3) {
      std::vector<Window> inner = ClientsOf(dpy, resClass, children[i], depth + 1);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  if (children) XFree(children);
  return out;
}

struct XDesktop : testing::Test {
  pid_t server = 0, viewer = 0, manager = 0;
  Display* dpy = nullptr;
  std::string settings;

  void SetUp() override {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    // The server picks a free display number itself and writes it to the
    // pipe, so tests and other X servers running at once never collide.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
    std::string display = ":" + number;
    for (int i = 0; i < 200 && !dpy; ++i) {
      dpy = XOpenDisplay(display.c_str());
      if (!dpy) std::this_thread::sleep_for(50ms);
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
    Stop(manager);
    if (dpy) XCloseDisplay(dpy);
    Stop(server);
  }

  // Starts openbox on the server and waits until it manages the screen (it
  // holds the WM_S0 selection). False when openbox is not installed or did
  // not come up.
  bool StartWindowManager() {
    if (system("command -v openbox >/dev/null 2>&1") != 0) return false;
    manager = Spawn({"openbox", "--sm-disable"});
    Atom selection = XInternAtom(dpy, "WM_S0", False);
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 200; ++i) {
      if (XGetSelectionOwner(dpy, selection) != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool named = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                        &count, &after, &data) == Success &&
                     count == 1;
        if (data) XFree(data);
        if (named) return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Waits for a mapped window of palix for which `pick` holds; 0 when none
  // came within about ten seconds.
  template <typename Pick>
  Window WaitForClient(Pick pick, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
      XSync(dpy, False);
      for (Window w : ClientsOf(dpy, "Palix"))
        if (pick(w)) return w;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }
  Window WaitForType(const std::string& type, int tries = 200) {
    return WaitForClient([&](Window w) { return WindowType(dpy, w) == type; }, tries);
  }
  // Waits until no mapped window of palix has the type.
  bool WaitUntilGone(const std::string& type) {
    for (int i = 0; i < 100; ++i) {
      XSync(dpy, False);
      bool any = false;
      for (Window w : ClientsOf(dpy, "Palix")) any |= WindowType(dpy, w) == type;
      if (!any) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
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
  // A page still plain while the world loads (a few flat colours, which may
  // stay so for seconds on a loaded machine) does not count as drawn, and
  // one unchanged interval may fall between two frames, so the picture
  // must stay the same over three grabs in a row.
  std::vector<uint32_t> Settled(Window w, int& width, int& height) {
    auto drawn = [](const std::vector<uint32_t>& px) {
      std::set<uint32_t> colours;
      for (uint32_t p : px)
        if (colours.insert(p).second && colours.size() > 8) return true;
      return false;
    };
    std::vector<uint32_t> last = Grab(dpy, w, width, height);
    int same = 0;
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(150ms);
      std::vector<uint32_t> now = Grab(dpy, w, width, height);
      same = (!now.empty() && now == last && drawn(now)) ? same + 1 : 0;
      if (same >= 2) return now;
      last = now;
    }
    return last;
  }

  // Waits until the window shows a drawn world (a picture of many colours,
  // not the blank page palix shows while the module starts and the world
  // loads, which can take seconds under the sanitizers) that has stopped
  // changing.
  std::vector<uint32_t> WorldShown(Window w, int& width, int& height) {
    constexpr size_t kColours = 16;
    for (int i = 0; i < 200; ++i) {
      std::vector<uint32_t> px = Grab(dpy, w, width, height);
      std::vector<uint32_t> seen;
      for (size_t k = 0; k < px.size() && seen.size() < kColours; k += 7)
        if (std::find(seen.begin(), seen.end(), px[k]) == seen.end()) seen.push_back(px[k]);
      if (seen.size() >= kColours) break;
      std::this_thread::sleep_for(100ms);
    }
    return Settled(w, width, height);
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
inline bool ReadSetting(const char* name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire\\VR Palix Plug-In\\Graphics module", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

inline bool WaitForSetting(const char* name, DWORD want) {
  for (int i = 0; i < 100; ++i) {
    DWORD v = 0xFFFFFFFF;
    if (ReadSetting(name, v) && v == want) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

}  // namespace xdesktop
