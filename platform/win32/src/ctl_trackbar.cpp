// "msctls_trackbar32": a thumb moved along a channel between a minimum and
// a maximum, by mouse, keys or messages. The parent hears of each user move
// as WM_HSCROLL (horizontal) or WM_VSCROLL (vertical).
#include <algorithm>
#include <vector>

#include "ctl_control.h"

namespace ctl {
namespace {

// Along the channel these give a travel start of 4 and a thumb centre 5 pixels past its leading
// edge. At either end of the range the thumb overhangs the channel by 4 pixels.
constexpr int kEdge = 8;          // from each end of the control to the channel
constexpr int kThumbAlong = 11;   // the thumb's size along the channel
constexpr int kThumbAcross = 21;  // and across it
constexpr int kChannelWidth = 4;
constexpr int kTickLength = 3;
constexpr int kTickGap = 2;       // between the thumb and the ticks
constexpr LONG kDefaultMax = 100;

// Position and range are kept as values, and pixel places are worked out afresh from the client
// size and style at each use, so a resize or style change leaves nothing stale. Messages change
// the values through SetPos and SetRange without telling the parent; keys and mouse go through the
// same setters and then call Notify.
class Trackbar : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case TBM_GETPOS: return pos_;
      case TBM_GETRANGEMIN: return min_;
      case TBM_GETRANGEMAX: return max_;
      case TBM_GETLINESIZE: return line_;
      case TBM_GETPAGESIZE: return page_;
      case TBM_SETPOS:
        SetPos(LONG(lParam), wParam != 0);
        return 0;
      case TBM_SETRANGE:
        // Both ends are packed into one LPARAM as signed 16-bit halves, so the cast through short
        // keeps a minimum of -10 from turning into 65526. The two messages below carry a full LONG
        // each.
        SetRange(LONG(short(LOWORD(lParam))), LONG(short(HIWORD(lParam))), wParam != 0);
        return 0;
      case TBM_SETRANGEMIN:
        SetRange(LONG(lParam), max_, wParam != 0);
        return 0;
      case TBM_SETRANGEMAX:
        SetRange(min_, LONG(lParam), wParam != 0);
        return 0;
      case TBM_SETLINESIZE: {
        LONG old = line_;
        line_ = LONG(lParam);
        return old;
      }
      case TBM_SETPAGESIZE: {
        LONG old = page_;
        page_ = LONG(lParam);
        return old;
      }
      case TBM_SETTICFREQ:
        // Ticks() steps by this value, so a frequency of 0 would keep its loop from ever
        // advancing.
        freq_ = std::max<LONG>(1, LONG(wParam));
        Redraw();
        return 0;
      case TBM_SETTIC:
        if (LONG(lParam) <= min_ || LONG(lParam) >= max_) return FALSE;
        tics_.push_back(LONG(lParam));
        Redraw();
        return TRUE;
      case TBM_CLEARTICS:
        tics_.clear();
        if (wParam) Redraw();
        return 0;
      case TBM_GETNUMTICS: return (Style() & TBS_NOTICKS) ? 0 : LRESULT(Ticks().size());
      case TBM_GETTHUMBRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect();
        return 0;
      case TBM_GETCHANNELRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ChannelRect();
        return 0;
      // Without this, IsDialogMessageA would use the arrow keys to move between the controls of a
      // group.
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:  // a quick second click pages on as the first did
        return MouseDown({short(LOWORD(lParam)), short(HIWORD(lParam))});
      case WM_MOUSEMOVE:
        // While captured, the mouse can be left of or above the control, so the coordinates must
        // be read as signed.
        if (dragging_) Drag({short(LOWORD(lParam)), short(HIWORD(lParam))});
        return 0;
      case WM_LBUTTONUP:
        if (dragging_) {
          // The flag is cleared before the capture goes, because ReleaseCapture brings
          // WM_CAPTURECHANGED back into this method. The redraw at the end shows the thumb
          // released.
          dragging_ = false;
          ReleaseCapture();
          Notify(TB_THUMBPOSITION, pos_);
          Notify(TB_ENDTRACK, 0);
          Redraw();
        } else if (paging_) {
          paging_ = false;
          ReleaseCapture();
          Notify(TB_ENDTRACK, 0);
        }
        return 0;
      case WM_CAPTURECHANGED:
        // A capture lost to another window ends the drag or page click where it stands, with no
        // further message to the parent.
        dragging_ = paging_ = false;
        return 0;
      case WM_KEYDOWN: return Key(UINT(wParam));
      case WM_KEYUP:
        // A held key repeats WM_KEYDOWN and so moves many times, but its release ends the whole
        // run with one TB_ENDTRACK.
        if (IsMoveKey(UINT(wParam))) Notify(TB_ENDTRACK, 0);
        return 0;
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  // The order matters: the thumb goes last because it overlaps the channel.
  void Paint(HDC dc, const RECT& client) override {
    paint::Fill(dc, client, paint::kFace);
    if (Focused()) paint::DrawFocusRect(dc, client);
    paint::DrawTrackChannel(dc, ChannelRect());
    if (!(Style() & TBS_NOTICKS)) {
      for (LONG v : Ticks()) DrawTick(dc, v);
    }
    if (!(Style() & TBS_NOTHUMB)) paint::DrawTrackThumb(dc, ThumbRect(), Vertical(), Pointed(), dragging_);
  }

