// What every control class shares: its state object hung on the window's
// extra bytes, the font it draws with, painting through BeginPaint, and the
// notifications it sends its parent.
#pragma once

#include <string>
#include <string_view>

#include "ctl_painter.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/user.h"

namespace ctl {

// Slot of the control's state object in its window's extra bytes.
constexpr int kStateSlot = 0;

// The font controls draw with when none is set: "MS Sans Serif" 8 point.
HFONT DefaultGuiFont();

// `text` measured in `font` on a screen DC, as Control::Measure.
SIZE MeasureIn(HFONT font, std::string_view text);

class Control {
 public:
  explicit Control(HWND hwnd) : hwnd_(hwnd) {}
  virtual ~Control() = default;

  // Handles one message; what it does not handle goes to DefWindowProcA.
  virtual LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  virtual void Paint(HDC dc, const RECT& client) = 0;

  HWND hwnd() const { return hwnd_; }
  DWORD Style() const { return DWORD(GetWindowLongPtrA(hwnd_, GWL_STYLE)); }
  bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
  bool Focused() const { return GetFocus() == hwnd_; }
  std::string Text() const;
  RECT Client() const;
  // The font set with WM_SETFONT, else the dialog font.
  HFONT Font() const;
  void Redraw() { InvalidateRect(hwnd_, nullptr, TRUE); }
  // `text` measured in this control's font as the painter draws it; an
  // empty text gives width 0 and the height of one line.
  SIZE Measure(std::string_view text) const { return MeasureIn(Font(), text); }
  // WM_COMMAND to the parent with this control's id and `code`.
  void NotifyParent(UINT code);

 private:
  HWND hwnd_;
  HFONT font_ = nullptr;
};


// The window procedure of control class T: makes the state object at
// WM_NCCREATE and deletes it after WM_NCDESTROY.
template <typename T>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, kStateSlot));
  if (msg == WM_NCCREATE && !self) {
    self = new T(hwnd);
    SetWindowLongPtrA(hwnd, kStateSlot, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  LRESULT r = self->Handle(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, kStateSlot, 0);
    delete self;
  }
  return r;
}

// Registers a control class with room for its state pointer.
void RegisterControlClass(const char* name, WNDPROC proc, UINT style = 0);

}  // namespace ctl
