// Menus behind HMENU: a pool of item lists. A handle is a slot index plus a
// generation count, so a handle to a destroyed menu is recognised and
// refused instead of reaching freed memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "menu_template.h"
#include "win/types.h"

namespace ctl {

struct MenuItem {
  UINT flags = 0;  // MF_SEPARATOR, MF_POPUP, MF_CHECKED, MF_GRAYED, MF_DISABLED
  UINT id = 0;
  HMENU popup = nullptr;  // owned when MF_POPUP
  std::string text;       // the label; the shortcut follows a tab
};

// A copy of one menu's items, safe to use without the pool's lock.
std::vector<MenuItem> MenuSnapshot(HMENU menu, bool* valid);

// Builds a menu (and its popups) from parsed template items.
HMENU MenuFromTemplate(const std::vector<MenuTemplateItem>& items, bool popup);

}  // namespace ctl
