/*
 * Paints classic 3D controls, menus, window frames and message icons with nothing but solid
 * rectangles and text output. Each shape ends in Fill, mostly by way of Span, Pixel and Edges, and
 * a label goes through Prepared, then Wrap if asked, then Line. Measuring and drawing share
 * Prepared, Wrap and LineHeight, so a size measured with the same flags and width fits what is
 * drawn later. No function selects a font, so the caller must select it in the device context
 * before measuring or drawing. Text colour also travels in the device context: painters set it
 * just before DrawLabel, which reads it back. The one state kept between calls is the brush cache,
 * guarded by its own mutex.
 */
#include "ctl_painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ctl::paint {
namespace {

// Both the width and the height of the tick, and the length of each kDrop table: the deepest
// column starts at row 4 and is 3 tall, so 4 + 3 = 7. Change the size and the tables together.
constexpr int kCheckMarkSize = 7;
constexpr int kButtonTextInset = 4;
constexpr int kGroupTextIndent = 8;
constexpr int kGroupTextPadding = 2;
constexpr int kTabTextPadding = 6;
constexpr int kTooltipPadding = 2;
constexpr int kCaptionTextIndent = 4;

// Solid brushes live for the life of the process, one per colour.
HBRUSH Brush(COLORREF colour) {
  static std::mutex mutex;
  // Held by pointer and never deleted, so the brushes stay usable even while other static objects
  // are destroyed at exit.
  static auto* brushes = new std::map<COLORREF, HBRUSH>();
  std::lock_guard<std::mutex> lock(mutex);
  // A new colour inserts a null handle, filled in on the next line. If creating the brush fails,
  // the null stays in the map and the next request for that colour tries again.
  HBRUSH& b = (*brushes)[colour];
  if (!b) b = CreateSolidBrush(colour);
  return b;
}

// A width or height of zero or less draws nothing, because Fill skips empty rectangles; callers
// lean on this instead of checking their own arithmetic.
void Span(HDC dc, int x, int y, int w, int h, COLORREF c) {
  RECT r{x, y, x + w, y + h};
  Fill(dc, r, c);
}
void Pixel(HDC dc, int x, int y, COLORREF c) { Span(dc, x, y, 1, 1, c); }

// The top and left runs stop one pixel short, so the top right and bottom left corners belong to
// the bottom_right colour. For a 10 by 10 rectangle at 0,0 the top run covers x 0 to 8 and the
// right column takes x 9 for its full height.
void Edges(HDC dc, RECT r, COLORREF top_left, COLORREF bottom_right) {
  Span(dc, r.left, r.top, r.right - r.left - 1, 1, top_left);
  Span(dc, r.left, r.top, 1, r.bottom - r.top - 1, top_left);
  Span(dc, r.left, r.bottom - 1, r.right - r.left, 1, bottom_right);
  Span(dc, r.right - 1, r.top, 1, r.bottom - r.top, bottom_right);
}

// Does not clamp: a rectangle smaller than 2 * d comes back inverted, which Fill treats as empty.
RECT Inset(RECT r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Splits a label at its mnemonic: the text without the '&' markers and the
// index of the underlined character (-1: none). "&&" is one '&'.
std::string StripPrefix(std::string_view text, int* underline) {
  std::string out;
  *underline = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '&' at the very end has no character to mark, so it is kept as text.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      // The size of the output before the character is appended is the index it will have there.
      // The first mnemonic wins: "&Save && E&xit" gives "Save & Exit" with index 0, and the later
      // 'x' is left plain.
      if (text[i] != '&' && *underline < 0) *underline = int(out.size());
    }
    out += text[i];
  }
  return out;
}

SIZE Extent(HDC dc, std::string_view s) {
  SIZE sz{0, 0};
  if (!s.empty()) GetTextExtentPoint32A(dc, s.data(), int(s.size()), &sz);
  // Empty text still gets the height of a line, so a blank label or line takes up its row.
  if (sz.cy == 0) sz.cy = LineHeight(dc);
  return sz;
}

