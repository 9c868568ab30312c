// The style painter: the one place that knows the classic look. Every
// control, menu, dialog frame and message box draws through these calls, so
// changing the look touches this file and its source only.
//
// Everything is built from filled rectangles and text, so it draws the same
// on every display. Callers pass rectangles in the DC's coordinates; the DC
// (from BeginPaint or GetDC) clips to the window being painted.
#pragma once

#include <string_view>

#include "win/controls.h"
#include "win/gdi.h"
#include "win/user.h"

namespace ctl::paint {

// The classic colours.
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kLight = RGB(223, 223, 223);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kDarkShadow = RGB(0, 0, 0);
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(128, 128, 128);
constexpr COLORREF kSelection = RGB(0, 0, 128);
constexpr COLORREF kSelectionText = RGB(255, 255, 255);
constexpr COLORREF kCaption = RGB(0, 0, 128);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kInfoBack = RGB(255, 255, 225);
constexpr COLORREF kDesktop = RGB(0, 128, 128);

// Sizes shared by the controls' layouts.
constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;
constexpr int kFrameWidth = 3;      // a dialog's raised frame
constexpr int kCaptionHeight = 18;  // its caption bar, below the frame
constexpr int kComboButtonWidth = 16;
constexpr int kMenuCheckColumn = 18;  // left of a menu item's text, room for the check mark
constexpr int kMenuTextRight = 18;    // right of its shortcut, room for a submenu arrow

enum class Bevel {
  Raised,      // a button: light and dark outer edges, light and shadow inner
  Pressed,     // a pushed button: shadow edge, flat
  Sunken,      // a field: shadow and dark outer, light and highlight inner
  Thin,        // one-pixel raised edge (menus' items, tooltips' neighbours)
  ThinSunken,  // one-pixel sunken edge (the trackbar's channel, etched lines)
  Etched,      // a group box's frame: a groove
  Window,      // a dialog's or a popup's outer frame
};

// Horizontal alignment and options of a label.
enum LabelFlags : unsigned {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
  kVCenter = 4,
  kNoPrefix = 8,  // '&' is drawn as it is, not as the mnemonic's underline
  kDisabled = 16,  // embossed grey
  kWrap = 32,     // breaks at blanks to fit the width
  kExpandTabs = 64,  // a tab moves on to the next stop, every eight average character widths
};

void Fill(HDC dc, const RECT& r, COLORREF colour);
void FrameRect1(HDC dc, const RECT& r, COLORREF colour);
void DrawBevel(HDC dc, const RECT& r, Bevel kind);
void DrawFocusRect(HDC dc, const RECT& r);

// The label `text` with its mnemonic underlined, in the DC's font and text
// colour; returns the height used.
int DrawLabel(HDC dc, const RECT& r, std::string_view text, unsigned flags);
// Width and height of a label as DrawLabel draws it on one line.
SIZE MeasureLabel(HDC dc, std::string_view text, unsigned flags = 0);
// Width of the widest line and total height of `text` wrapped at blanks
// to `max_width`, as DrawLabel with kWrap draws it.
SIZE MeasureWrapped(HDC dc, std::string_view text, int max_width, unsigned flags = 0);
// The height of the DC's font.
int LineHeight(HDC dc);

struct ButtonState {
  bool pushed = false;
  bool is_default = false;
  bool focused = false;
  bool disabled = false;
};
void DrawPushButton(HDC dc, const RECT& r, std::string_view text, const ButtonState& s);
void DrawCheckBox(HDC dc, const RECT& box, UINT check, const ButtonState& s);
void DrawRadio(HDC dc, const RECT& box, bool checked, const ButtonState& s);
void DrawGroupBox(HDC dc, const RECT& r, std::string_view text, bool disabled);

enum class Arrow { Down, Right, Up, Left };
void DrawArrow(HDC dc, const RECT& r, Arrow direction, COLORREF colour);

void DrawComboBox(HDC dc, const RECT& r, std::string_view text, bool focused, bool disabled, bool pushed);
// The items of an open drop-down list, `selected` highlighted.
void DrawListItem(HDC dc, const RECT& r, std::string_view text, bool selected);

// Trackbar parts: the channel, the thumb (pointing down/right with
// `pointed`, else rectangular), and one tick mark.
void DrawTrackChannel(HDC dc, const RECT& r);
void DrawTrackThumb(HDC dc, const RECT& r, bool vertical, bool pointed, bool pushed);
void DrawTick(HDC dc, int x, int y, bool vertical, int length);

// One tab of a tab row and the panel under it.
void DrawTab(HDC dc, const RECT& r, std::string_view text, bool selected, bool focused);
void DrawTabPanel(HDC dc, const RECT& r, const RECT& selected_tab);

// Menu parts: the popup frame, one item (label left of a tab, the shortcut
// after it right-aligned) and a separator.
struct MenuItemState {
  bool checked = false;
  bool grayed = false;
  bool highlighted = false;
  bool submenu = false;
};
void DrawMenuFrame(HDC dc, const RECT& r);
void DrawMenuItem(HDC dc, const RECT& r, std::string_view text, const MenuItemState& s);
void DrawMenuSeparator(HDC dc, const RECT& r);

void DrawTooltip(HDC dc, const RECT& r, std::string_view text);

// A dialog's frame and caption bar, drawn inside its window, with a close
// box at the caption's right end when `close_box` is set.
void DrawWindowFrame(HDC dc, const RECT& r, std::string_view caption, bool active, bool has_caption,
                     bool close_box);
// Where that close box lies in a window of rectangle `r` (its own
// coordinates).
RECT CloseBoxRect(const RECT& r);

enum class Icon { Information, Exclamation, Hand, Question };
constexpr int kIconSize = 32;
void DrawIcon(HDC dc, int x, int y, Icon icon);

}  // namespace ctl::paint
