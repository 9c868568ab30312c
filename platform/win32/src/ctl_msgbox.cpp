#include "ctl_msgbox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ctl_control.h"
#include "ctl_display.h"
#include "dialog_box.h"
#include "user_internal.h"

namespace ctl {
namespace {

constexpr UINT kButtonsMask = MB_TYPEMASK;
constexpr UINT kIconMask = MB_ICONMASK;
constexpr UINT kDefaultMask = MB_DEFMASK;
constexpr UINT kIconHand = MB_ICONHAND, kIconQuestion = MB_ICONQUESTION, kIconExclamation = MB_ICONEXCLAMATION,
               kIconAsterisk = MB_ICONASTERISK;
enum ButtonId { kOk = IDOK, kCancel = IDCANCEL, kAbort = IDABORT, kRetry = IDRETRY, kIgnore = IDIGNORE, kYes = IDYES,
                kNo = IDNO };

constexpr int kMargin = 12;
constexpr int kIconTextGap = 14;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kTextButtonGap = 16;
constexpr int kMaxTextWidth = 420;
constexpr int kMinWidth = 160;
constexpr char kIconClass[] = "PalixMessageIcon";
constexpr char kDefaultCaption[] = PALIX_DEFAULT_CAPTION;

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> Buttons(UINT type) {
  switch (type & kButtonsMask) {
    case 1: return {{kOk, "OK"}, {kCancel, "Cancel"}};
    case 2: return {{kAbort, "&Abort"}, {kRetry, "&Retry"}, {kIgnore, "&Ignore"}};
    case 3: return {{kYes, "&Yes"}, {kNo, "&No"}, {kCancel, "Cancel"}};
    case 4: return {{kYes, "&Yes"}, {kNo, "&No"}};
    case 5: return {{kRetry, "&Retry"}, {kCancel, "Cancel"}};
    default: return {{kOk, "OK"}};
  }
}

bool HasIcon(UINT type) {
  UINT i = type & kIconMask;
  return i == kIconHand || i == kIconQuestion || i == kIconExclamation || i == kIconAsterisk;
}

paint::Icon IconOf(UINT type) {
  switch (type & kIconMask) {
    case kIconHand: return paint::Icon::Hand;
    case kIconQuestion: return paint::Icon::Question;
    case kIconExclamation: return paint::Icon::Exclamation;
    default: return paint::Icon::Information;
  }
}

// The icon is a small child window of its own so the dialog's default
// painting (frame and caption) stays as it is.
class MessageIcon : public Control {
 public:
  using Control::Control;

 protected:
  void Paint(HDC dc, const RECT& client) override {
    paint::Fill(dc, client, paint::kFace);
    paint::DrawIcon(dc, 0, 0, paint::Icon(GetDlgCtrlID(hwnd())));
  }
};

struct Box {
  std::string text;
  UINT type = 0;
  std::vector<ButtonSpec> buttons;
};

INT_PTR CALLBACK BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    int id = LOWORD(wParam);
    // Escape and the close box mean Cancel, and count only when the box
    // has a Cancel button (or just one button, which they then press).
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!box) return FALSE;
    bool known = false;
    for (const ButtonSpec& b : box->buttons) known |= b.id == id;
    if (!known && id == kCancel && box->buttons.size() == 1) {
      id = box->buttons[0].id;
      known = true;
    }
    if (known) EndDialog(dialog, id);
    return TRUE;
  }
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  return FALSE;
}

HWND g_last_box = nullptr;

// A box asked for without an owner by a thread whose window is active
// (a program's read error reported while it reads on its window's thread)
// belongs to that window, as a task-modal box would: centred on it, above
// it, and modal to it, so that the window cannot be closed or used from
// under the box. A thread with no window showing gets a box of its own.
HWND OwnerOfOwnerless() {
  HWND active = GetActiveWindow();
  if (!active || active == g_last_box || !IsWindowVisible(active)) return nullptr;
  palix::Lock lock(palix::GlobalMutex());
  auto w = palix::FindWindowRecord(active);
  return w && w->queue == palix::CurrentQueuePtr() ? active : nullptr;
}

}  // namespace

// The window system's message boxes: MessageBoxA logs the request and
// hands it here.
int DrawnMessageBox(void*, HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  int answer = Headless() ? PalixTakeMessageBoxAnswer(type) : 0;
  return PresentMessageBox(owner, text, caption, type, answer);
}

void InstallMessageBoxes() { PalixSetMessageBoxHandler(DrawnMessageBox, nullptr); }

HWND LastMessageBoxWindow() { return g_last_box && IsWindow(g_last_box) ? g_last_box : nullptr; }