void Line(HDC dc, int x, int y, std::string_view s, int underline, COLORREF colour) {
  SetTextColor(dc, colour);
  if (!s.empty()) TextOutA(dc, x, y, s.data(), int(s.size()));
  // An index at or past the end draws no underline. DrawLabel can pass one equal to the length
  // when the marked character is the blank lost at a line break.
  if (underline >= 0 && underline < int(s.size())) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The underline starts where the text before the marked character ends, so it follows
    // proportional fonts. It lies one row clear of the baseline.
    int from = Extent(dc, s.substr(0, underline)).cx;
    int width = Extent(dc, s.substr(underline, 1)).cx;
    Span(dc, x + from, y + tm.tmAscent + 1, width, 1, colour);
  }
}

// Breaks `s` into lines no wider than `width` at blanks (and at '\n').
std::vector<std::string> Wrap(HDC dc, const std::string& s, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The test is <=, not <, so that text ending in '\n' yields a last empty line and empty text
  // yields one empty line. The result therefore never has zero lines.
  while (start <= s.size()) {
    size_t nl = s.find('\n', start);
    std::string para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t blank = para.find(' ', i);
      // A word keeps its trailing blank, so joining words restores the spacing, and a run of
      // blanks still moves the loop on by at least one character.
      std::string word = para.substr(i, blank == std::string::npos ? std::string::npos : blank - i + 1);
      std::string trial = line + word;
      // The width is tested without trailing blanks, so a blank that would hang over the edge does
      // not force a break.
      std::string trimmed = trial;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      // Breaks only when the line already holds something, so a word wider than the limit gets a
      // line to itself and overhangs it. With room for 10 equal characters, "the quick brown"
      // breaks after "the quick" (9), as adding "brown" would make 15.
      if (!line.empty() && Extent(dc, trimmed).cx > width) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line = word;
      } else {
        line = trial;
      }
      i += word.size();
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// A filled disc of radius `r` centred at (cx, cy) (half-pixel centres),
// from horizontal spans.
void Disc(HDC dc, double cx, double cy, double r, COLORREF c) {
  for (int y = int(std::floor(cy - r)); y <= int(std::ceil(cy + r)); ++y) {
    double dy = y + 0.5 - cy;
    // Rows whose centre lies outside the circle are skipped, which also keeps the square root from
    // getting a negative number.
    if (std::fabs(dy) > r) continue;
    double half = std::sqrt(r * r - dy * dy);
    // Rounding the chord ends to whole columns keeps the disc symmetric. With a radius of 2
    // centred on (6, 6), rows 4 to 7 come out 2, 4, 4 and 2 pixels wide.
    int x0 = int(std::lround(cx - half)), x1 = int(std::lround(cx + half));
    if (x1 > x0) Span(dc, x0, y, x1 - x0, 1, c);
  }
}

}  // namespace

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  // The shared guard for all shapes: empty or inverted rectangles stop here and never reach
  // FillRect.
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, Brush(colour));
}

void FrameRect1(HDC dc, const RECT& r, COLORREF colour) { Edges(dc, r, colour, colour); }

void DrawBevel(HDC dc, const RECT& r, Bevel kind) {
  // Each bevel is an outer ring and, for most, an inner one, lit from the
  // top left.
  struct Rings {
    COLORREF outer_lit, outer_dark, inner_lit, inner_dark;
    bool inner;
  };
  // Indexed by the numeric value of Bevel, so the rows must stay in the order of its enumerators.
  // The zero inner colours belong to rows with no inner ring and are not used.
  static const Rings kRings[] = {
      {kHighlight, kDarkShadow, kFace, kShadow, true},    // Raised
      {kDarkShadow, kDarkShadow, kShadow, kShadow, true},  // Pressed
      {kShadow, kHighlight, kDarkShadow, kFace, true},     // Sunken
      {kHighlight, kShadow, 0, 0, false},                  // Thin
      {kShadow, kHighlight, 0, 0, false},                  // ThinSunken
      {kShadow, kHighlight, kHighlight, kShadow, true},    // Etched
      {kFace, kDarkShadow, kHighlight, kShadow, true},     // Window
  };
  const Rings& k = kRings[int(kind)];
  Edges(dc, r, k.outer_lit, k.outer_dark);
  if (k.inner) Edges(dc, Inset(r, 1), k.inner_lit, k.inner_dark);
}

void DrawFocusRect(HDC dc, const RECT& r) {
  // Dotted: every other pixel, starting at the corner.
  for (int x = r.left; x < r.right; x += 2) {
    // These are plain painted pixels, not inverted ones as in the system's function of the same
    // name, so drawing the rectangle twice does not remove it. To take the focus mark away,
    // repaint what is under it.
    Pixel(dc, x, r.top, kText);
    Pixel(dc, x, r.bottom - 1, kText);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    Pixel(dc, r.left, y, kText);
    Pixel(dc, r.right - 1, y, kText);
  }
}

int LineHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // If the metrics can't be read, 13 stands in, so that line heights stay positive for layout.
  return tm.tmHeight > 0 ? int(tm.tmHeight) : 13;
}

namespace {

// Tabs move on to the next stop from the start of their line, as the
// system's text drawing expands them, the gap filled with blanks; the
// underlined character's index moves with its text.
std::string ExpandTabs(HDC dc, const std::string& s, int* underline) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  constexpr int kTabChars = 8;
  // At least one pixel per character, so the division by the stop width below can't be by zero.
  int stop = kTabChars * std::max(1, int(tm.tmAveCharWidth));
  std::string out;
  // Where the current line starts in the output; stops are measured from there, not from the start
  // of the whole text.
  size_t line = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\t') {
      out += s[i];
      if (s[i] == '\n') line = out.size();
      continue;
    }
    // Picks the first stop strictly beyond the text. With stops 48 pixels apart, text 50 wide
    // moves on to 96, and text exactly 48 wide also goes to 96, so a tab always leaves a gap.
    int next = (int(Extent(dc, std::string_view(out).substr(line)).cx) / stop + 1) * stop;
    size_t before = out.size();
    // Adds at least one blank. The count is capped at the stop width in pixels, so the loop ends
    // even if measuring reports no growth.
    do {
      out += ' ';
    } while (Extent(dc, std::string_view(out).substr(line)).cx < next && out.size() - before < size_t(stop));
    if (*underline > int(i)) *underline += int(out.size() - before) - 1;
  }
  return out;
}

// The text as drawn: without its mnemonic markers (unless kNoPrefix), tabs
// expanded with kExpandTabs.
std::string Prepared(HDC dc, std::string_view text, unsigned flags, int* underline) {
  *underline = -1;
  // Markers are removed before tabs are expanded; otherwise a '&' that is never drawn would add
  // its width and shift the stops.
  std::string s = (flags & kNoPrefix) ? std::string(text) : StripPrefix(text, underline);
  if ((flags & kExpandTabs) && s.find('\t') != std::string::npos) s = ExpandTabs(dc, s, underline);
  return s;
}

}  // namespace

// Measures the text as a single line, matching DrawLabel without kWrap.
SIZE MeasureLabel(HDC dc, std::string_view text, unsigned flags) {
  int underline;
  return Extent(dc, Prepared(dc, text, flags, &underline));
}

SIZE MeasureWrapped(HDC dc, std::string_view text, int max_width, unsigned flags) {
  int underline;
  std::string s = Prepared(dc, text, flags, &underline);
  SIZE out{0, 0};
  // The width is that of the longest line, so it can be well under max_width, or over it when a
  // single word is too wide to break.
  for (const std::string& line : Wrap(dc, s, max_width)) out.cx = std::max(out.cx, Extent(dc, line).cx);
  out.cy = LineHeight(dc) * LONG(Wrap(dc, s, max_width).size());
  return out;
}

int DrawLabel(HDC dc, const RECT& r, std::string_view text, unsigned flags) {
  int underline = -1;
  std::string s = Prepared(dc, text, flags, &underline);
  std::vector<std::string> lines;
  if (flags & kWrap) lines = Wrap(dc, s, r.right - r.left);
  else lines.push_back(s);
  int height = LineHeight(dc);
  int total = height * int(lines.size());
  int y = r.top;
  // Text taller than the rectangle gives a negative offset and spills out above and below, since
  // nothing here clips.
  if (flags & kVCenter) y = r.top + (r.bottom - r.top - total) / 2;
  SetBkMode(dc, TRANSPARENT);
  int index = 0;
  for (const std::string& line : lines) {
    int w = Extent(dc, line).cx;
    int x = r.left;
    // The low two bits of the flags hold one alignment value, not separate switches, so they are
    // compared as a whole. A value matching neither case leaves the text at the left.
    if ((flags & 3) == kAlignCenter) x = r.left + (r.right - r.left - w) / 2;
    else if ((flags & 3) == kAlignRight) x = r.right - w;
    // Turns an index into the whole text into one within this line. "one &two" has its mark at 4;
    // broken after "one", the second line starts at index 3 + 1 = 4, so its mark is 0.
    int mark = (underline >= index && underline < index + int(line.size()) + 1) ? underline - index : -1;
    if (flags & kDisabled) {
      // The light copy goes first, one pixel down and right, so the grey text on top leaves only
      // an engraved edge of it. This path ignores the caller's text colour and leaves the device
      // context set to kShadow.
      Line(dc, x + 1, y + 1, line, mark, kHighlight);
      Line(dc, x, y, line, mark, kShadow);
    } else {
      Line(dc, x, y, line, mark, GetTextColor(dc));
    }
    index += int(line.size()) + 1;
    y += height;
  }
  return total;
}

