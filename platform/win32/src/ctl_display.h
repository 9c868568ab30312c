// Which display the window system runs on, as the controls see it.
#pragma once

namespace ctl {

// True when nothing is shown on a screen: no DISPLAY, or PALIX_DISPLAY set to
// "headless" (always so in tests). Modal UI then takes its answers from the
// scripted stand-in for the user, and sounds and help are only logged.
bool Headless();

}  // namespace ctl
