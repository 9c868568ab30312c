// "SysTabControl32": one row of tabs over a panel; the pages themselves are
// the parent's windows, placed in the panel's display area (TCM_ADJUSTRECT).
#include <vector>

#include "ctl_control.h"

namespace ctl {
namespace {

constexpr int kRowStart = 2;       // the first tab's left edge
constexpr int kTabPadding = 6;     // on each side of a tab's text
constexpr int kTabMinWidth = 40;
constexpr int kTabTextExtra = 6;   // a tab's height beyond one line of text
constexpr int kSelectedRise = 2;   // the selected tab stands this much taller and wider
constexpr int kPanelBorder = 4;    // from the panel's edge to the display area

struct Tab {
  std::string text;
  LPARAM data = 0;
};

class TabControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case TCM_GETITEMCOUNT: return LRESULT(tabs_.size());
      case TCM_INSERTITEMA: {
        auto* item = reinterpret_cast<const TCITEMA*>(lParam);
        if (!item) return -1;
        Tab t;
        if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
        t.data = item->lParam;
        size_t at = std::min(size_t(wParam), tabs_.size());
        tabs_.insert(tabs_.begin() + at, t);
        if (selected_ < 0) selected_ = 0;
        else if (int(at) <= selected_ && tabs_.size() > 1) ++selected_;
        Redraw();
        return LRESULT(at);
      }
      case TCM_SETITEMA: {
        auto* item = reinterpret_cast<const TCITEMA*>(lParam);
        if (!item || wParam >= tabs_.size()) return FALSE;
        if ((item->mask & TCIF_TEXT) && item->pszText) tabs_[wParam].text = item->pszText;
        Redraw();
        return TRUE;
      }
      case TCM_GETITEMA: {
        auto* item = reinterpret_cast<TCITEMA*>(lParam);
        if (!item || wParam >= tabs_.size()) return FALSE;
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
          const std::string& s = tabs_[wParam].text;
          size_t n = std::min(s.size(), size_t(item->cchTextMax - 1));
          s.copy(item->pszText, n);
          item->pszText[n] = '\0';
        }
        item->lParam = tabs_[wParam].data;
        return TRUE;
      }
      case TCM_DELETEITEM:
        if (wParam >= tabs_.size()) return FALSE;
        tabs_.erase(tabs_.begin() + wParam);
        if (selected_ >= int(tabs_.size())) selected_ = int(tabs_.size()) - 1;
        Redraw();
        return TRUE;
      case TCM_DELETEALLITEMS:
        tabs_.clear();
        selected_ = -1;
        Redraw();
        return TRUE;
      case TCM_GETCURSEL: return selected_;
      case TCM_SETCURSEL: {
        int old = selected_;
        if (wParam >= tabs_.size()) return -1;
        selected_ = int(wParam);
        Redraw();
        return old;
      }
      case TCM_GETITEMRECT:
        if (wParam >= tabs_.size() || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRect(int(wParam));
        return TRUE;
      case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        int top = RowHeight() + kPanelBorder;
        if (wParam) {  // display area to window rectangle
          r->left -= kPanelBorder;
          r->top -= top;
          r->right += kPanelBorder;
          r->bottom += kPanelBorder;
        } else {
          r->left += kPanelBorder;
          r->top += top;
          r->right -= kPanelBorder;
          r->bottom -= kPanelBorder;
        }
        return 0;
      }
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        for (int i = 0; i < int(tabs_.size()); ++i) {
          RECT r = TabRect(i);
          if (PtInRect(&r, p)) {
            SetFocus(hwnd());
            Choose(i);
            break;
          }
        }
        return 0;
      }
      case WM_KEYDOWN:
        if (GetKeyState(VK_CONTROL) < 0) {
          // The keys that turn a property sheet's pages, round from the
          // last to the first: Ctrl+Tab and Ctrl+Page Down the next,
          // Ctrl+Shift+Tab and Ctrl+Page Up the one before.
          const bool back = wParam == VK_PRIOR || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
          const int n = int(tabs_.size());
          if ((wParam == VK_TAB || wParam == VK_NEXT || wParam == VK_PRIOR) && n > 0)
            Choose(((selected_ < 0 ? 0 : selected_) + (back ? n - 1 : 1)) % n);
          return 0;
        }
        if (wParam == VK_LEFT && selected_ > 0) Choose(selected_ - 1);
        if (wParam == VK_RIGHT && selected_ + 1 < int(tabs_.size())) Choose(selected_ + 1);
        return 0;
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    paint::Fill(dc, client, paint::kFace);
    RECT panel{client.left, client.top + RowHeight(), client.right, client.bottom};
    RECT selected{0, 0, 0, 0};
    if (selected_ >= 0) selected = TabRect(selected_);
    for (int i = 0; i < int(tabs_.size()); ++i)
      if (i != selected_) paint::DrawTab(dc, TabRect(i), tabs_[i].text, false, false);
    paint::DrawTabPanel(dc, panel, selected);
    if (selected_ >= 0) paint::DrawTab(dc, selected, tabs_[selected_].text, true, Focused());
  }

 private:
  int RowHeight() const { return Measure("").cy + kTabTextExtra + kSelectedRise; }
  int TextWidth(const std::string& s) const { return Measure(s).cx; }

  // Tabs sit side by side from the left; the selected one is raised and
  // widened so that it overlaps its neighbours' edges.
  RECT TabRect(int index) const {
    int x = kRowStart;
    for (int i = 0; i < index; ++i) x += std::max(kTabMinWidth, TextWidth(tabs_[i].text) + 2 * kTabPadding);
    int w = std::max(kTabMinWidth, TextWidth(tabs_[index].text) + 2 * kTabPadding);
    int row = RowHeight();
    RECT r{x, kSelectedRise, x + w, row};
    if (index == selected_) r = {x - kSelectedRise, 0, x + w + kSelectedRise, row + 1};
    return r;
  }

  // A change asked of the parent first (TCN_SELCHANGING may refuse it), then
  // announced (TCN_SELCHANGE).
  void Choose(int index) {
    if (index == selected_) return;
    if (Notify(TCN_SELCHANGING)) return;
    selected_ = index;
    Redraw();
    Notify(TCN_SELCHANGE);
  }

  LRESULT Notify(UINT code) {
    HWND parent = GetParent(hwnd());
    if (!parent) return 0;
    NMHDR nm{hwnd(), UINT_PTR(GetDlgCtrlID(hwnd())), code};
    return SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
  }

  std::vector<Tab> tabs_;
  int selected_ = -1;
};

}  // namespace

void RegisterTabClass() { RegisterControlClass(WC_TABCONTROLA, ControlProc<TabControl>); }

}  // namespace ctl
