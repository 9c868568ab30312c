// "tooltips_class32": a small popup that shows a tool's text when the mouse
// rests over the tool. The owner relays its mouse messages (TTM_RELAYEVENT);
// the tip appears after the initial delay and goes after the auto-pop delay.
#include <algorithm>
#include <list>

#include "ctl_control.h"

namespace ctl {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr int kPadding = 3;        // between the frame and the text
constexpr int kCursorDrop = 20;    // the tip's top below the mouse point
constexpr UINT kDefaultInitial = 500;
constexpr size_t kMaxTipText = 80;

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{0, 0, 0, 0};
  std::string text;
};

class Tooltip : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case TTM_ADDTOOLA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!ti) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKA) t.text = ti->lpszText;
        tools_.push_back(t);
        return TRUE;
      }
      case TTM_DELTOOLA:
        if (Tool* t = Find(reinterpret_cast<const TOOLINFOA*>(lParam))) {
          if (t == current_) {
            Hide();
            current_ = nullptr;
          }
          tools_.remove_if([t](const Tool& x) { return &x == t; });
        }
        return 0;
      case TTM_NEWTOOLRECTA:
        if (Tool* t = Find(reinterpret_cast<const TOOLINFOA*>(lParam))) t->rect = reinterpret_cast<const TOOLINFOA*>(lParam)->rect;
        return 0;
      case TTM_UPDATETIPTEXTA:
        if (Tool* t = Find(reinterpret_cast<const TOOLINFOA*>(lParam))) {
          auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
          t->text = ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKA ? ti->lpszText : "";
          if (t == current_ && IsWindowVisible(hwnd())) Show();
        }
        return 0;
      case TTM_GETTEXTA:
        if (Tool* t = Find(reinterpret_cast<const TOOLINFOA*>(lParam))) {
          auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
          if (ti->lpszText) {
            // The caller's buffer holds kMaxTipText characters, as the
            // message's contract says; longer texts are cut.
            size_t n = std::min(t->text.size(), kMaxTipText - 1);
            t->text.copy(ti->lpszText, n);
            ti->lpszText[n] = '\0';
          }
        }
        return 0;
      case TTM_GETTOOLCOUNT: return LRESULT(tools_.size());
      case TTM_ACTIVATE: {
        bool was = active_;
        active_ = wParam != 0;
        if (!active_) Hide();
        // Activated while the mouse rests on a tool (a view that turns its
        // tip on once the mouse is over something worth a tip): the tip
        // shows after the initial delay, as when the mouse comes onto it.
        else if (!was && current_)
          SetTimer(hwnd(), kShowTimer, initial_, nullptr);
        return 0;
      }
      case TTM_SETDELAYTIME: SetDelay(UINT(wParam), int(short(LOWORD(lParam)))); return 0;
      case TTM_POP: Hide(); return 0;
      case TTM_RELAYEVENT:
        if (lParam) Relay(*reinterpret_cast<const MSG*>(lParam));
        return 0;
      case WM_TIMER:
        if (wParam == kShowTimer) {
          KillTimer(hwnd(), kShowTimer);
          if (current_ && active_) Show();
        } else if (wParam == kHideTimer) {
          Hide();
        }
        return 0;
      case WM_NCHITTEST: return HTTRANSPARENT;
      case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    paint::DrawTooltip(dc, client, current_ ? current_->text : std::string());
  }

 private:
  Tool* Find(const TOOLINFOA* ti) {
    if (!ti) return nullptr;
    for (Tool& t : tools_)
      if (t.hwnd == ti->hwnd && t.id == ti->uId) return &t;
    return nullptr;
  }

  // The tool under `pt` in `window`'s client coordinates.
  Tool* ToolAt(HWND window, POINT pt) {
    for (Tool& t : tools_) {
      if (t.flags & TTF_IDISHWND) {
        if (reinterpret_cast<HWND>(t.id) == window) return &t;
      } else if (t.hwnd == window && PtInRect(&t.rect, pt)) {
        return &t;
      }
    }
    return nullptr;
  }

  void SetDelay(UINT which, int ms) {
    if (ms < 0) ms = kDefaultInitial;  // -1 asks for the default
    switch (which) {
      case TTDT_INITIAL: initial_ = UINT(ms); break;
      case TTDT_AUTOPOP: autopop_ = UINT(ms); break;
      case TTDT_RESHOW: reshow_ = UINT(ms); break;
      case TTDT_AUTOMATIC:
        initial_ = UINT(ms);
        autopop_ = UINT(ms) * 10;
        reshow_ = UINT(ms) / 5;
        break;
      default: break;
    }
  }

  void Relay(const MSG& m) {
    switch (m.message) {
      case WM_MOUSEMOVE: {
        POINT pt{short(LOWORD(m.lParam)), short(HIWORD(m.lParam))};
        Tool* t = ToolAt(m.hwnd, pt);
        last_point_ = pt;
        last_window_ = m.hwnd;
        if (t == current_) return;
        bool was_shown = IsWindowVisible(hwnd()) != FALSE;
        Hide();
        current_ = t;
        if (t && active_) SetTimer(hwnd(), kShowTimer, was_shown ? reshow_ : initial_, nullptr);
        return;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        // A click puts the tip away until the mouse moves onto another tool.
        Hide();
        return;
      default:
        return;
    }
  }

  void Show() {
    if (!current_) return;
    SIZE sz = Measure(current_->text);
    int w = sz.cx + 2 * kPadding + 2, h = sz.cy + 2 * kPadding;
    // The window carries the text it shows, for whoever looks for the tip.
    SetWindowTextA(hwnd(), current_->text.c_str());
    POINT at = last_point_;
    if (last_window_) ClientToScreen(last_window_, &at);
    SetWindowPos(hwnd(), HWND_TOPMOST, at.x, at.y + kCursorDrop, w, h, SWP_NOACTIVATE);
    ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
    InvalidateRect(hwnd(), nullptr, TRUE);
    KillTimer(hwnd(), kHideTimer);
    if (autopop_) SetTimer(hwnd(), kHideTimer, autopop_, nullptr);
  }

  void Hide() {
    KillTimer(hwnd(), kShowTimer);
    KillTimer(hwnd(), kHideTimer);
    if (IsWindowVisible(hwnd())) ShowWindow(hwnd(), SW_HIDE);
  }

  std::list<Tool> tools_;  // a list, so that current_ stays valid as tools come and go
  Tool* current_ = nullptr;
  bool active_ = true;
  UINT initial_ = kDefaultInitial, autopop_ = kDefaultInitial * 10, reshow_ = kDefaultInitial / 5;
  POINT last_point_{0, 0};
  HWND last_window_ = nullptr;
};

}  // namespace

void RegisterTooltipClass() { RegisterControlClass(TOOLTIPS_CLASSA, ControlProc<Tooltip>, CS_SAVEBITS); }

}  // namespace ctl