void DrawPushButton(HDC dc, const RECT& r, std::string_view text, const ButtonState& s) {
  Fill(dc, r, kFace);
  RECT face = r;
  if (s.is_default) {
    FrameRect1(dc, r, kDarkShadow);
    // The default frame uses up the outermost pixel, and everything else moves in by one. A 75 by
    // 23 default button at 0,0 has its face at 1,1 to 74,22 and its label area at 5,5 to 70,18.
    face = Inset(r, 1);
  }
  DrawBevel(dc, face, s.pushed ? Bevel::Pressed : Bevel::Raised);
  RECT label = Inset(face, kButtonTextInset);
  // A pushed button moves its label but not the focus rectangle, which is taken from the face.
  if (s.pushed) OffsetRect(&label, 1, 1);
  SetTextColor(dc, kText);
  DrawLabel(dc, label, text, kAlignCenter | kVCenter | (s.disabled ? unsigned(kDisabled) : 0u));
  if (s.focused) DrawFocusRect(dc, Inset(face, 3));
}

void DrawCheckBox(HDC dc, const RECT& box, UINT check, const ButtonState& s) {
  Fill(dc, box, s.pushed || s.disabled ? kFace : kWindow);
  DrawBevel(dc, box, Bevel::Sunken);
  if (check == BST_UNCHECKED) return;
  // Any state but unchecked draws the tick; the indeterminate one differs only in being grey, and
  // so looks the same as a disabled tick apart from the background.
  COLORREF mark = (s.disabled || check == BST_INDETERMINATE) ? kShadow : kText;
  // The classic tick: a 7 by 7 mark, three pixels thick, from the left
  // middle down to the bottom third and up to the top right.
  int x = box.left + (box.right - box.left - kCheckMarkSize) / 2;
  int y = box.top + (box.bottom - box.top - kCheckMarkSize) / 2;
  static const int kDrop[kCheckMarkSize] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < kCheckMarkSize; ++i) Span(dc, x + i, y + kDrop[i], 1, 3, mark);
}

void DrawRadio(HDC dc, const RECT& box, bool checked, const ButtonState& s) {
  // Rings by distance from the centre, lit from the top left: the outer
  // ring shadow/highlight, the inner ring dark/face, then the well.
  double c = kRadioSize / 2.0;
  for (int y = 0; y < kRadioSize; ++y)
    for (int x = 0; x < kRadioSize; ++x) {
      // Measured from pixel centres, so the ring is symmetric. Only the box's left and top are
      // used; the diameter is always kRadioSize.
      double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      // True on and below the diagonal from bottom left to top right. That lower right half gets
      // the light colours, which makes the button look sunken.
      bool lit = x + y >= kRadioSize - 1;
      COLORREF col;
      // Pixels outside the circle are left alone, so the caller must have painted the background
      // behind the corners.
      if (d > c) continue;
      if (d > c - 1.2) col = lit ? kHighlight : kShadow;
      else if (d > c - 2.2) col = lit ? kFace : kDarkShadow;
      else col = (s.pushed || s.disabled) ? kFace : kWindow;
      Pixel(dc, box.left + x, box.top + y, col);
    }
  if (checked) Disc(dc, box.left + c, box.top + c, 2.0, s.disabled ? kShadow : kText);
}

