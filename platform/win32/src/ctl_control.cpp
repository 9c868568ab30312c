/*
 * Gives the controls their common behaviour. A derived class handles its own messages first and
 * passes the rest to Control::Handle, which keeps the font, redraws on state changes and wraps
 * Paint in BeginPaint and EndPaint with the font already selected. What it does not know goes to
 * DefWindowProcA, as does new window text before the redraw.
 */
#include "ctl_control.h"

namespace ctl {

namespace {
constexpr int kDefaultFontHeight = -11;  // 8 points at 96 pixels per inch
}

HFONT DefaultGuiFont() {
  // Created on first use and shared by the controls without a font of their own, so no control may
  // delete it.
  static HFONT font = CreateFontA(kDefaultFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  return font;
}

SIZE MeasureIn(HFONT font, std::string_view text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE sz = paint::MeasureLabel(dc, text);
  if (text.empty()) sz = {0, paint::LineHeight(dc)};
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return sz;
}

LRESULT Control::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_ERASEBKGND:
      return 1;  // the paint routine covers the whole control
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      if (dc) {
        HGDIOBJ old = SelectObject(dc, Font());
        Paint(dc, Client());
        SelectObject(dc, old);
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd_, msg, wParam, lParam);
      Redraw();
      return r;
    }
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw();  // the look follows the state
      return 0;
    default:
      return DefWindowProcA(hwnd_, msg, wParam, lParam);
  }
}

std::string Control::Text() const {
  int n = GetWindowTextLengthA(hwnd_);
  // One extra character for the terminator, which the resize below cuts off again.
  std::string s(size_t(n) + 1, '\0');
  n = GetWindowTextA(hwnd_, s.data(), n + 1);
  s.resize(size_t(n > 0 ? n : 0));
  return s;
}

RECT Control::Client() const {
  RECT r{0, 0, 0, 0};
  GetClientRect(hwnd_, &r);
  return r;
}

HFONT Control::Font() const { return font_ ? font_ : DefaultGuiFont(); }

void Control::NotifyParent(UINT code) {
  HWND parent = GetParent(hwnd_);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), code), reinterpret_cast<LPARAM>(hwnd_));
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSA wc{};
  wc.style = style | CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  // Room for the one pointer that ControlProc keeps at kStateSlot; extra bytes start as zero,
  // which ControlProc takes as no object yet.
  wc.cbWndExtra = int(sizeof(void*));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace ctl
