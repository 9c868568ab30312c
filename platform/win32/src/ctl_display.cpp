#include "ctl_display.h"

#include <cstdlib>
#include <cstring>

namespace ctl {

bool Headless() {
  const char* forced = std::getenv("PALIX_DISPLAY");
  if (forced && std::strcmp(forced, "headless") == 0) return true;
  const char* display = std::getenv("DISPLAY");
  return !display || !*display;
}

}  // namespace ctl