void DrawGroupBox(HDC dc, const RECT& r, std::string_view text, bool disabled) {
  // The frame starts half a line down so that its top edge runs through the middle of the title.
  // With a 13 pixel line it starts 6 pixels below r.top.
  int half = LineHeight(dc) / 2;
  RECT frame{r.left, r.top + half, r.right, r.bottom};
  DrawBevel(dc, frame, Bevel::Etched);
  if (text.empty()) return;
  SIZE sz = MeasureLabel(dc, text);
  RECT gap{r.left + kGroupTextIndent - kGroupTextPadding, r.top,
           r.left + kGroupTextIndent + sz.cx + kGroupTextPadding, r.top + sz.cy};
  // Wipes the etched line behind the title, with 2 pixels to spare on each side. It must come
  // after the bevel and before the text, and it assumes a kFace background. The inside of the box
  // is not painted.
  Fill(dc, gap, kFace);
  RECT label{r.left + kGroupTextIndent, r.top, r.right, r.top + sz.cy};
  SetTextColor(dc, kText);
  DrawLabel(dc, label, text, disabled ? unsigned(kDisabled) : 0u);
}

void DrawArrow(HDC dc, const RECT& r, Arrow direction, COLORREF colour) {
  // A solid triangle 7 wide and 4 deep, centred.
  constexpr int kWide = 7, kDeep = 4;
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < kDeep; ++i) {
    int w = kWide - 2 * i;
    switch (direction) {
      // Each step is two pixels shorter and one further on: 7, 5, 3, 1. Down puts its widest row
      // at cy - 2 and its tip at cy + 1; Up covers the same four rows in reverse.
      case Arrow::Down: Span(dc, cx - kWide / 2 + i, cy - kDeep / 2 + i, w, 1, colour); break;
      case Arrow::Up: Span(dc, cx - kWide / 2 + i, cy + kDeep / 2 - i - 1, w, 1, colour); break;
      case Arrow::Right: Span(dc, cx - kDeep / 2 + i, cy - kWide / 2 + i, 1, w, colour); break;
      case Arrow::Left: Span(dc, cx + kDeep / 2 - i - 1, cy - kWide / 2 + i, 1, w, colour); break;
    }
  }
}

void DrawComboBox(HDC dc, const RECT& r, std::string_view text, bool focused, bool disabled, bool pushed) {
  DrawBevel(dc, r, Bevel::Sunken);
  // Two pixels, the thickness of the sunken bevel's two rings, so the field and button don't paint
  // over it.
  RECT inner = Inset(r, 2);
  RECT button{inner.right - kComboButtonWidth, inner.top, inner.right, inner.bottom};
  RECT field{inner.left, inner.top, button.left, inner.bottom};
  Fill(dc, field, disabled ? kFace : kWindow);
  Fill(dc, button, kFace);
  DrawBevel(dc, button, pushed ? Bevel::Pressed : Bevel::Raised);
  RECT arrow = button;
  if (pushed) OffsetRect(&arrow, 1, 1);
  DrawArrow(dc, arrow, Arrow::Down, disabled ? kShadow : kText);
  RECT sel = Inset(field, 1);
  if (focused && !disabled) Fill(dc, sel, kSelection);
  SetTextColor(dc, focused && !disabled ? kSelectionText : kText);
  RECT label{sel.left + 2, sel.top, sel.right, sel.bottom};
  // The text is an item's content, not a label, so a '&' in it is shown as it is.
  DrawLabel(dc, label, text, kVCenter | kNoPrefix | (disabled ? unsigned(kDisabled) : 0u));
  if (focused && !disabled) DrawFocusRect(dc, sel);
}

void DrawListItem(HDC dc, const RECT& r, std::string_view text, bool selected) {
  Fill(dc, r, selected ? kSelection : kWindow);
  SetTextColor(dc, selected ? kSelectionText : kText);
  RECT label{r.left + 2, r.top, r.right, r.bottom};
  DrawLabel(dc, label, text, kVCenter | kNoPrefix);
}

void DrawTrackChannel(HDC dc, const RECT& r) {
  Fill(dc, r, kWindow);
  DrawBevel(dc, r, Bevel::Sunken);
}

