// "Button": push buttons, default push buttons, check boxes, radio buttons,
// group boxes and owner-drawn buttons.
#include "ctl_control.h"

namespace ctl {
namespace {

constexpr int kBoxTextGap = 4;   // between a check box or radio dot and its text
constexpr int kFocusPadding = 1;  // the focus rectangle around a box's text

// Turns mouse, keyboard and BM_ messages into two pieces of state, the check value and the pressed
// look, and ends a completed press in Click. The mouse path is press, capture, track, release; the
// space bar does the same without capture, and tracking_ tells the two apart. The type is read
// from the style bits whenever it is needed, because BM_SETSTYLE may change it.
class Button : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case BM_GETCHECK:
        return check_;
      case BM_SETCHECK:
        if (check_ != UINT(wParam)) {
          check_ = UINT(wParam) & 3;
          Redraw();
        }
        return 0;
      case BM_GETSTATE:
        // The check value sits in the low two bits, so the pushed and focus flags can be combined
        // with it: checked and focused gives 1 | 8 = 9.
        return check_ | (pushed_ ? BST_PUSHED : 0) | (Focused() ? BST_FOCUS : 0);
      case BM_SETSTATE:
        SetPushed(wParam != 0);
        return 0;
      case WM_CREATE:
        MarkTransparency();
        return Control::Handle(msg, wParam, lParam);
      case BM_SETSTYLE:
        SetWindowLongPtrA(hwnd(), GWL_STYLE, LONG_PTR((Style() & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        MarkTransparency();
        if (LOWORD(lParam)) Redraw();
        return 0;
      case BM_CLICK:
        Click();
        return 0;
      case WM_GETDLGCODE:
        return DialogCode();
      case WM_NCHITTEST:
        // A group box lets clicks through to what lies under it.
        return Type() == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
      case WM_LBUTTONDOWN:
      // Control classes are registered with CS_DBLCLKS, so the second press of a quick pair
      // arrives as a double click; it has to count as an ordinary press or that click would be
      // lost.
      case WM_LBUTTONDBLCLK:
        if (Type() == BS_GROUPBOX) return 0;
        SetFocus(hwnd());
        SetCapture(hwnd());
        tracking_ = true;
        SetPushed(true);
        return 0;
      case WM_MOUSEMOVE:
        if (tracking_) {
          // With the mouse captured, points left of or above the button are negative: -5 arrives
          // as 65531 and the cast to short restores it.
          POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
          RECT r = Client();
          SetPushed(PtInRect(&r, p) != FALSE);
        }
        return 0;
      case WM_LBUTTONUP:
        if (tracking_) {
          // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: with tracking_
          // still set, that case would drop pushed_ and the click below would not happen.
          tracking_ = false;
          ReleaseCapture();
          if (pushed_) {
            SetPushed(false);
            Click();
          }
        }
        return 0;
      case WM_CAPTURECHANGED:
        if (tracking_) {
          tracking_ = false;
          SetPushed(false);
        }
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_SPACE && Type() != BS_GROUPBOX) SetPushed(true);
        return 0;
      case WM_KEYUP:
        // pushed_ is tested so that a space bar pressed while another window had the focus does
        // not click here on release.
        if (wParam == VK_SPACE && pushed_) {
          SetPushed(false);
          Click();
        }
        return 0;
      case WM_KILLFOCUS:
        // Ends a press begun with the space bar, whose key-up will go elsewhere; a mouse press is
        // left to the capture messages.
        if (pushed_ && !tracking_) SetPushed(false);
        return Control::Handle(msg, wParam, lParam);
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    paint::ButtonState s;
    s.pushed = pushed_;
    s.focused = Focused();
    s.disabled = !Enabled();
    std::string text = Text();
    switch (Type()) {
      case BS_OWNERDRAW:
        DrawOwner(dc, client, s);
        return;
      case BS_GROUPBOX:
        paint::DrawGroupBox(dc, client, text, s.disabled);
        return;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        DrawBoxed(dc, client, text, s);
        return;
      default:
        s.is_default = Type() == BS_DEFPUSHBUTTON;
        paint::DrawPushButton(dc, client, text, s);
        return;
    }
  }

 private:
  UINT Type() const { return Style() & BS_TYPEMASK; }

  // A group box draws only its frame and label, over whatever lies inside
  // it: it is transparent, so a parent that clips its children still
  // paints its background there.
  void MarkTransparency() {
    LONG_PTR ex = GetWindowLongPtrA(hwnd(), GWL_EXSTYLE);
    if (Type() == BS_GROUPBOX && !(ex & WS_EX_TRANSPARENT)) SetWindowLongPtrA(hwnd(), GWL_EXSTYLE, ex | WS_EX_TRANSPARENT);
  }
  bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }

