// Dialog templates: the text form of dialog resources, in dialog units of
// the template's font.
//
//   DIALOG 0, 0, 246, 128
//   STYLE DS_SETFONT | WS_CHILD | WS_CAPTION
//   CAPTION "3D Graphics"
//   FONT 8, "MS Sans Serif"
//   BEGIN
//     LTEXT "Movement mode:", IDC_STATIC, 5, 33, 70, 8
//     COMBOBOX 1012, 90, 30, 85, 54, CBS_DROPDOWNLIST | WS_TABSTOP
//     AUTOCHECKBOX "Sound on collision", 1015, 86, 105, 85, 10
//     CONTROL "", 1010, "msctls_trackbar32", TBS_VERT | TBS_NOTICKS, 196, 23, 17, 78
//   END
//   INIT 1012, "Walk", "Fly", "Examine"
//
// Control keywords and their classes and default styles are those of
// resource scripts (LTEXT, CTEXT, RTEXT, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX,
// AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, GROUPBOX, COMBOBOX, CONTROL);
// every control is WS_CHILD | WS_VISIBLE, a style given is added to the
// keyword's defaults, and NOT name takes a default away. INIT lists the
// strings added to a combo box when the dialog is made. CLASS "name" makes
// the dialog a window of the program's class, whose procedure passes what it
// does not handle to DefDlgProcA and which has DLGWINDOWEXTRA extra bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace ctl {

struct DialogItemTemplate {
  std::string class_name;
  std::string text;
  int id = -1;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
};

struct DialogInitTemplate {
  int id = 0;
  std::vector<std::string> strings;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  std::string class_name;  // CLASS: a window class of the program's, else the dialog class
  int font_size = 0;  // points; 0 when the template names no font
  std::string font_face;
  std::vector<DialogItemTemplate> items;
  std::vector<DialogInitTemplate> init;
};

bool ParseDialogTemplate(std::string_view text, DialogTemplate* dialog, std::string* error);

}  // namespace ctl