void DrawTrackThumb(HDC dc, const RECT& r, bool vertical, bool pointed, bool pushed) {
  COLORREF face = pushed ? kLight : kFace;
  if (!pointed) {
    Fill(dc, r, face);
    DrawBevel(dc, r, Bevel::Raised);
    return;
  }
  // A pointed thumb: a raised block whose far end narrows to a point
  // (down for horizontal trackbars, right for vertical ones).
  int across = vertical ? r.right - r.left : r.bottom - r.top;
  int along = vertical ? r.bottom - r.top : r.right - r.left;
  // The point narrows by one pixel on each side per step, so it takes half the width. A horizontal
  // thumb 11 wide and 21 tall has a body of 16 and a point of 5 rows, from 11 pixels down to 3.
  // The thumb must be deeper than half its width for any body to remain.
  int tip = along / 2;
  int body = across - tip;
  for (int i = 0; i < tip; ++i) {
    int a = i, b = along - i;  // the narrowing run at depth body + i
    int depth = body + i;
    if (vertical) {
      Span(dc, r.left + depth, r.top + a, 1, b - a, face);
      Pixel(dc, r.left + depth, r.top + a, kHighlight);
      Pixel(dc, r.left + depth, r.top + b - 1, kDarkShadow);
    } else {
      Span(dc, r.left + a, r.top + depth, b - a, 1, face);
      Pixel(dc, r.left + a, r.top + depth, kHighlight);
      Pixel(dc, r.left + b - 1, r.top + depth, kDarkShadow);
    }
  }
  RECT block = r;
  if (vertical) block.right = r.left + body;
  else block.bottom = r.top + body;
  Fill(dc, block, face);
  // Only three sides get an edge; the side facing the point stays open so that body and point read
  // as one piece.
  if (vertical) {
    Span(dc, block.left, block.top, body, 1, kHighlight);
    Span(dc, block.left, block.top, 1, along, kHighlight);
    Span(dc, block.left, block.bottom - 1, body, 1, kDarkShadow);
  } else {
    Span(dc, block.left, block.top, along, 1, kHighlight);
    Span(dc, block.left, block.top, 1, body, kHighlight);
    Span(dc, block.right - 1, block.top, 1, body, kDarkShadow);
  }
}

void DrawTick(HDC dc, int x, int y, bool vertical, int length) {
  // Here vertical describes the trackbar, so its ticks run horizontally.
  if (vertical) Span(dc, x, y, length, 1, kText);
  else Span(dc, x, y, 1, length, kText);
}

void DrawTab(HDC dc, const RECT& r, std::string_view text, bool selected, bool focused) {
  // Raised on the top and the sides with rounded corners; the selected tab
  // joins the panel below it (the panel's top edge is left open under it).
  RECT t = r;
  Fill(dc, t, kFace);
  // The sides start two rows down and the top edge two columns in; the single pixels between them
  // round the corners. No bottom edge is drawn, so the tab can run into the panel.
  Span(dc, t.left, t.top + 2, 1, t.bottom - t.top - 2, kHighlight);
  Pixel(dc, t.left + 1, t.top + 1, kHighlight);
  Span(dc, t.left + 2, t.top, t.right - t.left - 4, 1, kHighlight);
  Pixel(dc, t.right - 2, t.top + 1, kDarkShadow);
  Span(dc, t.right - 1, t.top + 2, 1, t.bottom - t.top - 2, kDarkShadow);
  Span(dc, t.right - 2, t.top + 2, 1, t.bottom - t.top - 2, kShadow);
  RECT label{t.left + kTabTextPadding, t.top + 2, t.right - kTabTextPadding, t.bottom};
  SetTextColor(dc, kText);
  DrawLabel(dc, label, text, kAlignCenter | kVCenter);
  if (selected && focused) {
    SIZE sz = MeasureLabel(dc, text);
    int cx = (label.left + label.right) / 2;
    int cy = (label.top + label.bottom) / 2;
    DrawFocusRect(dc, {cx - sz.cx / 2 - 2, cy - sz.cy / 2 - 1, cx + sz.cx / 2 + 3, cy + sz.cy / 2 + 2});
  }
}

void DrawTabPanel(HDC dc, const RECT& r, const RECT& selected_tab) {
  // Only the border ring: the page that covers the display area paints the
  // inside, so the two never paint over each other.
  RECT inner = Inset(r, 2);
  constexpr int kRing = 2;
  Fill(dc, {inner.left, inner.top, inner.right, inner.top + kRing}, kFace);
  Fill(dc, {inner.left, inner.bottom - kRing, inner.right, inner.bottom}, kFace);
  Fill(dc, {inner.left, inner.top, inner.left + kRing, inner.bottom}, kFace);
  Fill(dc, {inner.right - kRing, inner.top, inner.right, inner.bottom}, kFace);
  // Both border rings must be down before the opening under the selected tab is painted, because
  // that opening covers the two rows of top edge they draw. An empty selected_tab leaves the edge
  // closed.
  Edges(dc, r, kHighlight, kDarkShadow);
  Edges(dc, Inset(r, 1), kFace, kShadow);
  // Open the top edge under the selected tab.
  if (selected_tab.right > selected_tab.left)
    Span(dc, selected_tab.left + 1, r.top, selected_tab.right - selected_tab.left - 3, 2, kFace);
}

