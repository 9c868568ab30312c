#include "dialog_box.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "ctl_control.h"
#include "ctl_display.h"
#include "ctl_painter.h"
#include "ctl_script.h"
#include "win/resource.h"

namespace ctl {
namespace {

constexpr int kDialogStateSlot = DWLP_USER + int(sizeof(LONG_PTR));
constexpr int kDialogExtra = kDialogStateSlot + int(sizeof(void*));
static_assert(kDialogExtra == DLGWINDOWEXTRA);

// Every live dialog record: a window of a program's class may hold anything
// in the state slot, so a value there counts only when it is one of these.
std::mutex g_states_mutex;
std::unordered_set<DialogState*>& LiveStates() {
  static auto* states = new std::unordered_set<DialogState*>();
  return *states;
}
bool IsLive(DialogState* s) {
  std::lock_guard<std::mutex> lock(g_states_mutex);
  return LiveStates().count(s) != 0;
}
constexpr int kPointsPerInch = 72;
constexpr char kBaseUnitSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kFallbackBaseX = 6;
constexpr int kFallbackBaseY = 13;

bool IsChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }

HFONT TemplateFont(const DialogTemplate& t, bool* owned) {
  *owned = false;
  if (!t.font_size || t.font_face.empty()) return DefaultGuiFont();
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi <= 0) dpi = 96;
  int height = -((t.font_size * dpi + kPointsPerInch / 2) / kPointsPerInch);
  HFONT f = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, t.font_face.c_str());
  if (!f) return DefaultGuiFont();
  *owned = true;
  return f;
}

// Dialog base units: the average width of the letters (rounded, as the
// classic dialog manager computes it) and the height of the font.
void BaseUnits(HFONT font, int* x, int* y) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE sz{0, 0};
  GetTextExtentPoint32A(dc, kBaseUnitSample, int(sizeof kBaseUnitSample - 1), &sz);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *x = sz.cx > 0 ? int((sz.cx / 26 + 1) / 2) : kFallbackBaseX;
  *y = tm.tmHeight > 0 ? int(tm.tmHeight) : kFallbackBaseY;
}

int ToPixelsX(int v, int base) { return (v * base + 2) / 4; }
int ToPixelsY(int v, int base) { return (v * base + 4) / 8; }

// By the control's own style: a dialog that is not shown yet still has its
// tab order (WM_INITDIALOG gives the first stop the focus before showing).
bool Reachable(HWND w) {
  DWORD style = DWORD(GetWindowLongPtrA(w, GWL_STYLE));
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Children with WS_EX_CONTROLPARENT (a property page in its sheet) lend
// their controls to the dialog's navigation.
void TabOrder(HWND parent, std::vector<HWND>* out) {
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD ex = DWORD(GetWindowLongPtrA(w, GWL_EXSTYLE));
    if (ex & WS_EX_CONTROLPARENT) {
      if (Reachable(w)) TabOrder(w, out);
      continue;
    }
    out->push_back(w);
  }
}

void DestroyState(DialogState* s) {
  {
    std::lock_guard<std::mutex> lock(g_states_mutex);
    LiveStates().erase(s);
  }
  if (s->owns_font) DeleteObject(s->font);
  delete s;
}


HWND FirstTabStop(HWND dialog) {
  std::vector<HWND> all;
  TabOrder(dialog, &all);
  for (HWND w : all)
    if (Reachable(w) && (GetWindowLongPtrA(w, GWL_STYLE) & WS_TABSTOP)) return w;
  return nullptr;
}

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

// The dialog proc's answer: for these messages the result itself, for all
// others the value it left in DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC);
}

