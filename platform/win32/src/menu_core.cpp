// The menu calls that need no window: making, changing and asking menus.
#include <algorithm>
#include <mutex>

#include "menu_model.h"
#include "win/controls.h"

namespace ctl {
namespace {

// One place in the pool, reused after its menu is destroyed. The generation outlives each menu: it
// starts at 1 and Destroy raises it, so a handle made earlier for the same slot no longer matches.
struct MenuSlot {
  uint32_t generation = 1;
  bool live = false;
  bool popup = false;
  std::vector<MenuItem> items;
};

// The low 20 bits of a handle hold the slot index plus one, the bits above them the generation.
// Slot 0 in generation 1 gives 0x100001, and after one destroy and reuse 0x200001.
constexpr uintptr_t kIndexBits = 20;
constexpr uintptr_t kIndexMask = (uintptr_t(1) << kIndexBits) - 1;

class MenuPool {
 public:
  HMENU Create(bool popup) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = slots_.size();
      // The index is stored plus one, so 0xFFFFE is the last that fits in 20 bits; the next would
      // spill into the generation.
      if (index >= kIndexMask) return nullptr;
      slots_.emplace_back();
    }
    MenuSlot& s = slots_[index];
    s.live = true;
    s.popup = popup;
    s.items.clear();
    return Handle(index, s.generation);
  }

  // Runs `fn` on the live menu under the lock; false for a stale handle.
  template <typename Fn>
  bool With(HMENU menu, Fn&& fn) {
    // The mutex is not recursive, so fn must not call back into the pool, directly or through a
    // call such as GetSubMenu. The slot reference must not outlive fn either, since Create can
    // move the slots when the vector grows.
    std::lock_guard<std::mutex> lock(mutex_);
    MenuSlot* s = Find(menu);
    if (!s) return false;
    fn(*s);
    return true;
  }

  // Destroys a menu and, recursively, the popups its items hold. The menu is retired before its
  // children are visited, so a popup that leads back to it meets a stale handle and the recursion
  // ends.
  bool Destroy(HMENU menu) {
    std::vector<HMENU> children;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      MenuSlot* s = Find(menu);
      if (!s) return false;
      for (const MenuItem& item : s->items)
        if (item.flags & MF_POPUP) children.push_back(item.popup);
      s->live = false;
      s->items.clear();
      ++s->generation;
      free_.push_back(Index(menu));
    }
    // Each call takes the mutex again, so this waits until the block above has released it.
    for (HMENU child : children) Destroy(child);
    return true;
  }

 private:
  static HMENU Handle(size_t index, uint32_t generation) {
    return reinterpret_cast<HMENU>((uintptr_t(generation) << kIndexBits) | (index + 1));
  }
  // Needs a handle whose low bits are not zero, or the subtraction wraps; Find checks that first,
  // which also turns away a null handle.
  static size_t Index(HMENU menu) { return (reinterpret_cast<uintptr_t>(menu) & kIndexMask) - 1; }

  // Called with mutex_ held. A slot that is free, or reused under a newer generation, counts as
  // not found.
  MenuSlot* Find(HMENU menu) {
    uintptr_t v = reinterpret_cast<uintptr_t>(menu);
    if ((v & kIndexMask) == 0) return nullptr;
    size_t index = Index(menu);
    if (index >= slots_.size()) return nullptr;
    MenuSlot& s = slots_[index];
    if (!s.live || uint32_t(v >> kIndexBits) != s.generation) return nullptr;
    return &s;
  }

  std::mutex mutex_;
  std::vector<MenuSlot> slots_;
  std::vector<size_t> free_;
};

MenuPool& Pool() {
  static MenuPool pool;
  return pool;
}

// The position of `item` in `s`, by command id or by position. By command,
// popups are searched too: the result names the menu that holds the item.
struct Found {
  HMENU menu = nullptr;
  int position = -1;
};