void DrawMenuFrame(HDC dc, const RECT& r) {
  Fill(dc, r, kFace);
  DrawBevel(dc, r, Bevel::Window);
}

void DrawMenuItem(HDC dc, const RECT& r, std::string_view text, const MenuItemState& s) {
  Fill(dc, r, s.highlighted ? kSelection : kFace);
  COLORREF ink = s.highlighted ? kSelectionText : kText;
  if (s.checked) {
    RECT box{r.left, r.top, r.left + kMenuCheckColumn, r.bottom};
    RECT mark{box.left + 4, (box.top + box.bottom - kCheckMarkSize) / 2, box.left + 4 + kCheckMarkSize,
              (box.top + box.bottom + kCheckMarkSize) / 2};
    COLORREF c = s.grayed ? kShadow : ink;
    static const int kDrop[kCheckMarkSize] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < kCheckMarkSize; ++i) Span(dc, mark.left + i, mark.top + kDrop[i], 1, 3, c);
  }
  size_t tab = text.find('\t');
  // Without a tab, the position is npos and the label is the whole text. "Open\tCtrl+O" splits
  // into "Open" and "Ctrl+O".
  std::string_view label = text.substr(0, tab);
  std::string_view shortcut = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
  RECT area{r.left + kMenuCheckColumn, r.top, r.right - kMenuTextRight, r.bottom};
  unsigned flags = kVCenter;
  // The engraved look is used only on the plain background; a greyed item under the highlight gets
  // flat kShadow text instead.
  if (s.grayed && !s.highlighted) flags |= kDisabled;
  SetTextColor(dc, s.grayed && s.highlighted ? kShadow : ink);
  DrawLabel(dc, area, label, flags);
  if (!shortcut.empty()) {
    SetTextColor(dc, s.grayed && s.highlighted ? kShadow : ink);
    // The shortcut shares the label's rectangle, pushed to the right, so the row must be wide
    // enough for both or they overprint.
    DrawLabel(dc, area, shortcut, flags | kAlignRight);
  }
  if (s.submenu) {
    RECT arrow{r.right - kMenuTextRight, r.top, r.right, r.bottom};
    DrawArrow(dc, arrow, Arrow::Right, ink);
  }
}

void DrawMenuSeparator(HDC dc, const RECT& r) {
  Fill(dc, r, kFace);
  // The two rows straddle the middle: an item 8 pixels high gets its dark row at 3 and its light
  // row at 4.
  int y = (r.top + r.bottom) / 2 - 1;
  Span(dc, r.left + 1, y, r.right - r.left - 2, 1, kShadow);
  Span(dc, r.left + 1, y + 1, r.right - r.left - 2, 1, kHighlight);
}

void DrawTooltip(HDC dc, const RECT& r, std::string_view text) {
  Fill(dc, r, kInfoBack);
  FrameRect1(dc, r, kText);
  RECT label = Inset(r, 1 + kTooltipPadding);
  SetTextColor(dc, kText);
  DrawLabel(dc, label, text, kNoPrefix | kVCenter);
}

// Depends only on the frame rectangle, in the same coordinates, so any caller gets the exact place
// where DrawWindowFrame paints the box.
RECT CloseBoxRect(const RECT& r) {
  constexpr int kBoxWidth = 16, kBoxHeight = 14, kBoxInset = 2;
  int right = r.right - kFrameWidth - kBoxInset;
  int top = r.top + kFrameWidth + kBoxInset;
  return {right - kBoxWidth, top, right, top + kBoxHeight};
}

