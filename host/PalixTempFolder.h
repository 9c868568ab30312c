// palix's own temporary folder: made when palix starts, inside the one the
// user's TMPDIR names (or /tmp), readable by the user alone, and handed to
// the module as its TMPDIR, so that whatever the module unpacks lands
// there. Removed with all it holds on every way palix ends that it sees:
// an ordinary end, the close a signal asks for, and a second signal, which
// ends palix at once without the module's own clean-up.
#pragma once

#include <string>

// Makes the folder and points TMPDIR at it; false (TMPDIR left alone) when
// it cannot be made.
bool MakePalixTempFolder();
// Deletes the folder and the files in it. Safe to call from the thread
// that takes the ending signals while the module still works: a file made
// meanwhile is deleted too, or at the latest by the next call.
void RemovePalixTempFolder();
