/*
 * Reads the environment to tell whether a screen is in use, and passes the question of window
 * manager frames to palix.
 */
#include "ctl_display.h"

#include <cstdlib>
#include <cstring>

#include "display_internal.h"

namespace ctl {

bool Headless() {
  const char* forced = std::getenv("PALIX_DISPLAY");
  if (forced && std::strcmp(forced, "headless") == 0) return true;
  const char* display = std::getenv("DISPLAY");
  return !display || !*display;
}

bool WindowManagerFrames(DWORD style) { return palix::WindowManagerFrames(style); }

}  // namespace ctl