void DrawWindowFrame(HDC dc, const RECT& r, std::string_view caption, bool active, bool has_caption,
                     bool close_box) {
  DrawBevel(dc, r, Bevel::Window);
  // The third ring, just inside the bevel's two. The client area is never filled here.
  FrameRect1(dc, Inset(r, 2), kFace);
  if (!has_caption) return;
  RECT bar{r.left + kFrameWidth, r.top + kFrameWidth, r.right - kFrameWidth, r.top + kFrameWidth + kCaptionHeight};
  Fill(dc, bar, active ? kCaption : kShadow);
  Span(dc, bar.left, bar.bottom, bar.right - bar.left, 1, kFace);
  RECT label{bar.left + kCaptionTextIndent, bar.top, bar.right - kCaptionTextIndent, bar.bottom};
  SetTextColor(dc, active ? kCaptionText : kFace);
  DrawLabel(dc, label, caption, kVCenter | kNoPrefix);
  if (!close_box) return;
  // Painted after the caption, so a long title runs under the box instead of over it.
  RECT box = CloseBoxRect(r);
  Fill(dc, box, kFace);
  DrawBevel(dc, box, Bevel::Raised);
  // The cross: two diagonals two pixels thick, 8 by 7.
  constexpr int kCross = 7;
  // The strokes span 8 columns, as the last 2-pixel run starts at column 6. In the 16 by 14 box
  // that leaves 4 pixels at the sides and 3 above, and the strokes cross in row 3.
  int x = box.left + (box.right - box.left - kCross - 1) / 2, y = box.top + (box.bottom - box.top - kCross) / 2;
  for (int i = 0; i < kCross; ++i) {
    Span(dc, x + i, y + i, 2, 1, kText);
    Span(dc, x + kCross - 1 - i, y + i, 2, 1, kText);
  }
}

void DrawIcon(HDC dc, int x, int y, Icon icon) {
  // The discs scale with kIconSize, but the glyph offsets below are fixed pixels, so a new size
  // means redrawing the glyphs. Nothing outside the shape is painted; the caller fills the
  // background first.
  const double c = kIconSize / 2.0;
  switch (icon) {
    case Icon::Information:
    case Icon::Question: {
      Disc(dc, x + c + 1, y + c + 1, c - 2, kShadow);  // its shadow
      // Each disc covers most of the one before: the shadow shows only at the lower right, and the
      // blue one, a pixel smaller in radius, leaves a white rim.
      Disc(dc, x + c, y + c, c - 2, kHighlight);
      Disc(dc, x + c, y + c, c - 3, RGB(0, 0, 255));
      if (icon == Icon::Information) {
        Span(dc, x + 14, y + 7, 4, 4, kHighlight);    // the dot of the i
        Span(dc, x + 14, y + 13, 4, 12, kHighlight);  // its stem
        Span(dc, x + 12, y + 13, 2, 2, kHighlight);
        Span(dc, x + 12, y + 23, 8, 2, kHighlight);
      } else {
        // The strokes of the question mark overlap by a row so that they join; the two empty rows
        // before the last one set off the dot.
        Span(dc, x + 11, y + 8, 10, 3, kHighlight);
        Span(dc, x + 18, y + 10, 3, 6, kHighlight);
        Span(dc, x + 14, y + 15, 6, 3, kHighlight);
        Span(dc, x + 14, y + 17, 3, 4, kHighlight);
        Span(dc, x + 14, y + 23, 3, 3, kHighlight);
      }
      break;
    }
    case Icon::Exclamation: {
      // A yellow warning triangle, point up, black rim, with a black "!".
      for (int row = 0; row < 28; ++row) {
        // Widens from 0 to 15 over 27 rows, so the black row grows from 2 pixels to the full 32.
        int half = (row * 15) / 27;
        Span(dc, x + 16 - half - 1, y + 2 + row, 2 * half + 2, 1, kText);
        // The first two rows and the last stay black as the tip and base of the rim. In between,
        // yellow leaves 2 black pixels on each side: row 10 has half = 5, so 12 black pixels with
        // 8 yellow ones inside.
        if (row > 1 && row < 27) {
          int inner = std::max(0, half - 1);
          Span(dc, x + 16 - inner, y + 2 + row, 2 * inner, 1, RGB(255, 255, 0));
        }
      }
      Span(dc, x + 15, y + 10, 3, 10, kText);
      Span(dc, x + 15, y + 22, 3, 3, kText);
      break;
    }
    case Icon::Hand: {
      Disc(dc, x + c + 1, y + c + 1, c - 2, kShadow);
      Disc(dc, x + c, y + c, c - 2, RGB(255, 0, 0));
      for (int i = 0; i < 12; ++i) {  // a white X, three pixels thick
        Span(dc, x + 10 + i, y + 10 + i, 3, 1, kHighlight);
        Span(dc, x + 21 - i, y + 10 + i, 3, 1, kHighlight);
      }
      break;
    }
  }
}

}  // namespace ctl::paint
