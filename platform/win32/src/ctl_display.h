// Which display the window system runs on, as the controls see it.
#pragma once

#include "win/types.h"

namespace ctl {

// True when nothing is shown on a screen: no DISPLAY, or PALIX_DISPLAY set to
// "headless" (always so in tests). Modal UI then takes its answers from the
// scripted stand-in for the user, and sounds and help are only logged.
bool Headless();

// True when a window manager frames top-level windows of this style (an X
// display with one running; not for menus and other popups without a
// caption): dialogs and message boxes then draw no frame and caption of
// their own, and the window manager's frame shows their title. Headless, or
// on a bare X server, they draw their own.
bool WindowManagerFrames(DWORD style);

}  // namespace ctl
