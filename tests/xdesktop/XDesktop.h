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

// How long a wait for palix may last: generous, since on a loaded machine,
// under the sanitizers, palix may take many seconds to start or to answer.
// A wait ends as soon as its condition holds.
constexpr std::chrono::milliseconds kDeadline = 90s;

// Polls `holds` until it does or `limit` has passed; whether it held.
template <typename Condition>
bool WaitUntil(Condition holds, std::chrono::milliseconds limit = kDeadline) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// Waits for the process to end; its wait status, or -1 when it still runs
// after `limit`.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit = kDeadline) {
  int status = -1;
  bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  return ended ? status : -1;
}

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
  if (WaitForExit(pid, 30s) != -1) return;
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

// The window's atoms in a list property (_NET_WM_ALLOWED_ACTIONS,
// _NET_WM_STATE), without their common prefix.
inline std::set<std::string> AtomList(Display* dpy, Window w, const char* property, const std::string& prefix) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::set<std::string> out;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[i]);
      if (!name) continue;
      std::string n = name;
      XFree(name);
      out.insert(n.rfind(prefix, 0) == 0 ? n.substr(prefix.size()) : n);
    }
    XFree(data);
  }
  return out;
}

// Asks a window to close as the window manager's close box and Alt+F4 do:
// WM_DELETE_WINDOW.
inline void CloseAsTheWindowManagerDoes(Display* dpy, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &e);
  XFlush(dpy);
}

// The window a window is transient for, or 0.
inline Window TransientFor(Display* dpy, Window w) {
  Window owner = 0;
  return XGetTransientForHint(dpy, w, &owner) ? owner : 0;
}

// For a test whose window system runs in a process of its own (it keeps
// its X connection for the life of the process): `body` runs in a child,
// given a check that says on standard error what did not hold; the child's
// exit status tells the test.
struct ChildCheck {
  int failures = 0;
  void operator()(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "does not hold: %s\n", what);
    ++failures;
  }
};

template <typename Body>
void ExpectPassesInAChild(Body body) {
  pid_t child = fork();
  if (child == 0) {
    ChildCheck check;
    body(check);
    _exit(check.failures ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = WaitForExit(child);
  ASSERT_NE(status, -1) << "the child still runs";
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's messages above";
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
    WaitUntil([&] { return (dpy = XOpenDisplay(display.c_str())) != nullptr; });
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
    return WaitUntil([&] {
      if (XGetSelectionOwner(dpy, selection) == None) return false;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      bool named = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data) == Success &&
                   count == 1;
      if (data) XFree(data);
      return named;
    });
  }

  // Waits for a mapped window of palix for which `pick` holds; 0 when none
  // came within `limit`.
  template <typename Pick>
  Window WaitForClient(Pick pick, std::chrono::milliseconds limit = kDeadline) {
    Window found = 0;
    WaitUntil(
        [&] {
          XSync(dpy, False);
          for (Window w : ClientsOf(dpy, "Palix"))
            if (pick(w)) return (found = w) != 0;
          return false;
        },
        limit);
    return found;
  }
  Window WaitForType(const std::string& type, std::chrono::milliseconds limit = kDeadline) {
    return WaitForClient([&](Window w) { return WindowType(dpy, w) == type; }, limit);
  }
  // Waits until no mapped window of palix has the type.
  bool WaitUntilGone(const std::string& type) {
    return WaitUntil([&] {
      XSync(dpy, False);
      for (Window w : ClientsOf(dpy, "Palix"))
        if (WindowType(dpy, w) == type) return false;
      return true;
    });
  }
  // Waits for palix's first top-level window (without a window manager,
  // straight under the root); 0 when none came.
  Window WaitForFrame() {
    Window frame = 0;
    WaitUntil([&] {
      std::vector<Window> tops = TopLevels(dpy);
      if (!tops.empty()) frame = tops.back();
      return frame != 0;
    });
    return frame;
  }
  // Waits for the number of mapped top-level windows to become `n`; the
  // topmost then, or 0.
  Window WaitForTopLevels(size_t n) {
    Window top = 0;
    WaitUntil([&] {
      std::vector<Window> tops = TopLevels(dpy);
      if (tops.size() != n) return false;
      top = tops.empty() ? 0 : tops.back();
      return true;
    });
    return top;
  }

  // Waits until a client holds the pointer grabbed (a menu of palix's
  // takes every click on the screen so). Found by trying to grab it: a grab
  // that succeeds is let go at once.
  bool WaitForPointerGrab() {
    return WaitUntil([&] {
      int r = XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime);
      if (r == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
      XSync(dpy, False);
      return r == AlreadyGrabbed;
    });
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
  // must stay the same over three grabs in a row. A box, a sheet or a menu,
  // of few colours, is drawn once it is more than one (`colours` 1).
  std::vector<uint32_t> Settled(Window w, int& width, int& height, size_t colours = kWorldColours) {
    auto drawn = [colours](const std::vector<uint32_t>& px) {
      std::set<uint32_t> seen;
      for (uint32_t p : px)
        if (seen.insert(p).second && seen.size() > colours) return true;
      return false;
    };
    std::vector<uint32_t> last = Grab(dpy, w, width, height);
    int same = 0;
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(150ms);
      std::vector<uint32_t> now = Grab(dpy, w, width, height);
      same = (!now.empty() && now == last && drawn(now)) ? same + 1 : 0;
      if (same >= 2) return now;
      last = now;
    }
    return last;
  }

  // The window's picture once it differs from `before` in more than `least`
  // pixels and has stopped changing; the last one seen when it never
  // changes within the deadline.
  std::vector<uint32_t> Changed(Window w, const std::vector<uint32_t>& before, size_t least, int& width,
                                int& height, size_t colours = kWorldColours) {
    WaitUntil([&] { return Differing(before, Grab(dpy, w, width, height)) > least; });
    return Settled(w, width, height, colours);
  }
  static constexpr size_t kWorldColours = 8;

  // Waits until the window shows a drawn world (a picture of many colours,
  // not the blank page palix shows while the module starts and the world
  // loads, which can take seconds under the sanitizers) that has stopped
  // changing.
  std::vector<uint32_t> WorldShown(Window w, int& width, int& height) {
    constexpr size_t kColours = 16;
    WaitUntil([&] {
      std::vector<uint32_t> px = Grab(dpy, w, width, height);
      std::vector<uint32_t> seen;
      for (size_t k = 0; k < px.size() && seen.size() < kColours; k += 7)
        if (std::find(seen.begin(), seen.end(), px[k]) == seen.end()) seen.push_back(px[k]);
      return seen.size() >= kColours;
    });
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
  return WaitUntil([&] {
    DWORD v = 0xFFFFFFFF;
    return ReadSetting(name, v) && v == want;
  });
}

}  // namespace xdesktop
