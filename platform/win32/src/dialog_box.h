// Dialogs: windows of class "#32770" made from templates, their default
// processing, keyboard navigation and modal loops.
#pragma once

#include <string>

#include "dialog_template.h"
#include "win/controls.h"
#include "win/user.h"

namespace ctl {

constexpr char kDialogClass[] = "#32770";

// Resource types of the templates (RT_MENU, RT_DIALOG).
constexpr WORD kRtMenu = 4;
constexpr WORD kRtDialog = 5;

// What the dialog manager keeps per dialog.
struct DialogState {
  bool ended = false;
  INT_PTR result = 0;
  bool modal = false;
  HFONT font = nullptr;
  bool owns_font = false;
  int base_x = 0, base_y = 0;  // dialog base units of its font
  RECT insets{0, 0, 0, 0};     // the frame and caption drawn inside the window
  int default_id = IDOK;
  HWND last_focus = nullptr;
  HWND focus_before = nullptr;  // a modal dialog's: where the keyboard goes back to
  DLGPROC proc = nullptr;
};

DialogState* StateOf(HWND dialog);

// Makes a dialog from a parsed template. Hidden unless the template says
// WS_VISIBLE; WM_INITDIALOG has run when it returns.
HWND CreateDialogFrom(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM init,
                      bool modal);

// Runs a modal dialog until EndDialog, with its owner disabled; headless,
// the next queued dialog script acts for the user and whatever stays open
// after it is cancelled. Destroys the dialog and answers its result.
INT_PTR RunModal(HWND dialog, HWND owner);

// A modal loop belongs to the window that owns its window: a request to
// close that window (WM_CLOSE to it, or to a window that owns it in turn)
// ends the loop, as its Cancel would, and is posted again once the loop has
// ended, so that the windows close in order from the innermost out.
bool IsOwnerClose(HWND modal, const MSG& m);
// Whether such a request already waits: the loop does not start.
bool OwnerClosePending(HWND modal);

// The frame and caption a window of `style` draws inside itself.
RECT FrameInsets(DWORD style);

// Reads a template resource's text (type RT_MENU or RT_DIALOG).
bool LoadTemplateText(HINSTANCE instance, LPCSTR name, WORD type, std::string* text);

}  // namespace ctl
