// Chooses the display and passes the window system's reports on to it.
#include <cstdlib>
#include <cstring>
#include <map>

#include "display_internal.h"

namespace palix {

namespace {

constexpr SIZE kHeadlessScreen{1024, 768};

bool HeadlessByChoice() {
  const char* want = std::getenv("PALIX_DISPLAY");
  return want && std::strcmp(want, "headless") == 0;
}

// The choice is made once and kept: a failed Open leaves null, meaning headless, and is not tried
// again. The statics have no lock of their own.
X11Display* TheDisplay() {
  static bool chosen = false;
  static X11Display* display = nullptr;
  if (!chosen) {
    chosen = true;
    if (!HeadlessByChoice()) display = X11Display::Open();
  }
  return display;
}

// How often each top-level window's pixels were reported changed, for tests
// (under the global lock).
std::map<HWND, unsigned>& DamageReports() {
  // Allocated and not freed, so no destructor runs at exit while another thread may still report.
  static auto* reports = new std::map<HWND, unsigned>();
  return *reports;
}

}  // namespace

SIZE ScreenSize() {
  X11Display* d = TheDisplay();
  return d ? d->ScreenSize() : kHeadlessScreen;
}

void SurfaceChanged(Window* top) {
  // Dropped with the window, so a later window with the same handle value would count from zero.
  if (top->destroyed) DamageReports().erase(top->handle);
  if (X11Display* d = TheDisplay()) d->Changed(top);
}

void SurfaceDamaged(Window* top, const RECT& rect) {
  // Counted before the display is asked, so headless runs count too.
  ++DamageReports()[top->handle];
  if (X11Display* d = TheDisplay()) d->Damaged(top, rect);
}

void CursorChanged(HCURSOR cursor) {
  if (X11Display* d = TheDisplay()) d->SetCursorShape(SystemCursorId(cursor));
}

void CaptureChanged(HWND capture) {
  X11Display* d = TheDisplay();
  if (!d) return;
  // The capture may be in a child window, but the display knows top-level windows only.
  auto w = FindWindowRecord(capture);
  Window* top = w ? TopLevelOf(w.get()) : nullptr;
  d->SetPointerGrab(top ? top->handle : nullptr);
}

bool WindowManagerFrames(DWORD style) {
  X11Display* d = TheDisplay();
  return d && d->WindowManagerRunning() && !ShownOverrideRedirect(style);
}

}  // namespace palix

using namespace palix;

void PalixDisplaySync(void) {
  X11Display* d = nullptr;
  {
    Lock lock(GlobalMutex());
    d = TheDisplay();
  }
  // Outside the lock: the display thread takes the global lock in each round, so waiting for it
  // with the lock held would deadlock.
  if (d) d->Sync();
}

UINT PalixDisplayPutCount(HWND hwnd) {
  X11Display* d = nullptr;
  {
    Lock lock(GlobalMutex());
    d = TheDisplay();
  }
  return d ? d->PutCount(hwnd) : 0;
}

UINT PalixSurfaceDamageCount(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto it = DamageReports().find(hwnd);
  return it == DamageReports().end() ? 0 : it->second;
}

BOOL PalixOpenDisplay(void) {
  Lock lock(GlobalMutex());
  // False only when X11 was wanted and could not be opened; headless by choice counts as success.
  return TheDisplay() || HeadlessByChoice();
}
