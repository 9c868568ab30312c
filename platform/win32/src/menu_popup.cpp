// Popup menus: TrackPopupMenu shows a menu in a window of class "#32768",
// lets the user choose (or, headless, takes the scripted choice) and posts
// the chosen command to the owner.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "ctl_control.h"
#include "ctl_display.h"
#include "ctl_script.h"
#include "dialog_box.h"
#include "menu_model.h"

namespace ctl {
namespace {

constexpr char kMenuClass[] = "#32768";
constexpr int kItemExtra = 6;        // an item's height beyond one line of text
constexpr int kSeparatorHeight = 9;
constexpr int kShortcutGap = 24;     // between the longest label and the longest shortcut
constexpr int kFrame = 3;

struct Layout {
  SIZE size{0, 0};
  std::vector<RECT> items;
};

Layout LayOut(const std::vector<MenuItem>& items) {
  Layout l;
  HFONT font = DefaultGuiFont();
  int line = MeasureIn(font, "").cy;
  int label = 0, shortcut = 0;
  for (const MenuItem& it : items) {
    if (it.flags & MF_SEPARATOR) continue;
    size_t tab = it.text.find('\t');
    label = std::max(label, int(MeasureIn(font, it.text.substr(0, tab)).cx));
    if (tab != std::string::npos) shortcut = std::max(shortcut, int(MeasureIn(font, it.text.substr(tab + 1)).cx));
  }
  int width = paint::kMenuCheckColumn + label + (shortcut ? kShortcutGap + shortcut : 0) + paint::kMenuTextRight;
  int y = kFrame;
  for (const MenuItem& it : items) {
    int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : line + kItemExtra;
    l.items.push_back({kFrame, y, kFrame + width, y + h});
    y += h;
  }
  l.size = {width + 2 * kFrame, y + kFrame};
  return l;
}

// The character an item's '&' marks, upper-cased ("&&" is a plain '&');
// 0 when it has none.
char MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return char(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

bool Choosable(const MenuItem& it) {
  return !(it.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED));
}

// Whether command `id` is an item that can be chosen, in `menu` or below.
bool CanChoose(HMENU menu, UINT id, int depth = 0) {
  bool valid;
  for (const MenuItem& it : MenuSnapshot(menu, &valid)) {
    if (Choosable(it) && it.id == id) return true;
    if ((it.flags & MF_POPUP) && !(it.flags & (MF_GRAYED | MF_DISABLED)) && depth < 8 &&
        CanChoose(it.popup, id, depth + 1))
      return true;
  }
  return false;
}

class MenuWindow : public Control {
 public:
  using Control::Control;
  HMENU menu = nullptr;
  std::vector<MenuItem> items;
  Layout layout;
  int hot = -1;
  bool done = false;
  UINT chosen = 0;

  int ItemAt(POINT p) const {
    for (size_t i = 0; i < layout.items.size(); ++i)
      if (PtInRect(&layout.items[i], p)) return int(i);
    return -1;
  }

  void SetHot(int i) {
    if (i == hot) return;
    hot = i;
    Redraw();
  }

  void Step(int direction) {
    int n = int(items.size());
    for (int k = 1; k <= n; ++k) {
      int i = ((hot < 0 ? (direction > 0 ? -1 : n) : hot) + direction * k + 2 * n) % n;
      if (!(items[i].flags & MF_SEPARATOR)) {
        SetHot(i);
        return;
      }
    }
  }

  void Choose(int i) {
    if (i < 0 || i >= int(items.size()) || !Choosable(items[i])) return;
    chosen = items[i].id;
    done = true;
  }

  // A letter or digit picks the item whose mnemonic it is: one such item is
  // chosen at once; of several, each press highlights the next.
  void PressMnemonic(char c) {
    std::vector<int> matching;
    for (size_t i = 0; i < items.size(); ++i)
      if (!(items[i].flags & MF_SEPARATOR) && MnemonicOf(items[i].text) == c) matching.push_back(int(i));
    if (matching.empty()) return;
    if (matching.size() == 1) {
      SetHot(matching[0]);
      Choose(matching[0]);
      return;
    }
    auto next = std::upper_bound(matching.begin(), matching.end(), hot);
    SetHot(next == matching.end() ? matching.front() : *next);
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    paint::DrawMenuFrame(dc, client);
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItem& it = items[i];
      if (it.flags & MF_SEPARATOR) {
        paint::DrawMenuSeparator(dc, layout.items[i]);
        continue;
      }
      paint::MenuItemState s;
      s.checked = (it.flags & MF_CHECKED) != 0;
      s.grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
      s.highlighted = int(i) == hot;
      s.submenu = (it.flags & MF_POPUP) != 0;
      paint::DrawMenuItem(dc, layout.items[i], it.text, s);
    }
  }
};

HWND g_last_popup = nullptr;

// The press that opened the menu: its release is the end of the same click
// and chooses nothing, unless the pointer went on to an item meanwhile (a
// press, a drag to the item and a release there choose it).
struct OpeningPress {
  bool left = false, right = false;  // the buttons still held since the menu opened
  POINT at{0, 0};
  bool moved = false;