void PaintDialog(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  DialogState* s = StateOf(hwnd);
  DWORD style = DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE));
  if (dc && s && !IsChildStyle(style) && (s->insets.left || s->insets.top)) {
    RECT r;
    GetClientRect(hwnd, &r);
    char caption[256] = "";
    GetWindowTextA(hwnd, caption, sizeof caption);
    HGDIOBJ old = SelectObject(dc, DefaultGuiFont());
    bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    paint::DrawWindowFrame(dc, r, caption, true, captioned, captioned && (style & WS_SYSMENU));
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

// The push button that Enter presses: the default one, else IDOK.
void PressDefault(HWND dialog) {
  LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

DialogState* StateOf(HWND dialog) {
  if (!dialog || GetClassLongPtrA(dialog, GCL_CBWNDEXTRA) < ULONG_PTR(kDialogExtra)) return nullptr;
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, kDialogStateSlot));
  return s && IsLive(s) ? s : nullptr;
}

RECT FrameInsets(DWORD style) {
  if (IsChildStyle(style)) return {0, 0, 0, 0};
  bool framed = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0 || (style & DS_MODALFRAME);
  // Framed once: by the window manager when one frames the windows, else here.
  if (!framed || WindowManagerFrames(style)) return {0, 0, 0, 0};
  int f = paint::kFrameWidth;
  int top = (style & WS_CAPTION) == WS_CAPTION ? f + paint::kCaptionHeight + 1 : f;
  return {f, top, f, f};
}

