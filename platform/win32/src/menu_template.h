// Menu templates: the text form of menu resources.
//
//   MENU                      (optional)
//   BEGIN
//     POPUP "Popup"
//     BEGIN
//       MENUITEM "&Walk\tCtrl+Shift+W", 32807
//       MENUITEM SEPARATOR
//       MENUITEM "Help &Index", 57666, GRAYED
//     END
//   END
//
// Item options: CHECKED, GRAYED, INACTIVE (disabled without the grey look).
// The text after a tab is the item's shortcut, drawn right-aligned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace ctl {

struct MenuTemplateItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED
  std::vector<MenuTemplateItem> items;  // a popup's own items
};

// Parses a whole template; on failure `error` says what and on which line.
bool ParseMenuTemplate(std::string_view text, std::vector<MenuTemplateItem>* items, std::string* error);

}  // namespace ctl