  LRESULT DialogCode() const {
    switch (Type()) {
      case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      case BS_PUSHBUTTON:
      case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case BS_GROUPBOX: return DLGC_STATIC;
      default: return DLGC_BUTTON;
    }
  }

  void SetPushed(bool on) {
    if (pushed_ == on) return;
    pushed_ = on;
    Redraw();
  }

  // The automatic types change their own check value first, so the parent already reads the new
  // one when BN_CLICKED arrives; plain check boxes and radio buttons leave that change to the
  // parent. A disabled button does neither.
  void Click() {
    if (!Enabled()) return;
    switch (Type()) {
      case BS_AUTOCHECKBOX:
        SendMessageA(hwnd(), BM_SETCHECK, check_ ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
      case BS_AUTO3STATE:
        // Cycles through unchecked 0, checked 1, indeterminate 2 and back: (2 + 1) % 3 = 0.
        SendMessageA(hwnd(), BM_SETCHECK, (check_ + 1) % 3, 0);
        break;
      case BS_AUTORADIOBUTTON:
        CheckInGroup();
        break;
      default:
        break;
    }
    NotifyParent(BN_CLICKED);
  }

  // An automatic radio button checks itself and clears the other radio
  // buttons of its group (the siblings from one WS_GROUP to the next).
  void CheckInGroup() {
    HWND parent = GetParent(hwnd());
    if (parent) {
      for (HWND w = GetNextDlgGroupItem(parent, hwnd(), FALSE); w && w != hwnd();
           w = GetNextDlgGroupItem(parent, w, FALSE)) {
        // A group may hold other kinds of control, so each one is asked what it is before its
        // check is cleared.
        LRESULT code = SendMessageA(w, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_RADIOBUTTON) SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    SendMessageA(hwnd(), BM_SETCHECK, BST_CHECKED, 0);
  }

  void DrawBoxed(HDC dc, const RECT& client, const std::string& text, const paint::ButtonState& s) {
    paint::Fill(dc, client, paint::kFace);
    int size = IsRadio() ? paint::kRadioSize : paint::kCheckBoxSize;
    bool left_text = (Style() & BS_LEFTTEXT) != 0;
    int top = client.top + (client.bottom - client.top - size) / 2;
    // For a box of 12 in a 100 by 20 client, top is 4, the box spans 0 to 12 and the label starts
    // at 16; with BS_LEFTTEXT the box spans 88 to 100 and the label ends at 84.
    RECT box{client.left, top, client.left + size, top + size};
    RECT label{client.left + size + kBoxTextGap, client.top, client.right, client.bottom};
    if (left_text) {
      box = {client.right - size, top, client.right, top + size};
      label = {client.left, client.top, client.right - size - kBoxTextGap, client.bottom};
    }
    if (IsRadio()) paint::DrawRadio(dc, box, check_ == BST_CHECKED, s);
    else paint::DrawCheckBox(dc, box, check_, s);
    SetTextColor(dc, paint::kText);
    paint::DrawLabel(dc, label, text, paint::kVCenter | (s.disabled ? unsigned(paint::kDisabled) : 0u));
    if (s.focused && !text.empty()) {
      SIZE sz = paint::MeasureLabel(dc, text);
      int y = client.top + (client.bottom - client.top - sz.cy) / 2;
      paint::DrawFocusRect(dc, {label.left - kFocusPadding, y - kFocusPadding,
                                label.left + sz.cx + kFocusPadding + 1, y + sz.cy + kFocusPadding});
    }
  }

  // The parent draws owner-drawn buttons (WM_DRAWITEM).
  void DrawOwner(HDC dc, const RECT& client, const paint::ButtonState& s) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd()));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) | (s.disabled ? ODS_DISABLED : 0);
    dis.hwndItem = hwnd();
    dis.hDC = dc;
    dis.rcItem = client;
    HWND parent = GetParent(hwnd());
    // dis lives on this stack frame, so the parent must finish drawing before SendMessageA returns
    // and may not keep the pointer.
    if (parent) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }

  UINT check_ = BST_UNCHECKED;
  bool pushed_ = false;
  // True while a mouse press that began on this button holds the capture, even when the pointer
  // has left it and pushed_ is false.
  bool tracking_ = false;
};

}  // namespace

void RegisterButtonClass() { RegisterControlClass(WC_BUTTONA, ControlProc<Button>); }

}  // namespace ctl
