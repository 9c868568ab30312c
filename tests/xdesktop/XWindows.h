// The X desktop fixture with a window manager (openbox) that places and
// frames palix's windows, and what a person does there: worlds of the
// test's own, palix started on one, a window dragged by its title bar, a
// right click.
#pragma once
#include <fstream>

#include "XDesktop.h"

namespace xdesktop {

inline POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The host's status line below the page, in pixels.
constexpr int kStatusHeight = 20;

struct XWindows : XDesktop {
  std::string dir;

  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!StartWindowManager()) GTEST_SKIP() << "openbox is not installed or did not start";
    dir = settings + "/worlds";
    std::filesystem::create_directories(dir);
  }

  std::string World(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Starts palix on a world and waits for its window and picture.
  Window Start(const std::string& world, const char* size = "320x240") {
    viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", size, world});
    Window main = WaitForType("NORMAL");
    if (!main) return 0;
    int w = 0, h = 0;
    Settled(main, w, h);
    return main;
  }

  // Drags the window by its title bar, as a person moves it.
  void DragTitle(Window client, int dx, int dy) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window frame = client;
    for (;;) {
      if (!XQueryTree(dpy, frame, &root, &parent, &children, &n)) break;
      if (children) XFree(children);
      if (parent == root) break;
      frame = parent;
    }
    RECT f = RootRect(dpy, frame), c = RootRect(dpy, client);
    int x = (f.left + f.right) / 2, y = f.top + (c.top - f.top) / 2;
    RECT before = RootRect(dpy, client);
    MoveTo(x, y);
    Button(1, true);
    for (int i = 1; i <= 10; ++i) MoveTo(x + dx * i / 10, y + dy * i / 10);
    Button(1, false);
    // The window manager has moved the window, and palix has heard of it
    // (its own idea of where its window is shows in where it opens menus,
    // which the tests check).
    WaitUntil([&] {
      RECT now = RootRect(dpy, client);
      return std::abs(now.left - before.left - dx) <= 3 && std::abs(now.top - before.top - dy) <= 3;
    });
  }

  void RightClick(POINT at) {
    MoveTo(at.x, at.y);
    Button(3, true);
    Button(3, false);
  }
};

}  // namespace xdesktop
