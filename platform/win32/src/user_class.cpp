// Window classes: registered by name (without regard to case) or atom.
#include <strings.h>

#include <cstring>

#include "user_internal.h"

namespace palix {

namespace {

// Keeps the registered window classes in one list and answers the class calls from it.
// RegisterClassA goes through RegisterClassExA, which copies the caller's structure into a shared
// WndClass. Windows refer to that same record through their cls member, so a change made by
// SetClassLongPtrA through one window holds for the others of its class. The public calls that use
// the list take GlobalMutex first, because FindClass does not lock by itself.
std::vector<std::shared_ptr<WndClass>>& Classes() {
  static auto* classes = new std::vector<std::shared_ptr<WndClass>>();
  return *classes;
}

// Atoms count up from here and are not reused after a class is unregistered. They fit in 16 bits,
// so an atom can be passed wherever a class name is expected.
WORD g_nextAtom = 0xC000;

}  // namespace

std::shared_ptr<WndClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  for (auto& c : Classes()) {
    // An atom is compared as a number and must not reach strcasecmp, which would read it as an
    // address.
    if (IS_INTRESOURCE(name)) {
      if (c->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name))) return c;
    } else if (strcasecmp(c->name.c_str(), name) == 0) {
      return c;
    }
  }
  return nullptr;
}

}  // namespace palix

using namespace palix;

WORD RegisterClassExA(const WNDCLASSEXA* wc) {
  // A new class needs a real, non-empty name; an atom is accepted only for looking up an existing
  // class.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName) return 0;
  // Refusing negative sizes here keeps the cast to size_t below from turning them into huge ones.
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40 * 1024 || wc->cbWndExtra > 40 * 1024)
    return 0;
  Lock lock(GlobalMutex());
  // Checked under the same lock as the insertion, so two threads cannot both register a name. Case
  // is ignored: "Edit" blocks "EDIT".
  if (FindClass(wc->lpszClassName)) return 0;  // already registered
  auto c = std::make_shared<WndClass>();
  c->name = wc->lpszClassName;
  c->atom = g_nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // A menu name given as text is copied, and menuName points into the record's own string, so the
  // caller may free its buffer. A number or null is stored as it is.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menuNameText = wc->lpszMenuName;
    c->menuName = c->menuNameText.c_str();
  } else {
    c->menuName = wc->lpszMenuName;
  }
  // The bytes start at zero, and the vector's size is later reported as cbClsExtra.
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  Classes().push_back(c);
  return c->atom;
}

WORD RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  // Zeroed so that hIconSm, which WNDCLASSA lacks, stays null.
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  Lock lock(GlobalMutex());
  auto c = FindClass(className);
  if (!c) return FALSE;
  // Compares record identity, not names.
  for (auto& w : AllWindows())
    if (w->cls == c) return FALSE;  // still in use
  auto& all = Classes();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (*it == c) {
      all.erase(it);
      break;
    }
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wc) {
  Lock lock(GlobalMutex());
  auto c = FindClass(className);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = static_cast<int>(c->extra.size());
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // The menu text and class name handed out point into the class record, so they last no longer
  // than it does.
  wc->lpszMenuName = c->menuName;
  wc->lpszClassName = c->name.c_str();
  return c->atom;
}

int GetClassNameA(HWND hwnd, LPSTR name, int size) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w || !name || size <= 0) return 0;
  // Room is kept for the terminator: "Button" with size 4 gives "But" and returns 3.
  size_t n = std::min(w->cls->name.size(), static_cast<size_t>(size - 1));
  std::memcpy(name, w->cls->name.data(), n);
  name[n] = 0;
  return static_cast<int>(n);
}

namespace {

// Class extra bytes are read and written pointer-wide at non-negative indices.
bool ExtraSlot(std::vector<uint8_t>& bytes, int index, size_t width) {
  // The whole value must fit: with 12 extra bytes and a width of 8, index 4 is the last one
  // allowed.
  return index >= 0 && static_cast<size_t>(index) + width <= bytes.size();
}

}  // namespace

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  WndClass& c = *w->cls;
  // The named indices are negative, so they cannot collide with offsets into the extra bytes,
  // which the default case handles.
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return c.extra.size();
    default: {
      ULONG_PTR v = 0;
      if (!ExtraSlot(c.extra, index, sizeof v)) return 0;
      // memcpy, since the offset need not be aligned for a pointer-wide value.
      std::memcpy(&v, c.extra.data() + index, sizeof v);
      return v;
    }
  }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  WndClass& c = *w->cls;
  ULONG_PTR old = 0;
  // Indices that can be read but have no case here, such as GCLP_MENUNAME, reach the default,
  // where being negative makes them return 0 unchanged.
  switch (index) {
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c.cursor);
      c.cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c.icon);
      c.icon = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c.background);
      c.background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c.proc);
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      old = c.style;
      c.style = static_cast<UINT>(value);
      break;
    default:
      if (!ExtraSlot(c.extra, index, sizeof old)) return 0;
      std::memcpy(&old, c.extra.data() + index, sizeof old);
      std::memcpy(c.extra.data() + index, &value, sizeof value);
      break;
  }
  return old;
}