 private:
  bool Vertical() const { return (Style() & TBS_VERT) != 0; }
  // Ticks on one side give a thumb pointing at them; none or both, a block.
  bool Pointed() const { return !(Style() & (TBS_NOTICKS | TBS_BOTH)); }
  // TBS_BOTH outweighs TBS_TOP. Below or right is the absence of TBS_TOP, not a bit of its own.
  bool TicksBefore() const { return (Style() & TBS_BOTH) || (Style() & TBS_TOP); }  // above / left
  bool TicksAfter() const { return (Style() & TBS_BOTH) || !(Style() & TBS_TOP); }

  int Along() const {
    RECT r = Client();
    return Vertical() ? r.bottom - r.top : r.right - r.left;
  }
  int Across() const {
    RECT r = Client();
    return Vertical() ? r.right - r.left : r.bottom - r.top;
  }
  // Where the thumb's leading edge lies across the control.
  int ThumbAcrossStart() const {
    if (Style() & TBS_NOTICKS || Style() & TBS_BOTH) return std::max(0, (Across() - kThumbAcross) / 2);
    int reserve = kTickGap + kTickLength;
    int start = (Across() - kThumbAcross - reserve) / 2;
    if (TicksBefore()) start += reserve;
    return std::max(0, start);
  }
  // The span the thumb's leading edge moves along.
  int TravelStart() const { return kEdge - kThumbAlong / 2 + kChannelWidth / 2 - 1; }
  int Travel() const { return std::max(0, Along() - 2 * TravelStart() - kThumbAlong); }

  // Rounds to the nearest pixel. With a range of 0 to 100 and a control 219 long, travel is 200,
  // so 50 lies at 4 + (50 * 200 + 50) / 100 = 104. An empty range puts the thumb at the start and
  // avoids a division by zero.
  int OffsetOf(LONG v) const {
    if (max_ <= min_) return TravelStart();
    return TravelStart() + int((int64_t(v - min_) * Travel() + (max_ - min_) / 2) / (max_ - min_));
  }
  // The inverse of OffsetOf: in that same control, offset 105 gives (101 * 100 + 100) / 200 = 51.
  // Offsets beyond the travel clamp to the ends, so a drag may run past the control.
  LONG ValueAt(int offset) const {
    if (Travel() == 0) return min_;
    int64_t v = min_ + (int64_t(offset - TravelStart()) * (max_ - min_) + Travel() / 2) / Travel();
    return LONG(std::clamp<int64_t>(v, min_, max_));
  }

  // Lets the geometry be written once in along and across terms; only here do they become x and y.
  RECT Make(int along0, int along1, int across0, int across1) const {
    return Vertical() ? RECT{across0, along0, across1, along1} : RECT{along0, across0, along1, across1};
  }
  RECT ThumbRect() const {
    int a = OffsetOf(pos_), c = ThumbAcrossStart();
    return Make(a, a + kThumbAlong, c, c + kThumbAcross);
  }
  RECT ChannelRect() const {
    int c = ThumbAcrossStart() + (kThumbAcross - kChannelWidth) / 2;
    if (Pointed()) c = ThumbAcrossStart() + kThumbAcross / 3 - kChannelWidth / 2;
    return Make(kEdge, Along() - kEdge, c, c + kChannelWidth);
  }

  std::vector<LONG> Ticks() const {
    std::vector<LONG> v;
    if (!(Style() & TBS_AUTOTICKS) && tics_.empty()) {
      v = {min_, max_};
      return v;
    }
    // A frequency that does not divide the range still gets a tick at its end: 0 to 100 by 30
    // gives 0, 30, 60, 90, and the check below adds 100.
    if (Style() & TBS_AUTOTICKS)
      for (LONG t = min_; t <= max_; t += freq_) v.push_back(t);
    for (LONG t : tics_) v.push_back(t);
    if (v.empty() || v.back() != max_) v.push_back(max_);
    return v;
  }