  void Follow(POINT screen) {
    moved = moved || std::abs(screen.x - at.x) > GetSystemMetrics(SM_CXDOUBLECLK) ||
            std::abs(screen.y - at.y) > GetSystemMetrics(SM_CYDOUBLECLK);
  }
  // Whether the release of `msg`'s button ends the opening click.
  bool EndsClick(UINT msg) {
    bool& held = msg == WM_LBUTTONUP ? left : right;
    bool ends = held && !moved;
    held = false;
    return ends;
  }
};

// The user's turn on a display: the mouse and keys until a choice or a
// dismissal. A request to close the window the menu belongs to ends it
// too; the request is handed back in `closing`, for after the menu.
void Track(HWND popup, MenuWindow* w, MSG* closing) {
  SetCapture(popup);
  OpeningPress press;
  press.left = GetKeyState(VK_LBUTTON) < 0;
  press.right = GetKeyState(VK_RBUTTON) < 0;
  GetCursorPos(&press.at);
  MSG m;
  while (!w->done) {
    BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(int(m.wParam));
      break;
    }
    if (IsOwnerClose(popup, m)) {
      *closing = m;
      break;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
      POINT p{short(LOWORD(m.lParam)), short(HIWORD(m.lParam))};
      if (m.hwnd != popup) {
        ClientToScreen(m.hwnd, &p);
        ScreenToClient(popup, &p);
      }
      RECT r;
      GetClientRect(popup, &r);
      bool inside = PtInRect(&r, p) != FALSE;
      int i = inside ? w->ItemAt(p) : -1;
      POINT screen = p;
      ClientToScreen(popup, &screen);
      switch (m.message) {
        case WM_MOUSEMOVE:
          press.Follow(screen);
          w->SetHot(i);
          break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
          press.Follow(screen);
          if (!press.EndsClick(m.message) && inside) w->Choose(i);
          break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
          if (!inside) w->done = true;  // a click elsewhere closes the menu
          break;
        default: break;
      }
      continue;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      switch (m.wParam) {
        case VK_ESCAPE: w->done = true; break;
        case VK_UP: w->Step(-1); break;
        case VK_DOWN: w->Step(1); break;
        case VK_RETURN: w->Choose(w->hot); break;
        default:
          if ((m.wParam >= 'A' && m.wParam <= 'Z') || (m.wParam >= '0' && m.wParam <= '9'))
            w->PressMnemonic(char(m.wParam));
          break;
      }
      continue;
    }
    if (m.message == WM_CHAR || m.message == WM_KEYUP || m.message == WM_SYSCHAR || m.message == WM_SYSKEYUP)
      continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (GetCapture() != popup && !w->done) SetCapture(popup);
  }
  if (GetCapture() == popup) ReleaseCapture();
}

}  // namespace

void RegisterMenuClass() { RegisterControlClass(kMenuClass, ControlProc<MenuWindow>, CS_SAVEBITS); }

}  // namespace ctl

using namespace ctl;

WIN32_API HMENU LoadMenuIndirectA(const char* text) {
  std::vector<MenuTemplateItem> items;
  if (!text || !ParseMenuTemplate(text, &items, nullptr)) return nullptr;
  return MenuFromTemplate(items, false);
}

WIN32_API HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  std::string text;
  std::vector<MenuTemplateItem> items;
  if (!LoadTemplateText(instance, name, kRtMenu, &text) || !ParseMenuTemplate(text, &items, nullptr))
    return nullptr;
  return MenuFromTemplate(items, false);
}

WIN32_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu) || !IsWindow(owner)) return FALSE;
  if (g_last_popup) {
    DestroyWindow(g_last_popup);
    g_last_popup = nullptr;
  }
  SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
  SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  bool valid;
  std::vector<MenuItem> items = MenuSnapshot(menu, &valid);
  Layout layout = LayOut(items);
  // Place the menu by the alignment flags, kept on the screen: one that
  // would run off the right or the bottom opens on the other side of the
  // point (left of it, above it), as the system's menus do, and is moved
  // only when it fits on neither side.
  int w = layout.size.cx, h = layout.size.cy;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (flags & TPM_CENTERALIGN) x -= w / 2;
  else if (flags & TPM_RIGHTALIGN) x -= w;
  else if (x + w > sw && x - w >= 0) x -= w;
  if (flags & TPM_VCENTERALIGN) y -= h / 2;
  else if (flags & TPM_BOTTOMALIGN) y -= h;
  else if (y + h > sh && y - h >= 0) y -= h;
  x = std::max(0, std::min(x, sw - w));
  y = std::max(0, std::min(y, sh - h));
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32768", "", WS_POPUP, x, y, w, h, owner,
                               nullptr, nullptr, nullptr);
  UINT chosen = 0;
  MSG closing{};
  if (popup) {
    auto* win = reinterpret_cast<MenuWindow*>(GetWindowLongPtrA(popup, kStateSlot));
    win->menu = menu;
    win->items = items;
    win->layout = layout;
    // On a display the menu holds the capture from before it shows, so that
    // the display grabs the pointer for it as it maps it: a click anywhere
    // from the moment the menu is seen comes to it.
    if (!Headless()) SetCapture(popup);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    UpdateWindow(popup);
    if (Headless()) {
      UINT id = TakeMenuChoice();
      if (id && CanChoose(menu, id)) {
        chosen = id;
        // Shown highlighted, as the user's choice is the moment before it closes.
        for (size_t i = 0; i < items.size(); ++i)
          if (Choosable(items[i]) && items[i].id == id) win->SetHot(int(i));
        UpdateWindow(popup);
      }
      // The popup stays, hidden, for tests to read what it showed.
      ShowWindow(popup, SW_HIDE);
      g_last_popup = popup;
    } else {
      if (!OwnerClosePending(popup)) Track(popup, win, &closing);
      chosen = win->chosen;
      DestroyWindow(popup);
    }
  }
  SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
  if (closing.hwnd) {
    PostMessageA(closing.hwnd, WM_CLOSE, closing.wParam, closing.lParam);
    chosen = 0;
  }
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (chosen && !(flags & TPM_NONOTIFY)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

WIN32_API HWND PalixLastPopupMenuWindow(void) { return g_last_popup && IsWindow(g_last_popup) ? g_last_popup : nullptr; }
