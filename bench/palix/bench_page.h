// What the palix benchmarks share: a clock, and a world shown in the
// benchmark's own process with the 3D view at 640 x 480, whose navigation
// frames are timed one key step at a time (the render tick is dispatched at
// once instead of waiting for it). The window system shows it headless, or
// on an X server when PALIX_DISPLAY does not say headless and DISPLAY names
// one; there a step lasts until its frame is on the server.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include <windows.h>

#include "PalixBrowser.h"

namespace bench {

inline double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

class SettledPage {
 public:
  // `who` names the benchmark in the message of a page that cannot start
  // or is not built and drawn within `limitMs`.
  SettledPage(const std::string& world, DWORD limitMs, const char* who) : browser_(Options(world)) {
    std::string error;
    if (!browser_.Start(error)) {
      std::fprintf(stderr, "%s: %s\n", who, error.c_str());
      return;
    }
    started_ = true;
    // Frames timed on a page still being built would time the build.
    if (!browser_.RunUntilSettled(300, limitMs)) {
      std::fprintf(stderr, "%s: the page did not settle within %u ms\n", who, unsigned(limitMs));
      return;
    }
    view_ = GetWindow(browser_.PluginWindow(), GW_CHILD);
    if (!view_) std::fprintf(stderr, "%s: the page has no 3D view\n", who);
  }
  ~SettledPage() {
    if (started_) browser_.Shutdown();
  }
  SettledPage(const SettledPage&) = delete;
  SettledPage& operator=(const SettledPage&) = delete;

  // Started, built and drawn: its frames can be timed.
  bool Ready() const { return view_ != nullptr; }

  // A key press and the render tick it makes draw, in milliseconds; on an X
  // display until the frame has reached the server. What waits in the queue
  // (the display's own messages) is dispatched first, outside the clock.
  double KeyStep(UINT key) {
    browser_.RunUntilIdle();
    double t0 = NowMs();
    SendMessageA(view_, WM_KEYDOWN, key, 1);
    SendMessageA(view_, WM_TIMER, kRenderTimer, 0);
    PalixDisplaySync();
    return NowMs() - t0;
  }

  // A render tick with nothing changed, which draws nothing, in milliseconds.
  double IdleTick() {
    double t0 = NowMs();
    SendMessageA(view_, WM_TIMER, kRenderTimer, 0);
    return NowMs() - t0;
  }

 private:
  static constexpr UINT_PTR kRenderTimer = 0x83FFA2;  // the 3D view's render tick

  static PalixOptions Options(const std::string& world) {
    PalixOptions options;
    options.headless = true;
    options.width = 640;
    options.height = 516;  // the view is 640 x 480 above the panel's strip
    options.module = PALIX_MODULE;
    options.world = world;
    return options;
  }

  PalixBrowser browser_;
  bool started_ = false;
  HWND view_ = nullptr;
};

}  // namespace bench
