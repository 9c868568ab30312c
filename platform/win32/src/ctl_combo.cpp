// "ComboBox", the drop-down list kind: a field showing the selected string
// and a button that opens the list below it ("ComboLBox", a popup window).
#include <algorithm>
#include <cctype>
#include <vector>

#include "ctl_control.h"

namespace ctl {
namespace {

constexpr int kFieldPadding = 8;  // the closed combo's height beyond one line of text
constexpr int kListItemPadding = 2;
constexpr int kListBorder = 1;
constexpr char kListClass[] = "ComboLBox";

struct Entry {
  std::string text;
  LPARAM data = 0;
};

class Combo;

// The open list: a popup that takes the mouse until an item is chosen or
// the user clicks elsewhere.
class DropList : public Control {
 public:
  using Control::Control;
  // Not owned. The combo destroys this list in CloseList, also from its own WM_DESTROY, so the
  // pointer holds for as long as the list is open.
  Combo* owner = nullptr;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  int ItemAt(POINT p) const;
  int hot_ = -1;
};

// Keeps the entries and the selection; the open list holds no copy of the entries but reads them
// through its owner pointer. Selection changes made by message pass by_user as false and stay
// silent, while keys and clicks in the list notify the parent with CBN_SELCHANGE.
class Combo : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The creation height covers the open list as well; it has to be saved before FitHeight
        // shrinks the window to the closed field.
        list_height_ = cs->cy;
        FitHeight();
        return 0;
      }
      case WM_SETFONT: {
        LRESULT r = Control::Handle(msg, wParam, lParam);
        // The base class must store the font first, because FitHeight measures with it.
        FitHeight();
        return r;
      }
      case WM_DESTROY:
        CloseList(false);
        return 0;
      case CB_ADDSTRING: return Insert(-1, lParam);
      case CB_INSERTSTRING: return Insert(int(wParam), lParam);
      case CB_DELETESTRING:
        if (wParam >= entries_.size()) return CB_ERR;
        entries_.erase(entries_.begin() + wParam);
        // The selection follows its entry: with 3 selected, deleting 1 makes it 2, and deleting 3
        // itself leaves none.
        if (selected_ == int(wParam)) selected_ = -1;
        else if (selected_ > int(wParam)) --selected_;
        Redraw();
        return LRESULT(entries_.size());
      case CB_RESETCONTENT:
        entries_.clear();
        selected_ = -1;
        Redraw();
        return CB_OKAY;
      case CB_GETCOUNT: return LRESULT(entries_.size());
      case CB_GETCURSEL: return selected_;
      case CB_SETCURSEL:
        // An index out of range clears the selection and answers CB_ERR.
        if (int(wParam) < 0 || wParam >= entries_.size()) {
          Select(-1, false);
          return CB_ERR;
        }
        Select(int(wParam), false);
        return selected_;
      case CB_GETLBTEXTLEN:
        return wParam < entries_.size() ? LRESULT(entries_[wParam].text.size()) : CB_ERR;
      case CB_GETLBTEXT: {
        if (wParam >= entries_.size() || !lParam) return CB_ERR;
        const std::string& t = entries_[wParam].text;
        // The caller's buffer must hold the length from CB_GETLBTEXTLEN plus one; copy writes no
        // terminator, so the next line adds it.
        t.copy(reinterpret_cast<char*>(lParam), t.size());
        reinterpret_cast<char*>(lParam)[t.size()] = '\0';
        return LRESULT(t.size());
      }
      case CB_GETITEMDATA: return wParam < entries_.size() ? entries_[wParam].data : CB_ERR;
      case CB_SETITEMDATA:
        if (wParam >= entries_.size()) return CB_ERR;
        entries_[wParam].data = lParam;
        return CB_OKAY;
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
      case CB_SELECTSTRING: {
        int found = Find(int(wParam), reinterpret_cast<const char*>(lParam), msg == CB_FINDSTRINGEXACT);
        if (msg == CB_SELECTSTRING && found >= 0) Select(found, false);
        return found;
      }
      case CB_SHOWDROPDOWN:
        if (wParam) OpenList();
        else CloseList(false);
        return TRUE;
      case CB_GETDROPPEDSTATE: return list_ != nullptr;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN:
        SetFocus(hwnd());
        if (list_) CloseList(false);
        else OpenList();
        return 0;
      case WM_KEYDOWN:
        return Key(UINT(wParam));
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        NotifyParent(msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return Control::Handle(msg, wParam, lParam);
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

  const std::vector<Entry>& entries() const { return entries_; }
  int selected() const { return selected_; }
  HFONT font() const { return Font(); }

  // The list closes: with a choice, the selection changes and the parent
  // hears of it as the user's change.
  void CloseList(bool chosen, int index = -1) {
    if (!list_) return;
    HWND list = list_;
    // Cleared before the window is destroyed, so a nested call returns at the test above and
    // painting shows the combo closed.
    list_ = nullptr;
    DestroyWindow(list);
    Redraw();
    if (chosen) {
      // Select runs before the closing notifications, so a parent asking for the selection there
      // gets the new one. Choosing the same entry again sends no CBN_SELCHANGE.
      if (index != selected_) Select(index, true);
      NotifyParent(CBN_SELENDOK);
    } else {
      NotifyParent(CBN_SELENDCANCEL);
    }
    NotifyParent(CBN_CLOSEUP);
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    std::string text = selected_ >= 0 ? entries_[selected_].text : std::string();
    paint::DrawComboBox(dc, client, text, Focused() && !list_, !Enabled(), list_ != nullptr);
  }

 private:
  LRESULT Insert(int at, LPARAM text) {
    Entry e;
    e.text = text ? reinterpret_cast<const char*>(text) : "";
    if (at < 0 || at > int(entries_.size())) at = int(entries_.size());
    // Sorting overrides the requested index. Equal texts go after the ones already there, and the
    // comparison is by character value, so "Z" comes before "a".
    if (Style() & CBS_SORT) {
      at = 0;
      while (at < int(entries_.size()) && entries_[at].text <= e.text) ++at;
    }
    entries_.insert(entries_.begin() + at, e);
    // Keeps the same entry selected: with 1 selected, an insertion at 1 makes it 2. No selection,
    // -1, stays as it is, since at is not negative here.
    if (selected_ >= at) ++selected_;
    return at;
  }

  // First entry after `after` whose text starts with (or equals) `s`, any case.
  int Find(int after, const char* s, bool exact) const {
    if (!s) return CB_ERR;
    std::string want = s;
    int n = int(entries_.size());
    for (int k = 1; k <= n; ++k) {
      // Starts behind after and wraps round to end on it: for 4 entries and after 2 the order is
      // 3, 0, 1, 2. A negative after goes from 0 upwards instead.
      int i = (after + k + n) % n;
      if (after < 0) i = k - 1;
      const std::string& t = entries_[i].text;
      // Also guarantees that EqualsPrefix, which does not check the length of t, stays within it;
      // with equal sizes a prefix match is a full match.
      if (exact ? t.size() != want.size() : t.size() < want.size()) continue;
      if (EqualsPrefix(t, want)) return i;
    }
    return CB_ERR;
  }
  static bool EqualsPrefix(const std::string& t, const std::string& want) {
    for (size_t i = 0; i < want.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(t[i])) != std::tolower(static_cast<unsigned char>(want[i])))
        return false;
    return true;
  }

