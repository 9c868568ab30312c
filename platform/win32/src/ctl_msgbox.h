// Message boxes drawn as real modal windows: the text, an icon and a row of
// buttons in a captioned frame.
#pragma once

#include "win/types.h"

namespace ctl {

// Shows a message box of `type` (the MB_ button set, icon and default
// button bits) and answers the id of the button that closed it. On a
// display the user answers; headless the box is drawn and `headless_answer`
// is returned as it is. A NULL caption gives "Error", as the system's default caption.
int PresentMessageBox(HWND owner, const char* text, const char* caption, UINT type, int headless_answer);

// Makes MessageBoxA draw its boxes through PresentMessageBox.
void InstallMessageBoxes();

// The last message box's window, kept hidden after a headless answer so
// tests can read what it showed (destroyed when the next one opens).
HWND LastMessageBoxWindow();

}  // namespace ctl