int PresentMessageBox(HWND owner, const char* text, const char* caption, UINT type, int headless_answer) {
  static bool registered = [] {
    RegisterControlClass(kIconClass, ControlProc<MessageIcon>);
    return true;
  }();
  (void)registered;
  if (!owner) owner = OwnerOfOwnerless();
  if (g_last_box) {
    // The kept box may still be the active window that the caller took as
    // the owner: its own owner stands in.
    if (owner == g_last_box) owner = GetWindow(g_last_box, GW_OWNER);
    DestroyWindow(g_last_box);
    g_last_box = nullptr;
    if (owner && !IsWindow(owner)) owner = nullptr;
  }
  Box box;
  box.text = text ? text : "";
  box.type = type;
  box.buttons = Buttons(type);

  // Lay out in pixels: the icon, the wrapped text beside it, the buttons
  // centred under both.
  HFONT font = DefaultGuiFont();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE text_size = paint::MeasureWrapped(dc, box.text, kMaxTextWidth, paint::kNoPrefix | paint::kExpandTabs);
  int text_w = int(text_size.cx), text_h = int(text_size.cy);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);

  bool icon = HasIcon(type);
  int icon_w = icon ? paint::kIconSize + kIconTextGap : 0;
  int body_h = std::max(text_h, icon ? paint::kIconSize : 0);
  int buttons_w = int(box.buttons.size()) * kButtonWidth + int(box.buttons.size() - 1) * kButtonGap;
  int inner_w = std::max({icon_w + text_w, buttons_w, kMinWidth});
  int inner_h = body_h + kTextButtonGap + kButtonHeight;
  RECT insets = FrameInsets(WS_POPUP | WS_CAPTION | DS_MODALFRAME);
  int client_w = inner_w + 2 * kMargin, client_h = inner_h + 2 * kMargin;

  // The dialog template is in dialog units; the box is sized in pixels
  // after it is made.
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.ex_style = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
  t.caption = caption ? caption : kDefaultCaption;
  HWND dialog = CreateDialogFrom(nullptr, t, owner, BoxProc, reinterpret_cast<LPARAM>(&box), true);
  if (!dialog) return 0;
  int w = client_w + insets.left + insets.right, h = client_h + insets.top + insets.bottom;
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &over);
  SetWindowPos(dialog, HWND_TOPMOST, over.left + (over.right - over.left - w) / 2,
               over.top + (over.bottom - over.top - h) / 2, w, h, SWP_NOACTIVATE);
  int ox = insets.left + kMargin, oy = insets.top + kMargin;
  if (icon) {
    CreateWindowExA(0, kIconClass, "", WS_CHILD | WS_VISIBLE, ox, oy, paint::kIconSize, paint::kIconSize, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IconOf(type))), nullptr, nullptr);
  }
  int ty = oy + (body_h - text_h) / 2;
  HWND label = CreateWindowExA(0, WC_STATICA, box.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                               ox + icon_w, ty, text_w + 1, text_h, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), nullptr, nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  int bx = insets.left + kMargin + (inner_w - buttons_w) / 2;
  int by = oy + body_h + kTextButtonGap;
  size_t def = std::min<size_t>((type & kDefaultMask) >> 8, box.buttons.size() - 1);
  HWND def_button = nullptr;
  for (size_t i = 0; i < box.buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) style |= WS_GROUP;
    HWND b = CreateWindowExA(0, WC_BUTTONA, box.buttons[i].text, style, bx, by, kButtonWidth, kButtonHeight, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(box.buttons[i].id)), nullptr, nullptr);
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (i == def) def_button = b;
    bx += kButtonWidth + kButtonGap;
  }
  SendMessageA(dialog, DM_SETDEFID, WPARAM(box.buttons[def].id), 0);
  if (def_button) SetFocus(def_button);

  if (!Headless()) return int(RunModal(dialog, owner));
  HWND before = StateOf(dialog) ? StateOf(dialog)->focus_before : nullptr;
  // Headless: the box is shown and painted, the scripted answer pressed.
  ShowWindow(dialog, SW_SHOWNORMAL);
  UpdateWindow(dialog);
  PalixPumpMessages();
  // The scripted answer is what the box returns, whatever its buttons: the
  // stand-in for the user decides, as the message-box log promises.
  int answer = headless_answer;
  ShowWindow(dialog, SW_HIDE);
  SetWindowLongPtrA(dialog, DWLP_USER, 0);  // the box record ends with this call
  g_last_box = dialog;
  if (before && IsWindow(before)) SetFocus(before);
  return answer;
}

}  // namespace ctl

WIN32_API HWND PalixLastMessageBoxWindow(void) { return ctl::LastMessageBoxWindow(); }
