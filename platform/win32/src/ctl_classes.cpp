// The window system's own classes and its drawn message boxes, set up
// when libwin32 is loaded so that they exist before any program code runs.
#include "ctl_classes.h"

#include "ctl_msgbox.h"

namespace ctl {

void RegisterButtonClass();
void RegisterStaticClass();
void RegisterComboClasses();
void RegisterTrackbarClass();
void RegisterTabClass();
void RegisterTooltipClass();
void RegisterDialogClass();
void RegisterMenuClass();

void RegisterSystemClasses() {
  static bool done = [] {
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterComboClasses();
    RegisterTrackbarClass();
    RegisterTabClass();
    RegisterTooltipClass();
    RegisterDialogClass();
    RegisterMenuClass();
    InstallMessageBoxes();
    return true;
  }();
  (void)done;
}

namespace {
// The class table of the window system is built on first use, so it is
// ready for this however the library's initialisers are ordered.
struct AtLoad {
  AtLoad() { RegisterSystemClasses(); }
} g_at_load;
}  // namespace

}  // namespace ctl
