// Default processing of window messages.
#include <algorithm>
#include <cstring>

#include "user_internal.h"

using namespace palix;

namespace {

// Asks the parent of a child window (or the owner of a top-level one).
LRESULT AskParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ownerToo) {
  // Only the lookup runs under the lock. The handle is copied out and the message sent after
  // release, so this function does not hold the lock while the parent's procedure runs. A result
  // of 0 can mean an unknown window, nobody to ask, or an answer of 0.
  HWND parent = nullptr;
  {
    Lock lock(GlobalMutex());
    auto w = FindWindowRecord(hwnd);
    if (!w) return 0;
    if (w->parent)
      parent = w->parent->handle;
    else if (ownerToo)
      parent = w->owner;
  }
  return parent ? SendMessageA(parent, msg, wParam, lParam) : 0;
}

}  // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // A numeric lpszName is not a string and is left out of the window text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        Lock lock(GlobalMutex());
        if (auto w = FindWindowRecord(hwnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      Lock lock(GlobalMutex());
      auto w = FindWindowRecord(hwnd);
      if (!w) return FALSE;
      auto* text = reinterpret_cast<const char*>(lParam);
      // A null text clears the title.
      w->text = text ? text : "";
      if (!w->parent) SurfaceChanged(w.get());  // the display shows the title
      return TRUE;
    }
    case WM_GETTEXT: {
      Lock lock(GlobalMutex());
      auto w = FindWindowRecord(hwnd);
      auto* out = reinterpret_cast<char*>(lParam);
      // Refusing a zero size also keeps wParam - 1 below from wrapping round.
      if (!w || !out || wParam == 0) return 0;
      // wParam counts the terminator: "Notes" with 4 gives "Not" and returns 3.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(out, w->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(GlobalMutex());
      auto w = FindWindowRecord(hwnd);
      // The terminator is not counted, so a buffer for WM_GETTEXT needs one more byte.
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      return DefPaint(hwnd);
    case WM_ERASEBKGND:
      return DefEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SETCURSOR: {
      // The parent may set the cursor for its children.
      if (AskParent(hwnd, msg, wParam, lParam, false)) return TRUE;
      // The low word carries the hit-test code; the class cursor applies to the client area only.
      if (LOWORD(lParam) != HTCLIENT) return FALSE;
      HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR));
      if (!cursor) return FALSE;
      SetCursor(cursor);
      return TRUE;
    }
    case WM_MOUSEACTIVATE: {
      LRESULT r = AskParent(hwnd, msg, wParam, lParam, false);
      // Zero means the parent had no answer, so the window is activated.
      return r ? r : MA_ACTIVATE;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Only WM_HELP goes on from a top-level window to its owner; WM_CONTEXTMENU stops there.
      return AskParent(hwnd, msg, wParam, lParam, msg == WM_HELP);
    case WM_MOUSEWHEEL:
      return AskParent(hwnd, msg, wParam, lParam, false);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefControlColor(reinterpret_cast<HDC>(wParam), msg);
    case WM_QUERYNEWPALETTE:
      return FALSE;
    // These messages get the same 0 as unlisted ones.
    case WM_SHOWWINDOW:
    case WM_PALETTECHANGED:
    case WM_PARENTNOTIFY:
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure yields 0 instead of a call through a null pointer.
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}
