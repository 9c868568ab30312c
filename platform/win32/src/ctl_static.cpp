// "Static": text (left, centred, right), filled and framed rectangles and
// etched lines.
#include "ctl_control.h"

namespace ctl {
namespace {

// Paints in one of two ways: rectangle, frame and line styles finish inside the first switch,
// while every other style falls through to the text path below it.
class Static : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_NCHITTEST:
        return HTTRANSPARENT;  // static text never takes the mouse
      case WM_GETDLGCODE:
        return DLGC_STATIC;
      default:
        return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    DWORD style = Style();
    // The low style bits hold a type number, not separate flags, so they are masked and compared
    // whole: SS_RIGHT is 2 and SS_CENTER is 1.
    switch (style & SS_TYPEMASK) {
      case SS_BLACKRECT: paint::Fill(dc, client, paint::kText); return;
      case SS_GRAYRECT: paint::Fill(dc, client, paint::kShadow); return;
      case SS_WHITERECT: paint::Fill(dc, client, paint::kHighlight); return;
      case SS_BLACKFRAME:
        paint::Fill(dc, client, paint::kFace);
        paint::FrameRect1(dc, client, paint::kText);
        return;
      case SS_ETCHEDHORZ: {
        paint::Fill(dc, client, paint::kFace);
        // The line takes only the top two pixels, however tall the control is.
        paint::DrawBevel(dc, {client.left, client.top, client.right, client.top + 2}, paint::Bevel::ThinSunken);
        return;
      }
      default:
        break;
    }
    paint::Fill(dc, client, paint::kFace);
    if (style & SS_SUNKEN) paint::DrawBevel(dc, client, paint::Bevel::ThinSunken);
    unsigned flags = 0;
    switch (style & SS_TYPEMASK) {
      case SS_CENTER: flags = paint::kAlignCenter | paint::kWrap; break;
      case SS_RIGHT: flags = paint::kAlignRight | paint::kWrap; break;
      // SS_LEFT is 0, so a control created with no type bits gets wrapped, left-aligned text.
      case SS_LEFT: flags = paint::kWrap; break;
      default: break;  // SS_SIMPLE, SS_LEFTNOWORDWRAP: one line
    }
    if ((style & SS_TYPEMASK) != SS_SIMPLE) flags |= paint::kExpandTabs;
    if (style & SS_NOPREFIX) flags |= paint::kNoPrefix;
    if (!Enabled()) flags |= paint::kDisabled;
    // DrawLabel takes its colour from the DC, so this has to come first.
    SetTextColor(dc, paint::kText);
    paint::DrawLabel(dc, client, Text(), flags);
  }
};

}  // namespace

void RegisterStaticClass() { RegisterControlClass(WC_STATICA, ControlProc<Static>); }

}  // namespace ctl