HWND CreateDialogFrom(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM init,
                      bool modal) {
  auto* state = new DialogState();
  {
    std::lock_guard<std::mutex> lock(g_states_mutex);
    LiveStates().insert(state);
  }
  state->modal = modal;
  if (modal) state->focus_before = GetFocus();
  state->proc = proc;
  state->font = TemplateFont(t, &state->owns_font);
  BaseUnits(state->font, &state->base_x, &state->base_y);
  state->insets = FrameInsets(t.style);
  int w = ToPixelsX(t.cx, state->base_x) + state->insets.left + state->insets.right;
  int h = ToPixelsY(t.cy, state->base_y) + state->insets.top + state->insets.bottom;
  int x = ToPixelsX(t.x, state->base_x), y = ToPixelsY(t.y, state->base_y);
  if (!IsChildStyle(t.style)) {
    // A popup dialog is centred on its owner (or the screen) when it asks
    // to be, and always when it is modal.
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (parent) GetWindowRect(parent, &over);
    if ((t.style & DS_CENTER) || modal) {
      x = over.left + (over.right - over.left - w) / 2;
      y = over.top + (over.bottom - over.top - h) / 2;
    } else {
      x += over.left;
      y += over.top;
    }
  }
  std::string cls = t.class_name.empty() ? std::string(kDialogClass) : t.class_name;
  // A dialog never paints over its controls, whatever order the window
  // system paints them in.
  DWORD style = (t.style & ~WS_VISIBLE) | WS_CLIPCHILDREN;
  // The record reaches the window with WM_NCCREATE (DefDlgProcA), so a
  // program's dialog class has it while handling WM_CREATE.
  HWND dialog = CreateWindowExA(t.ex_style, cls.c_str(), t.caption.c_str(), style, x, y, w, h, parent, nullptr,
                                instance, state);
  if (!dialog || StateOf(dialog) != state) {
    // Creation failed, or a class that does not pass WM_NCCREATE on: the
    // record goes unless the window's WM_NCDESTROY has taken it already.
    if (dialog) DestroyWindow(dialog);
    if (IsLive(state)) DestroyState(state);
    return nullptr;
  }
  for (const DialogItemTemplate& item : t.items) {
    int cx = ToPixelsX(item.x, state->base_x) + state->insets.left;
    int cy = ToPixelsY(item.y, state->base_y) + state->insets.top;
    int cw = ToPixelsX(item.cx, state->base_x), ch = ToPixelsY(item.cy, state->base_y);
    HWND c = CreateWindowExA(item.ex_style, item.class_name.c_str(), item.text.c_str(), item.style, cx, cy, cw, ch,
                             dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (!c) continue;  // a class nobody registered: the control is left out
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && item.class_name == "Button") state->default_id = item.id;
  }
  for (const DialogInitTemplate& in : t.init)
    for (const std::string& s : in.strings)
      SendDlgItemMessageA(dialog, in.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  if (proc) proc(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
  HWND first = FirstTabStop(dialog);
  if (!IsWindow(dialog)) return nullptr;
  LRESULT focus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
  if (!IsWindow(dialog)) return nullptr;  // the dialog ended itself while starting
  if (focus && first && !IsChildStyle(t.style)) SetFocus(first);
  if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

bool IsOwnerClose(HWND modal, const MSG& m) {
  if (m.message != WM_CLOSE || !m.hwnd) return false;
  for (HWND o = GetWindow(modal, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (o == m.hwnd) return true;
  return false;
}

bool OwnerClosePending(HWND modal) {
  MSG m;
  for (HWND o = GetWindow(modal, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (PeekMessageA(&m, o, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) && m.hwnd == o) return true;
  return false;
}

namespace {

// Cancel, as Escape would, and the end of it when the dialog ignores that.
void CancelModal(HWND dialog, DialogState* s, bool pump) {
  if (!s->ended) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    if (pump) PalixPumpMessages();
  }
  if (!s->ended) EndDialog(dialog, IDCANCEL);
}

// The keyboard goes back to the window that had it before the dialog, as
// it does when a modal dialog ends; else to the owner.
void GiveBackFocus(HWND before, HWND owner) {
  if (before && IsWindow(before) && IsWindowVisible(before) && IsWindowEnabled(before)) {
    SetFocus(before);
  } else if (owner && IsWindow(owner)) {
    SetActiveWindow(owner);
  }
}

}  // namespace

INT_PTR RunModal(HWND dialog, HWND owner) {
  DialogState* s = StateOf(dialog);
  if (!s) return -1;
  // Modal to the top-level window that owns the dialog (the parent given
  // may be a child of it).
  if (HWND top = GetWindow(dialog, GW_OWNER)) owner = top;
  bool owner_enabled = owner && IsWindowEnabled(owner);
  if (owner_enabled) EnableWindow(owner, FALSE);
  MSG closing{};
  if (!Headless() && OwnerClosePending(dialog)) CancelModal(dialog, s, false);
  if (!s->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  if (Headless()) {
    DialogScript script;
    if (!s->ended && TakeDialogScript(&script) && script.fn) script.fn(dialog, script.context);
    PalixPumpMessages();
    // Nobody answered: cancel.
    CancelModal(dialog, s, true);
  } else {
    MSG m;
    while (!s->ended) {
      BOOL got = GetMessageA(&m, nullptr, 0, 0);
      if (got <= 0) {
        if (got == 0) PostQuitMessage(int(m.wParam));  // the application's loop must see it too
        EndDialog(dialog, IDCANCEL);
        break;
      }
      if (IsOwnerClose(dialog, m)) {
        closing = m;
        CancelModal(dialog, s, false);
        break;
      }
      if (!IsDialogMessageA(dialog, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
  }
  INT_PTR result = s->result;
  HWND before = s->focus_before;
  if (owner_enabled) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  GiveBackFocus(before, owner);
  if (closing.hwnd) PostMessageA(closing.hwnd, WM_CLOSE, closing.wParam, closing.lParam);
  return result;
}

bool LoadTemplateText(HINSTANCE instance, LPCSTR name, WORD type, std::string* text) {
  HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(type));
  if (!found) return false;
  HGLOBAL data = LoadResource(instance, found);
  const char* bytes = static_cast<const char*>(LockResource(data));
  DWORD size = SizeofResource(instance, found);
  if (!bytes) return false;
  text->assign(bytes, size);
  return true;
}

void RegisterDialogClass() {
  WNDCLASSA wc{};
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = DialogProc;
  wc.cbWndExtra = kDialogExtra;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
}

}  // namespace ctl

using namespace ctl;

WIN32_API LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hwnd, msg, wParam, lParam);
    if (handled) return AnswersDirectly(msg) ? handled : GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
    if (msg == WM_INITDIALOG) return TRUE;  // not handled: the manager sets the focus
  }
  DialogState* s = StateOf(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      paint::Fill(reinterpret_cast<HDC>(wParam), r, paint::kFace);
      return 1;
    }
    case WM_PAINT:
      PaintDialog(hwnd);
      return 0;
    case WM_LBUTTONDOWN: {
      // The close box of the caption closes the dialog, as its system menu
      // would.
      DWORD style = DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE));
      bool own_caption = s && s->insets.top > 0;
      if (own_caption && (style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && !IsChildStyle(style)) {
        RECT r;
        GetClientRect(hwnd, &r);
        RECT box = paint::CloseBoxRect(r);
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        if (PtInRect(&box, p)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    case WM_CLOSE:
      // The close box (the window manager's, or our own caption's) is
      // Cancel, as Escape is.
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_GETFONT:
      return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    case WM_SETFONT:
      if (s && wParam) s->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case DM_GETDEFID:
      return s ? MAKELRESULT(s->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      if (!s) return FALSE;
      // The old default button loses its look, the new one gains it.
      HWND old = GetDlgItem(hwnd, s->default_id);
      if (old && (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      s->default_id = int(wParam);
      HWND now = GetDlgItem(hwnd, s->default_id);
      if (now && (SendMessageA(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND to = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                               : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND to = s && s->last_focus && IsWindow(s->last_focus) ? s->last_focus : FirstTabStop(hwnd);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      auto* created = cs ? static_cast<DialogState*>(cs->lpCreateParams) : nullptr;
      if (created && IsLive(created) && !s) {
        SetWindowLongPtrA(hwnd, kDialogStateSlot, reinterpret_cast<LONG_PTR>(created));
        SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(created->proc));
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY: {
      SetWindowLongPtrA(hwnd, kDialogStateSlot, 0);
      if (s) DestroyState(s);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

WIN32_API BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* s = StateOf(dialog);
  if (!s) return FALSE;
  s->ended = true;
  s->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

WIN32_API HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA text, HWND parent, DLGPROC proc,
                                          LPARAM init) {
  DialogTemplate t;
  if (!text || !ParseDialogTemplate(text, &t, nullptr)) return nullptr;
  return CreateDialogFrom(instance, t, parent, proc, init, false);
}

WIN32_API INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA text, HWND parent, DLGPROC proc,
                                          LPARAM init) {
  DialogTemplate t;
  if (!text || !ParseDialogTemplate(text, &t, nullptr)) return -1;
  HWND dialog = CreateDialogFrom(instance, t, parent, proc, init, true);
  if (!dialog) return -1;
  return RunModal(dialog, parent);
}

WIN32_API HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  std::string text;
  DialogTemplate t;
  if (!LoadTemplateText(instance, name, kRtDialog, &text) || !ParseDialogTemplate(text, &t, nullptr))
    return nullptr;
  return CreateDialogFrom(instance, t, parent, proc, init, false);
}

WIN32_API INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  std::string text;
  DialogTemplate t;
  if (!LoadTemplateText(instance, name, kRtDialog, &text) || !ParseDialogTemplate(text, &t, nullptr))
    return -1;
  HWND dialog = CreateDialogFrom(instance, t, parent, proc, init, true);
  if (!dialog) return -1;
  return RunModal(dialog, parent);
}

WIN32_API BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState* s = StateOf(dialog);
  if (!s || !rect) return FALSE;
  rect->left = ToPixelsX(rect->left, s->base_x);
  rect->right = ToPixelsX(rect->right, s->base_x);
  rect->top = ToPixelsY(rect->top, s->base_y);
  rect->bottom = ToPixelsY(rect->bottom, s->base_y);
  return TRUE;
}

WIN32_API LONG GetDialogBaseUnits(void) {
  int x, y;
  BaseUnits(DefaultGuiFont(), &x, &y);
  return MAKELONG(x, y);
}

WIN32_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  TabOrder(dialog, &all);
  std::vector<HWND> stops;
  for (HWND w : all)
    if (Reachable(w) && (GetWindowLongPtrA(w, GWL_STYLE) & WS_TABSTOP)) stops.push_back(w);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = size_t(it - stops.begin());
  size_t n = stops.size();
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

WIN32_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  TabOrder(dialog, &all);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return nullptr;
  // The group runs from the nearest WS_GROUP control at or before `control`
  // up to the next one.
  size_t i = size_t(it - all.begin());
  size_t start = i;
  while (start > 0 && !(GetWindowLongPtrA(all[start], GWL_STYLE) & WS_GROUP)) --start;
  size_t end = i + 1;
  while (end < all.size() && !(GetWindowLongPtrA(all[end], GWL_STYLE) & WS_GROUP)) ++end;
  size_t n = end - start;
  for (size_t k = 1; k < n; ++k) {
    size_t j = previous ? start + (i - start + n - k) % n : start + (i - start + k) % n;
    if (Reachable(all[j])) return all[j];
  }
  return control;
}

namespace {

// The tab control among a dialog's own children (a property sheet's, which
// holds its pages), or null.
HWND SheetTabs(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (std::strcmp(cls, WC_TABCONTROLA) == 0) return c;
  }
  return nullptr;
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up turn a property
// sheet's pages wherever the keyboard is in the sheet: its tab control
// turns them (asking the sheet first, as a click on a tab does). A focus
// left on the page that went is given to the tab control.
bool TurnSheetPage(HWND dialog, const MSG& msg) {
  if (msg.wParam != VK_TAB && msg.wParam != VK_NEXT && msg.wParam != VK_PRIOR) return false;
  if (GetKeyState(VK_CONTROL) >= 0) return false;
  HWND tabs = SheetTabs(dialog);
  if (!tabs) return false;
  SendMessageA(tabs, WM_KEYDOWN, msg.wParam, msg.lParam);
  HWND focus = GetFocus();
  if (!focus || !IsWindowVisible(focus)) SetFocus(tabs);
  return true;
}

}  // namespace

WIN32_API BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN && TurnSheetPage(dialog, *msg)) return TRUE;
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) {
            SetFocus(next);
            if (DialogState* s = StateOf(dialog)) s->last_focus = next;
          }
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = focus ? GetNextDlgGroupItem(dialog, focus, back) : nullptr;
          if (next && next != focus) {
            SetFocus(next);
            if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN:
          if (code & DLGC_DEFPUSHBUTTON || code & DLGC_UNDEFPUSHBUTTON) {
            SendMessageA(focus, BM_CLICK, 0, 0);  // Enter presses the focused push button
          } else {
            PressDefault(dialog);
          }
          return TRUE;
        case VK_ESCAPE:
          // Escape is Cancel, whether or not the dialog shows its button
          // (a sheet whose Cancel became Close still closes).
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        default:
          break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

WIN32_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

WIN32_API BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

WIN32_API UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (text && max > 0) text[0] = '\0';
    return 0;
  }
  return UINT(GetWindowTextA(c, text, max));
}

WIN32_API BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

WIN32_API UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? UINT(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

WIN32_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

WIN32_API BOOL PalixPressDialogButton(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || !IsWindowEnabled(c)) return FALSE;
  SendMessageA(c, BM_CLICK, 0, 0);
  return TRUE;
}

WIN32_API BOOL PalixDialogInsets(HWND dialog, LPRECT insets) {
  DialogState* s = StateOf(dialog);
  if (!s || !insets) return FALSE;
  *insets = s->insets;
  return TRUE;
}
