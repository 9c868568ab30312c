// Logical fonts, text metrics and text drawing: TextOutA, ExtTextOutA and
// DrawTextA over the faces of font_face.
#include <algorithm>
#include <cstring>
#include <string>

#include "font_face.h"
#include "gdi_internal.h"

namespace palix {

namespace {

// Faces are shared between logical fonts that ask for the same thing.
std::shared_ptr<FontFace> FaceFor(FontObject& font) {
  // The FontObject keeps its face alive while the map holds only weak references, so a face is
  // freed once the last owner lets go of it. A failed lookup leaves both empty and is tried again
  // on the next use.
  if (font.face) return font.face;
  static std::map<std::string, std::weak_ptr<FontFace>> shared;
  // The key is the raw bytes of the fields before the name, then the name up to its terminator.
  // Bytes after the terminator are left out, since they would separate fonts that are otherwise
  // equal.
  std::string key(reinterpret_cast<const char*>(&font.log), offsetof(LOGFONTA, lfFaceName));
  key.append(font.log.lfFaceName, strnlen(font.log.lfFaceName, LF_FACESIZE));
  // Empty both for a new key and for a face that has since been freed; either way a new face is
  // made below.
  if (auto f = shared[key].lock()) return font.face = f;
  font.face = FontFace::ForLogFont(font.log);
  shared[key] = font.face;
  return font.face;
}

std::shared_ptr<FontFace> FaceOf(DcObject& dc) {
  if (!dc.s.font) return nullptr;
  return FaceFor(*dc.s.font);
}

// A negative count means zero-terminated text. Null text counts as empty whatever the count says,
// which keeps DrawTextA within its "" fallback.
int TextLength(LPCSTR text, int count) {
  if (!text) return 0;
  return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

// Must add up to the distance DrawRun moves its pen, since alignment and backgrounds are computed
// from it. Both take dx when given, and otherwise advances rounded the same way.
int Width(FontFace& face, const char* text, int n, const INT* dx) {
  int w = 0;
  for (int i = 0; i < n; ++i) w += dx ? dx[i] : face.Advance(static_cast<unsigned char>(text[i]));
  return w;
}

// The rectangle is logical but `limit` is in surface coordinates. FillWithBrush clips to the
// target's own region, so that is narrowed for the call and then put back for later drawing.
void FillSolid(DcObject& dc, Target& t, const RECT& r, COLORREF color, const Region* limit) {
  BrushObject b;
  b.color = color;
  if (!limit) {
    FillWithBrush(dc, t, r, &b, PATCOPY);
    return;
  }
  Region saved = t.clip;
  t.clip.Intersect(*limit);
  FillWithBrush(dc, t, r, &b, PATCOPY);
  t.clip = saved;
}

// Draws a run of characters with its left end of the baseline at (x, y)
// (logical), within the target's clip and, when given, `limit` (surface
// coordinates). Returns the run's width.
int DrawRun(DcObject& dc, Target& t, FontFace& face, int x, int y, const char* text, int n, const INT* dx,
            const Region* limit) {
  uint32_t color = ToPixel(ResolveColor(dc, dc.s.textColor));
  // A copy, because FillSolid below needs the target's clip unchanged and applies `limit` to it
  // itself.
  Region clip = t.clip;
  if (limit) clip.Intersect(*limit);
  int pen = x;
  for (int i = 0; i < n; ++i) {
    const Glyph& g = face.GlyphFor(static_cast<unsigned char>(text[i]));
    // With the baseline at 20, a glyph top of 11 and an origin of 5, the bitmap's first row lands
    // on surface row 14.
    int gx = pen + g.left + t.origin.x, gy = y - g.top + t.origin.y;
    RECT box{gx, gy, gx + g.width, gy + g.rows};
    for (const RECT& c : clip.Rects()) {
      RECT in = RectIntersect(box, c);
      if (RectEmpty(in)) continue;
      for (int sy = in.top; sy < in.bottom; ++sy) {
        uint32_t* row = t.surface->Row(sy);
        // Shifted by gx so that the surface column sx indexes the coverage row directly.
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(sy - gy) * g.width - gx;
        for (int sx = in.left; sx < in.right; ++sx) {
          unsigned a = cov[sx];
          if (!a) continue;
          uint32_t v = color;
          if (a < 255) {
            uint32_t d = row[sx];
            // Weighted mean, with 127 added for rounding: 200 over 100 at coverage 64 gives (12800
            // + 19100 + 127) / 255 = 125. Each channel is mixed by itself so that no carry reaches
            // its neighbour.
            auto mix = [a](uint32_t s, uint32_t b) { return (s * a + b * (255 - a) + 127) / 255; };
            v = (mix((color >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) | (mix((color >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) |
                mix(color & 0xFF, d & 0xFF);
          }
          PutPixel(t, row + sx, v);
        }
      }
      t.Damage(in);
    }
    pen += dx ? dx[i] : g.advance;
  }
  int width = pen - x;
  const TEXTMETRICA& m = face.Metrics();
  // Both lines run from the start to the final pen position, spaces included, and share the
  // underline's thickness.
  if (m.tmUnderlined)
    FillSolid(dc, t, RECT{x, y + face.UnderlinePosition(), pen, y + face.UnderlinePosition() + face.UnderlineThickness()},
              dc.s.textColor, limit);
  if (m.tmStruckOut)
    FillSolid(dc, t, RECT{x, y - face.StrikeoutPosition(), pen, y - face.StrikeoutPosition() + face.UnderlineThickness()},
              dc.s.textColor, limit);
  return width;
}

BOOL TextOutCore(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, int n, const INT* dx) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  auto face = FaceOf(*dc);
  if (!face) return FALSE;
  const TEXTMETRICA& m = face->Metrics();
  // With TA_UPDATECP the context's current position replaces the x and y passed in.
  if (dc->s.textAlign & TA_UPDATECP) {
    x = dc->s.position.x;
    y = dc->s.position.y;
  }
  int width = Width(*face, text, n, dx);
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit, so the masked
  // value has to be compared whole; testing single bits would confuse them.
  UINT horizontal = dc->s.textAlign & (TA_CENTER | TA_RIGHT);
  int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
  UINT vertical = dc->s.textAlign & TA_BASELINE;
  // DrawRun needs the baseline. For top alignment with y = 10 and an ascent of 13 it is 23; for
  // bottom alignment the descent is subtracted.
  int baseline = vertical == TA_BASELINE ? y : vertical == TA_BOTTOM ? y - m.tmDescent : y + m.tmAscent;
  // Done before the target is resolved, so the position moves even when there is nothing to draw
  // on. Right-aligned text moves it to the run's left edge.
  if (dc->s.textAlign & TA_UPDATECP) dc->s.position.x = horizontal == TA_RIGHT ? left : left + width;

  Target t;
  if (!ResolveTarget(*dc, t)) return TRUE;
  Region limit;
  bool limited = false;
  if (rect && (options & ETO_CLIPPED)) {
    RECT r = *rect;
    // The caller's rectangle is logical, while `limit` is kept in surface coordinates.
    OffsetRect(&r, t.origin.x, t.origin.y);
    limit.Add(r);
    limited = true;
  }
  // The order matters: rectangle, then the background behind the characters, then the glyphs, each
  // painted over the one before.
  if (rect && (options & ETO_OPAQUE)) FillSolid(*dc, t, *rect, dc->s.bkColor, limited ? &limit : nullptr);
  if (dc->s.bkMode == OPAQUE && n > 0)
    FillSolid(*dc, t, RECT{left, baseline - m.tmAscent, left + width, baseline + m.tmDescent}, dc->s.bkColor,
              limited ? &limit : nullptr);
  DrawRun(*dc, t, *face, left, baseline, text, n, dx, limited ? &limit : nullptr);
  FinishTarget(t);
  return TRUE;
}

}  // namespace

}  // namespace palix

using namespace palix;

// Only records the request. The face is looked up at first use, so a font that cannot be resolved
// still gets a handle, and the calls that need its face fail instead.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  Lock lock(GlobalMutex());
  auto f = std::make_shared<FontObject>();
  f->log = *font;
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Compared with zero before narrowing, since a plain cast to BYTE would turn a flag such as
  // 0x100 into 0.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Copies at most LF_FACESIZE - 1 bytes into the zeroed structure, so the name stays terminated.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) {
  if (!metrics) return FALSE;
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  auto face = dc ? FaceOf(*dc) : nullptr;
  if (!face) return FALSE;
  *metrics = face->Metrics();
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  // A count of 0 is valid even with null text: the width is 0 and the height still that of a line.
  if (!size || count < 0 || (count > 0 && !text)) return FALSE;
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  auto face = dc ? FaceOf(*dc) : nullptr;
  if (!face) return FALSE;
  size->cx = Width(*face, text, count, nullptr);
  size->cy = face->Metrics().tmHeight;
  return TRUE;
}

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) {
  // `widths` must have room for last - first + 1 values.
  if (!widths || first > last || last > 255) return FALSE;
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  auto face = dc ? FaceOf(*dc) : nullptr;
  if (!face) return FALSE;
  // c is a UINT because an unsigned char would wrap after 255 and the loop would not end.
  for (UINT c = first; c <= last; ++c) widths[c - first] = face->Advance(static_cast<unsigned char>(c));
  return TRUE;
}

int GetTextFaceA(HDC hdc, int size, LPSTR name) {
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  auto face = dc ? FaceOf(*dc) : nullptr;
  if (!face) return 0;
  const std::string& n = face->FaceName();
  // A null buffer asks for the size needed, terminator included. Otherwise the result leaves the
  // terminator out: "Arial" with size 4 stores "Ari" and returns 3.
  if (!name) return static_cast<int>(n.size() + 1);
  if (size <= 0) return 0;
  size_t k = std::min(n.size(), static_cast<size_t>(size - 1));
  std::memcpy(name, n.data(), k);
  name[k] = 0;
  return static_cast<int>(k);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  if (count < 0 || (count > 0 && !text)) return FALSE;
  return TextOutCore(hdc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  if (count > 0 && !text) return FALSE;
  // The limit keeps a large unsigned count from turning negative as an int.
  return TextOutCore(hdc, x, y, options, rect, text, static_cast<int>(std::min<UINT>(count, 1u << 20)), dx);
}

namespace {

struct Line {
  std::string text;
  int prefix = -1;  // index of the character drawn underlined ('&' prefix)
};

// Removes '&' prefixes ("&&" is a plain '&'), remembering the marked character.
Line StripPrefix(const std::string& s, bool noPrefix) {
  // "&File" becomes "File" with prefix 0, and "A&&B" becomes "A&B" with none. A lone '&' at the
  // end stays as text, and of several marks the last one wins. The index counts in the stripped
  // text.
  Line l;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!noPrefix && s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') l.prefix = static_cast<int>(l.text.size());
    }
    l.text += s[i];
  }
  return l;
}

// Splits at line ends first, then strips prefixes, then wraps, so '&' marks take no width when
// lines are broken. Empty text still yields one empty line.
std::vector<Line> LayOut(FontFace& face, const std::string& text, UINT format, int maxWidth) {
  std::vector<std::string> raw;
  if (format & DT_SINGLELINE) {
    std::string s;
    for (char c : text)
      if (c != '\r' && c != '\n') s += c;
    raw.push_back(s);
  } else {
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      // Skips the '\r' of a "\r\n" pair, so the pair ends one line, not two; either character
      // alone ends a line as well.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      if (text[i] == '\n' || text[i] == '\r') {
        raw.push_back(cur);
        cur.clear();
      } else {
        cur += text[i];
      }
    }
    raw.push_back(cur);
  }
  std::vector<Line> lines;
  bool noPrefix = (format & DT_NOPREFIX) != 0;
  for (const std::string& r : raw) {
    Line l = StripPrefix(r, noPrefix);
    // DT_SINGLELINE overrides DT_WORDBREAK.
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.push_back(l);
      continue;
    }
    // Break at spaces so that no line is wider than the rectangle, unless
    // one word alone is.
    size_t start = 0;
    // The <= lets an empty line through once, so that a blank line keeps its place.
    while (start <= l.text.size()) {
      size_t end = start, lastBreak = std::string::npos;
      int w = 0;
      while (end < l.text.size()) {
        int a = face.Advance(static_cast<unsigned char>(l.text[end]));
        // With characters 10 wide and a limit of 50, "abc def" overflows at 'e'; the line ends at
        // the space, giving "abc" and then "def". Without a space so far the word runs on past the
        // limit.
        if (w + a > maxWidth && lastBreak != std::string::npos) break;
        if (l.text[end] == ' ') lastBreak = end;
        w += a;
        ++end;
      }
      if (end < l.text.size() && lastBreak != std::string::npos) end = lastBreak;
      Line part;
      part.text = l.text.substr(start, end - start);
      // The mark goes to the part that holds its character, counted from that part's start; a mark
      // on the dropped space disappears.
      if (l.prefix >= static_cast<int>(start) && l.prefix < static_cast<int>(end))
        part.prefix = l.prefix - static_cast<int>(start);
      lines.push_back(part);
      if (end >= l.text.size()) break;
      start = end + 1;  // the space at the break goes
    }
  }
  return lines;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!rect) return 0;
  Lock lock(GlobalMutex());
  auto dc = FindDC(hdc);
  auto face = dc ? FaceOf(*dc) : nullptr;
  if (!face) return 0;
  std::string s(text ? text : "", static_cast<size_t>(TextLength(text, count)));
  const TEXTMETRICA& m = face->Metrics();
  int lineHeight = m.tmHeight;
  std::vector<Line> lines = LayOut(*face, s, format, rect->right - rect->left);
  int height = lineHeight * static_cast<int>(lines.size());
  // Measures without drawing: left and top stay, right and bottom are written. The lines were
  // already broken to the rectangle's old width.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(*face, l.text.data(), static_cast<int>(l.text.size()), nullptr));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  // Only single lines are aligned vertically: a 16-pixel line centred in a rectangle from 0 to 40
  // starts at 12.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  Target t;
  if (!ResolveTarget(*dc, t)) return height;
  Region limit;
  if (!(format & DT_NOCLIP)) {
    RECT r = *rect;
    OffsetRect(&r, t.origin.x, t.origin.y);
    limit.Add(r);
  }
  const Region* lim = (format & DT_NOCLIP) ? nullptr : &limit;
  for (const Line& l : lines) {
    int n = static_cast<int>(l.text.size());
    int w = Width(*face, l.text.data(), n, nullptr);
    int x = (format & DT_CENTER)  ? rect->left + (rect->right - rect->left - w) / 2
            : (format & DT_RIGHT) ? rect->right - w
                                  : rect->left;
    if (dc->s.bkMode == OPAQUE && n > 0) FillSolid(*dc, t, RECT{x, y, x + w, y + lineHeight}, dc->s.bkColor, lim);
    DrawRun(*dc, t, *face, x, y + m.tmAscent, l.text.data(), n, nullptr, lim);
    // The marked character's underline begins after the width of the characters before it, and is
    // drawn whether or not the font itself is underlined.
    if (l.prefix >= 0 && l.prefix < n) {
      int ux = x + Width(*face, l.text.data(), l.prefix, nullptr);
      int uw = face->Advance(static_cast<unsigned char>(l.text[static_cast<size_t>(l.prefix)]));
      int uy = y + m.tmAscent + face->UnderlinePosition();
      FillSolid(*dc, t, RECT{ux, uy, ux + uw, uy + face->UnderlineThickness()}, dc->s.textColor, lim);
    }
    y += lineHeight;
  }
  FinishTarget(t);
  return height;
}