// Works on a snapshot of each menu, so the lock is free while it recurses, and the menu may change
// before the caller acts: callers check the position again under the lock. A menu's own items are
// tried before its popups, and the depth limit stops menus that contain each other.
Found Locate(HMENU menu, UINT item, UINT flags, int depth = 0) {
  std::vector<MenuItem> items;
  bool valid = false;
  items = MenuSnapshot(menu, &valid);
  if (!valid) return {};
  if (flags & MF_BYPOSITION) {
    if (item < items.size()) return {menu, int(item)};
    return {};
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (!(items[i].flags & (MF_POPUP | MF_SEPARATOR)) && items[i].id == item) return {menu, int(i)};
  if (depth < 8)
    for (const MenuItem& it : items)
      if (it.flags & MF_POPUP) {
        Found f = Locate(it.popup, item, flags, depth + 1);
        if (f.menu) return f;
      }
  return {};
}

// Changes one item; returns its flags before the change, or ~0u when there
// is no such item.
template <typename Fn>
UINT Change(HMENU menu, UINT item, UINT flags, Fn&& fn) {
  // ~0u cannot be mistaken for real flags, because SetItem stores just a few flag bits. fn runs
  // under the pool's lock.
  Found f = Locate(menu, item, flags);
  if (!f.menu) return ~0u;
  UINT before = ~0u;
  Pool().With(f.menu, [&](MenuSlot& s) {
    if (f.position < int(s.items.size())) {
      before = s.items[f.position].flags;
      fn(s.items[f.position]);
    }
  });
  return before;
}

void SetItem(MenuItem* it, UINT flags, UINT_PTR id, LPCSTR text) {
  // Lookup bits such as MF_BYPOSITION arrive in the same argument and are masked off here.
  it->flags = flags & (MF_SEPARATOR | MF_POPUP | MF_CHECKED | MF_GRAYED | MF_DISABLED);
  if (flags & MF_POPUP) {
    it->popup = reinterpret_cast<HMENU>(id);
    it->id = UINT(-1);
  } else {
    it->popup = nullptr;
    // Command ids keep 16 bits: 0x12345 is stored as 0x2345.
    it->id = UINT(id & 0xFFFF);
  }
  it->text = (flags & MF_SEPARATOR) || !text ? "" : text;
}

BOOL Insert(HMENU menu, int position, UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem it;
  SetItem(&it, flags, id, text);
  return Pool().With(menu, [&](MenuSlot& s) {
    // A position of -1, or one past the end, appends. The size is read under the lock, so the
    // iterator below stays in range.
    if (position < 0 || position > int(s.items.size())) position = int(s.items.size());
    s.items.insert(s.items.begin() + position, it);
  });
}

}  // namespace

std::vector<MenuItem> MenuSnapshot(HMENU menu, bool* valid) {
  std::vector<MenuItem> items;
  bool ok = Pool().With(menu, [&](MenuSlot& s) { items = s.items; });
  // Tells an empty menu from a dead handle, which both give an empty list.
  if (valid) *valid = ok;
  return items;
}

HMENU MenuFromTemplate(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
  if (!menu) return nullptr;
  for (const MenuTemplateItem& t : items) {
    if (t.flags & MF_POPUP) {
      // The popup is built in full before it is attached. If it fails, destroying the parent also
      // frees the popups attached so far.
      HMENU sub = MenuFromTemplate(t.items, true);
      if (!sub) {
        DestroyMenu(menu);
        return nullptr;
      }
      AppendMenuA(menu, t.flags, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
    } else {
      AppendMenuA(menu, t.flags, t.id, t.text.c_str());
    }
  }
  return menu;
}

}  // namespace ctl

using ctl::Pool;

WIN32_API HMENU CreateMenu(void) { return Pool().Create(false); }
WIN32_API HMENU CreatePopupMenu(void) { return Pool().Create(true); }
WIN32_API BOOL DestroyMenu(HMENU menu) { return Pool().Destroy(menu); }
WIN32_API BOOL IsMenu(HMENU menu) {
  // With's own result is the answer; there is nothing to do to the menu.
  return Pool().With(menu, [](ctl::MenuSlot&) {});
}

WIN32_API HMENU GetSubMenu(HMENU menu, int position) {
  HMENU sub = nullptr;
  Pool().With(menu, [&](ctl::MenuSlot& s) {
    if (position >= 0 && position < int(s.items.size()) && (s.items[position].flags & MF_POPUP))
      sub = s.items[position].popup;
  });
  return sub;
}

WIN32_API int GetMenuItemCount(HMENU menu) {
  // Stays -1 for a stale handle, while an empty menu gives 0.
  int n = -1;
  Pool().With(menu, [&](ctl::MenuSlot& s) { n = int(s.items.size()); });
  return n;
}

WIN32_API UINT GetMenuItemID(HMENU menu, int position) {
  UINT id = UINT(-1);
  Pool().With(menu, [&](ctl::MenuSlot& s) {
    if (position >= 0 && position < int(s.items.size())) {
      const ctl::MenuItem& it = s.items[position];
      if (it.flags & MF_POPUP) id = UINT(-1);
      else if (it.flags & MF_SEPARATOR) id = 0;
      else id = it.id;
    }
  });
  return id;
}

