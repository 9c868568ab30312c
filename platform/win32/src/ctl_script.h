// The scripted stand-in for the user: answers that tests queue for modal UI.
#pragma once

#include "win/controls.h"

namespace ctl {

struct DialogScript {
  PalixDialogScript fn = nullptr;
  void* context = nullptr;
};

// The next queued popup-menu choice (0 when none is queued: dismissed).
UINT TakeMenuChoice();
// The next queued dialog script; false when none is queued.
bool TakeDialogScript(DialogScript* out);

}  // namespace ctl
