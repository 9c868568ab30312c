// Chooses the display and passes the window system's reports on to it.
#include <cstdlib>
#include <cstring>

#include "display_internal.h"

namespace palix {

namespace {

constexpr SIZE kHeadlessScreen{1024, 768};

X11Display* TheDisplay() {
  static bool chosen = false;
  static X11Display* display = nullptr;
  if (!chosen) {
    chosen = true;
    const char* want = std::getenv("PALIX_DISPLAY");
    bool headless = want && std::strcmp(want, "headless") == 0;
    if (!headless) display = X11Display::Open();
  }
  return display;
}

}  // namespace

SIZE ScreenSize() {
  X11Display* d = TheDisplay();
  return d ? d->ScreenSize() : kHeadlessScreen;
}

void SurfaceChanged(Window* top) {
  if (X11Display* d = TheDisplay()) d->Changed(top);
}

void SurfaceDamaged(Window* top, const RECT& rect) {
  if (X11Display* d = TheDisplay()) d->Damaged(top, rect);
}

void CursorChanged(HCURSOR cursor) {
  if (X11Display* d = TheDisplay()) d->SetCursorShape(SystemCursorId(cursor));
}

}  // namespace palix