  void Select(int index, bool by_user) {
    if (index == selected_) return;
    selected_ = index;
    Redraw();
    if (by_user) NotifyParent(CBN_SELCHANGE);
  }

  LRESULT Key(UINT key) {
    int n = int(entries_.size());
    if (n == 0) return 0;
    int next = selected_;
    switch (key) {
      // The clamping also covers no selection: from -1, up gives max(0, -2) = 0 and down gives
      // min(n - 1, 0) = 0.
      case VK_UP: case VK_LEFT: next = std::max(0, selected_ - 1); break;
      case VK_DOWN: case VK_RIGHT: next = std::min(n - 1, selected_ + 1); break;
      case VK_HOME: next = 0; break;
      case VK_END: next = n - 1; break;
      case VK_F4: list_ ? CloseList(false) : OpenList(); return 0;
      case VK_ESCAPE: CloseList(false); return 0;
      case VK_RETURN: if (list_) CloseList(true, selected_); return 0;
      default: return 0;
    }
    Select(next, true);
    return 0;
  }

  void FitHeight() {
    int h = Measure("").cy + kFieldPadding;
    RECT r = Client();
    SetWindowPos(hwnd(), nullptr, 0, 0, r.right - r.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void OpenList();

  std::vector<Entry> entries_;
  int selected_ = -1;
  int list_height_ = 0;
  HWND list_ = nullptr;
};

// Painting, hit testing and the height of the list all use this, so rows and clicks agree.
int ItemHeight(HFONT font) { return MeasureIn(font, "").cy + kListItemPadding; }

void Combo::OpenList() {
  if (list_ || entries_.empty()) return;
  NotifyParent(CBN_DROPDOWN);
  RECT r;
  GetWindowRect(hwnd(), &r);
  int item = ItemHeight(Font());
  int wanted = int(entries_.size()) * item + 2 * kListBorder;
  int room = std::max(list_height_ - (r.bottom - r.top), item + 2 * kListBorder);
  int h = std::min(wanted, std::max(room, wanted));
  // The combo's this pointer reaches DropList as lpCreateParams in WM_CREATE, which runs before
  // CreateWindowExA returns and list_ is set.
  list_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kListClass, "", WS_POPUP, r.left, r.bottom,
                          r.right - r.left, h, hwnd(), nullptr, nullptr, this);
  if (!list_) return;
  // Shown without activation, so the focus and the keys stay with the combo; the capture brings
  // clicks outside the list to it, which close it.
  ShowWindow(list_, SW_SHOWNOACTIVATE);
  SetCapture(list_);
  Redraw();
}

LRESULT DropList::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      owner = static_cast<Combo*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
      hot_ = owner ? owner->selected() : -1;
      return 0;
    case WM_MOUSEMOVE: {
      int i = ItemAt({short(LOWORD(lParam)), short(HIWORD(lParam))});
      if (i >= 0 && i != hot_) {
        hot_ = i;
        Redraw();
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN: {
      POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
      RECT r = Client();
      // The release that follows the opening click lands on the combo, outside the list, and is
      // ignored; dragging into the list and releasing there chooses an entry at once.
      if (!PtInRect(&r, p)) {
        if (msg == WM_LBUTTONDOWN && owner) owner->CloseList(false);  // a click elsewhere
        return 0;
      }
      if (msg == WM_LBUTTONUP && owner) owner->CloseList(true, ItemAt(p));
      return 0;
    }
    case WM_CAPTURECHANGED:
      return 0;
    default:
      return Control::Handle(msg, wParam, lParam);
  }
}

int DropList::ItemAt(POINT p) const {
  if (!owner) return -1;
  // With rows 15 high, y 16 gives (16 - 1) / 15 = row 1. For y 0 the division rounds -1 / 15 to 0,
  // so the top border needs its own test below.
  int i = (p.y - kListBorder) / ItemHeight(owner->font());
  return (p.y >= kListBorder && i < int(owner->entries().size())) ? i : -1;
}

void DropList::Paint(HDC dc, const RECT& client) {
  paint::Fill(dc, client, paint::kWindow);
  paint::FrameRect1(dc, client, paint::kText);
  if (!owner) return;
  // The list draws in the combo's font, the one its row height is measured in; the WM_PAINT case
  // in Control puts the old font back.
  SelectObject(dc, owner->font());
  int h = ItemHeight(owner->font());
  for (size_t i = 0; i < owner->entries().size(); ++i) {
    RECT r{kListBorder, kListBorder + int(i) * h, client.right - kListBorder, kListBorder + int(i + 1) * h};
    paint::DrawListItem(dc, r, owner->entries()[i].text, int(i) == hot_);
  }
}

}  // namespace

void RegisterComboClasses() {
  RegisterControlClass(WC_COMBOBOXA, ControlProc<Combo>);
  RegisterControlClass(kListClass, ControlProc<DropList>, CS_SAVEBITS);
}

}  // namespace ctl