WIN32_API UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  ctl::Found f = ctl::Locate(menu, item, flags);
  if (!f.menu) return UINT(-1);
  UINT state = UINT(-1);
  Pool().With(f.menu, [&](ctl::MenuSlot& s) {
    if (f.position >= int(s.items.size())) return;
    const ctl::MenuItem& it = s.items[f.position];
    state = it.flags & (MF_SEPARATOR | MF_POPUP | MF_CHECKED | MF_GRAYED | MF_DISABLED);
  });
  // A popup reports its item count in the high byte.
  if (state != UINT(-1) && (state & MF_POPUP)) {
    // These calls lock the pool themselves, so they run after With has returned. A popup of three
    // items with no other flags gives 0x310.
    HMENU sub = GetSubMenu(f.menu, f.position);
    state |= UINT(GetMenuItemCount(sub) & 0xFF) << 8;
  }
  return state;
}

WIN32_API int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags) {
  ctl::Found f = ctl::Locate(menu, item, flags);
  if (!f.menu) return 0;
  std::string label;
  Pool().With(f.menu, [&](ctl::MenuSlot& s) {
    if (f.position < int(s.items.size())) label = s.items[f.position].text;
  });
  // Without a buffer the result is the full label length. With one, the label is cut to leave room
  // for the terminator: "Open" with max 4 gives "Ope" and returns 3.
  if (!text || max <= 0) return int(label.size());
  size_t n = std::min(label.size(), size_t(max - 1));
  label.copy(text, n);
  text[n] = '\0';
  return int(n);
}

WIN32_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  // The one argument carries both how to find the item and its new check state.
  UINT before = ctl::Change(menu, item, check, [&](ctl::MenuItem& it) {
    it.flags = (it.flags & ~UINT(MF_CHECKED)) | (check & MF_CHECKED);
  });
  return before == ~0u ? DWORD(-1) : DWORD(before & MF_CHECKED);
}

WIN32_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  UINT before = ctl::Change(menu, item, enable, [&](ctl::MenuItem& it) {
    it.flags = (it.flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  });
  // The result is the item's previous state, or -1 when there is none.
  return before == ~0u ? BOOL(-1) : BOOL(before & (MF_GRAYED | MF_DISABLED));
}

WIN32_API BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text) {
  // Filled in before SetItem overwrites the handle, and destroyed after Change returns, because
  // DestroyMenu needs the lock that the lambda runs under. Setting the same popup again keeps it
  // alive.
  HMENU dropped = nullptr;
  UINT before = ctl::Change(menu, item, flags, [&](ctl::MenuItem& it) {
    if ((it.flags & MF_POPUP) && !((flags & MF_POPUP) && reinterpret_cast<HMENU>(newId) == it.popup))
      dropped = it.popup;  // a popup replaced by something else goes with it
    ctl::SetItem(&it, flags, newId, text);
  });
  if (dropped) DestroyMenu(dropped);
  return before != ~0u;
}

WIN32_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newId, LPCSTR text) {
  return ctl::Insert(menu, -1, flags, newId, text);
}

WIN32_API BOOL InsertMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text) {
  if (flags & MF_BYPOSITION) return ctl::Insert(menu, item == UINT(-1) ? -1 : int(item), flags, newId, text);
  ctl::Found f = ctl::Locate(menu, item, flags);
  // An unknown command id appends to the menu given. A known one inserts before that item, in
  // whichever nested popup holds it.
  if (!f.menu) return ctl::Insert(menu, -1, flags, newId, text);
  return ctl::Insert(f.menu, f.position, flags, newId, text);
}

// Takes the item out, noting its popup before the erase loses the handle. DeleteMenu destroys that
// popup too; RemoveMenu leaves it alive, so its handle can still be used or attached elsewhere.
static BOOL RemoveItem(HMENU menu, UINT item, UINT flags, bool destroy) {
  ctl::Found f = ctl::Locate(menu, item, flags);
  if (!f.menu) return FALSE;
  HMENU popup = nullptr;
  Pool().With(f.menu, [&](ctl::MenuSlot& s) {
    if (f.position >= int(s.items.size())) return;
    if (s.items[f.position].flags & MF_POPUP) popup = s.items[f.position].popup;
    s.items.erase(s.items.begin() + f.position);
  });
  if (destroy && popup) DestroyMenu(popup);
  return TRUE;
}

WIN32_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return RemoveItem(menu, item, flags, true); }
WIN32_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return RemoveItem(menu, item, flags, false); }
