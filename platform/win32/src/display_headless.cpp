// The headless display keeps surfaces in memory only; an X11 display, when
// one is in use, is told about every change.
#include "display_internal.h"

namespace palix {

void SurfaceChanged(Window*) {}
void SurfaceDamaged(Window*, const RECT&) {}

}  // namespace palix