  void DrawTick(HDC dc, LONG v) {
    // Half the thumb's size is added so that the tick meets the middle of the thumb when it stands
    // at that value.
    int a = OffsetOf(v) + kThumbAlong / 2;
    int c0 = ThumbAcrossStart();
    if (TicksBefore()) {
      int c = c0 - kTickGap - kTickLength;
      Vertical() ? paint::DrawTick(dc, c, a, true, kTickLength) : paint::DrawTick(dc, a, c, false, kTickLength);
    }
    if (TicksAfter()) {
      int c = c0 + kThumbAcross + kTickGap;
      Vertical() ? paint::DrawTick(dc, c, a, true, kTickLength) : paint::DrawTick(dc, a, c, false, kTickLength);
    }
  }

  void SetRange(LONG lo, LONG hi, bool redraw) {
    min_ = lo;
    // A reversed range collapses onto its minimum: 50 to 20 becomes 50 to 50. std::clamp needs its
    // bounds in order, here and in SetPos.
    max_ = std::max(lo, hi);
    pos_ = std::clamp(pos_, min_, max_);
    if (redraw) Redraw();
  }

  void SetPos(LONG v, bool redraw) {
    pos_ = std::clamp(v, min_, max_);
    if (redraw) Redraw();
  }

  // Tells the parent of a move by the user.
  void Notify(UINT code, LONG pos) {
    HWND parent = GetParent(hwnd());
    if (!parent) return;
    // The position has only the high 16 bits of the word; TBM_GETPOS returns it whole. Callers
    // store the new position first, so a parent that asks while handling the message gets the
    // current one.
    WPARAM w = MAKEWPARAM(code, (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? pos : 0);
    SendMessageA(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(hwnd()));
  }

  void MoveBy(LONG delta, UINT code) {
    // The parent hears of the key or click even at the end of the range.
    SetPos(pos_ + delta, true);
    Notify(code, pos_);
  }

  static bool IsMoveKey(UINT k) {
    return k == VK_UP || k == VK_DOWN || k == VK_LEFT || k == VK_RIGHT || k == VK_PRIOR || k == VK_NEXT ||
           k == VK_HOME || k == VK_END;
  }

  LRESULT Key(UINT key) {
    switch (key) {
      case VK_UP: case VK_LEFT: MoveBy(-line_, TB_LINEUP); break;
      case VK_DOWN: case VK_RIGHT: MoveBy(line_, TB_LINEDOWN); break;
      case VK_PRIOR: MoveBy(-page_, TB_PAGEUP); break;
      case VK_NEXT: MoveBy(page_, TB_PAGEDOWN); break;
      case VK_HOME: SetPos(min_, true); Notify(TB_TOP, 0); break;
      case VK_END: SetPos(max_, true); Notify(TB_BOTTOM, 0); break;
      default: break;
    }
    return 0;
  }

  LRESULT MouseDown(POINT p) {
    SetFocus(hwnd());
    RECT thumb = ThumbRect();
    // Captured before either flag is set, since WM_CAPTURECHANGED clears both.
    SetCapture(hwnd());
    if (PtInRect(&thumb, p)) {
      dragging_ = true;
      // Remembers where the thumb was gripped, so it does not jump to the pointer. Pressed at 110
      // with the thumb at 104, it keeps 6, and Drag subtracts that again.
      grab_ = (Vertical() ? p.y - thumb.top : p.x - thumb.left);
      Redraw();
      return 0;
    }
    // A click beside the thumb moves it one page towards the click.
    paging_ = true;
    int at = Vertical() ? p.y : p.x;
    int thumb_at = Vertical() ? thumb.top : thumb.left;
    if (at < thumb_at) MoveBy(-page_, TB_PAGEUP);
    else MoveBy(page_, TB_PAGEDOWN);
    return 0;
  }

  void Drag(POINT p) {
    int at = (Vertical() ? p.y : p.x) - grab_;
    LONG v = ValueAt(at);
    // Pointer moves too small to reach another value send nothing to the parent.
    if (v == pos_) return;
    SetPos(v, true);
    Notify(TB_THUMBTRACK, pos_);
  }

  // min_ <= pos_ <= max_ holds throughout; change these through SetRange and SetPos to keep it.
  LONG min_ = 0, max_ = kDefaultMax, pos_ = 0;
  LONG line_ = 1, page_ = kDefaultMax / 5, freq_ = 1;
  std::vector<LONG> tics_;
  bool dragging_ = false, paging_ = false;
  int grab_ = 0;
};

}  // namespace

void RegisterTrackbarClass() { RegisterControlClass(TRACKBAR_CLASSA, ControlProc<Trackbar>); }

}  // namespace ctl
