/*
 * Turns a logical font into a sized FreeType face and serves its metrics, advances and glyph
 * coverage. ForLogFont drives the work: FamilyFor picks a family and a kind, Match turns them into
 * a file and index through fontconfig, and Open loads the file and derives the TEXTMETRICA. Later
 * calls to Advance and GlyphFor load glyphs into the face's single slot and keep the results per
 * character. The match cache and those maps have no lock of their own; only the fontconfig
 * start-up is guarded here, because a background thread may be running it.
 */
#include "font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

namespace palix {

namespace {

constexpr int kDefaultCellHeight = 16;  // what a height of 0 asks for
// Bounds both the vertical and the horizontal size in Open, so a huge height or width cannot ask
// for bitmaps of any size.
constexpr int kMaxPixelsPerEm = 2048;

// Created on first use and kept for the life of the process. A failed start is remembered as null
// and not tried again, so each later Open returns false.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// fontconfig reads its configuration and the caches of every font folder
// once (several milliseconds): whoever comes first does it, whoever comes
// meanwhile waits for it.
std::once_flag g_fontconfig_once;

// Match calls this before its first query, so fonts work whether or not PalixPrepareFonts was
// called.
void InitFontconfig() {
  std::call_once(g_fontconfig_once, [] { FcInit(); });
}

// The thread PalixPrepareFonts starts, joined when the program ends (a
// program that ends at once, before the configuration is read, waits that
// long).
// A thread that cannot be started leaves the reading to the first text
// drawn.
struct FontPreparer {
  FontPreparer() {
    try {
      thread = std::thread(InitFontconfig);
    } catch (const std::system_error&) {
    }
  }
  ~FontPreparer() {
    // Destroying a std::thread that is still joinable ends the program; one that failed to start
    // is not joinable, hence the test.
    if (thread.joinable()) thread.join();
  }
  std::thread thread;
};

enum class Kind { Sans, Serif, Mono };

// The Windows faces the program asks for, and the metric-compatible faces
// that stand in for them.
struct FaceAlias {
  const char* windowsName;
  Kind kind;
};
// Compared without regard to case. A name not listed here goes to fontconfig as it is.
constexpr FaceAlias kAliases[] = {
    {"Arial", Kind::Sans},           {"MS Sans Serif", Kind::Sans},  {"System", Kind::Sans},
    {"Helvetica", Kind::Sans},       {"MS Shell Dlg", Kind::Sans},   {"Microsoft Sans Serif", Kind::Sans},
    {"Times New Roman", Kind::Serif}, {"Times", Kind::Serif},        {"MS Serif", Kind::Serif},
    {"Courier New", Kind::Mono},     {"Courier", Kind::Mono},        {"Fixedsys", Kind::Mono},
    {"Terminal", Kind::Mono},
};

const char* FamilyOf(Kind k) {
  switch (k) {
    case Kind::Serif: return "Liberation Serif";
    case Kind::Mono: return "Liberation Mono";
    default: return "Liberation Sans";
  }
}

// The fontconfig family for a logical font, and what kind of face it is.
std::string FamilyFor(const LOGFONTA& lf, Kind& kind) {
  // lfFaceName may fill all its bytes without a terminator, so it is copied into a zeroed buffer
  // one byte longer.
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  for (const FaceAlias& a : kAliases)
    if (strcasecmp(name, a.windowsName) == 0) {
      kind = a.kind;
      return FamilyOf(kind);
    }
  // The high four bits hold the family and the low two the pitch: 0x31 (FF_MODERN, FIXED_PITCH)
  // gives Mono, 0x12 (FF_ROMAN, VARIABLE_PITCH) gives Serif.
  int family = lf.lfPitchAndFamily & 0xF0;
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN)
    kind = Kind::Mono;
  else if (family == FF_ROMAN)
    kind = Kind::Serif;
  else
    kind = Kind::Sans;
  return name[0] ? std::string(name) : std::string(FamilyOf(kind));
}

// Fontconfig answers an unknown family with its nearest font, so false means that no usable file
// was found at all. Failures are cached too, as an empty file name.
bool Match(const std::string& family, bool bold, bool italic, std::string& file, int& index) {
  static std::map<std::tuple<std::string, bool, bool>, std::pair<std::string, int>> cache;
  auto key = std::make_tuple(family, bold, italic);
  auto it = cache.find(key);
  if (it != cache.end()) {
    file = it->second.first;
    index = it->second.second;
    return !file.empty();
  }
  InitFontconfig();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
  // whatever the pattern leaves unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  file.clear();
  index = 0;
  if (found) {
    FcChar8* path = nullptr;
    // The path belongs to the found pattern, so it is copied into the string before
    // FcPatternDestroy.
    if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pattern);
  cache[key] = {file, index};
  return !file.empty();
}

// Characters are Windows-1252; its 0x80-0x9F block differs from Latin-1.
FT_ULong ToUnicode(unsigned char c) {
  static const uint16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // 0x85 takes entry 5, 0x2026; 0xE9 lies outside the block and is its own code point.
  return (c >= 0x80 && c < 0xA0) ? k80[c - 0x80] : c;
}

// Font units to whole pixels, rounded to nearest: 1854 units at 16 pixels per em and 2048 units
// per em are 14.48, so 14.
int Scaled(long units, double ppem, int upem) { return static_cast<int>(std::lround(units * ppem / upem)); }

}  // namespace

FontFace::~FontFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::shared_ptr<FontFace> FontFace::ForLogFont(const LOGFONTA& lf) {
  Kind kind = Kind::Sans;
  std::string family = FamilyFor(lf, kind);
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  std::string file;
  int index = 0;
  if (!Match(family, bold, italic, file, index) && !Match(FamilyOf(kind), bold, italic, file, index)) return nullptr;
  std::shared_ptr<FontFace> f(new FontFace());
  if (!f->Open(file, index, lf)) return nullptr;
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  // Keeps the name that was asked for, not that of the face found; GetTextFaceA reports it.
  f->faceName_ = name[0] ? name : "System";
  int pitch = kind == Kind::Mono ? FF_MODERN : kind == Kind::Serif ? FF_ROMAN : FF_SWISS;
  // Open fills only the low four bits; the family bits depend on the kind, which is known here.
  f->metrics_.tmPitchAndFamily = static_cast<BYTE>((f->metrics_.tmPitchAndFamily & 0x0F) | pitch);
  return f;
}

bool FontFace::Open(const std::string& file, int index, const LOGFONTA& lf) {
  FT_Library lib = Library();
  if (!lib) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return false;
  // Stored before the remaining checks, so that the destructor releases the face when Open fails
  // further down.
  face_ = face;
  if (!FT_IS_SCALABLE(face)) return false;
  int upem = face->units_per_EM ? face->units_per_EM : 2048;
  // Both tables belong to the face and are null in fonts that lack them, so each use below has a
  // fallback.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  long winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  long winDescent = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
  // The sum divides the cell height below, so it must be positive.
  if (winAscent + winDescent <= 0) return false;

  // A negative height is the character (em) height, a positive one the cell
  // height: ascent plus descent as the Windows metrics of the face give them.
  long height = lf.lfHeight;
  if (height == 0) height = kDefaultCellHeight;
  // With ascent 1854, descent 434 and 2048 units per em, height -16 gives 16 pixels per em, while
  // height 18 gives 18 * 2048 / 2288 = 16.1, rounded to 16.
  double ppem = height < 0 ? -static_cast<double>(height)
                           : std::round(static_cast<double>(height) * upem / (winAscent + winDescent));
  ppem = std::clamp(ppem, 1.0, static_cast<double>(kMaxPixelsPerEm));

  TEXTMETRICA& m = metrics_;
  m.tmAscent = Scaled(winAscent, ppem, upem);
  m.tmDescent = Scaled(winDescent, ppem, upem);
  // Ascent and descent are rounded apart and can miss the requested cell. In the example for
  // height 18 they come to 14 + 3 = 17, so the descent becomes 4.
  if (height > 0 && m.tmAscent + m.tmDescent != height) m.tmDescent = std::max<LONG>(0, height - m.tmAscent);
  m.tmHeight = m.tmAscent + m.tmDescent;
  m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - static_cast<LONG>(ppem));
  long lineGap = hhea ? (hhea->Ascender - hhea->Descender + hhea->Line_Gap) - (winAscent + winDescent) : 0;
  m.tmExternalLeading = std::max(0, Scaled(lineGap, ppem, upem));
  int naturalAverage = os2 ? Scaled(os2->xAvgCharWidth, ppem, upem) : static_cast<int>(ppem / 2);

  // A width asks for that average character width: the glyphs are scaled
  // horizontally to give it.
  double xppem = ppem;
  // With a natural average of 7 at 14 pixels per em, a width of 10 gives 14 * 10 / 7 = 20
  // horizontally; the height keeps its 14.
  if (lf.lfWidth > 0 && naturalAverage > 0) xppem = ppem * lf.lfWidth / naturalAverage;
  xppem = std::clamp(xppem, 1.0, static_cast<double>(kMaxPixelsPerEm));
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so pixels per em can be passed
  // directly.
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(xppem * 64), static_cast<FT_F26Dot6>(ppem * 64), 72, 72) != 0)
    return false;
  m.tmAveCharWidth = lf.lfWidth > 0 ? lf.lfWidth : naturalAverage;
  m.tmMaxCharWidth = Scaled(face->bbox.xMax - face->bbox.xMin, xppem, upem);
  m.tmWeight = lf.lfWeight ? lf.lfWeight : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL);
  m.tmOverhang = 0;
  m.tmDigitizedAspectX = 96;
  m.tmDigitizedAspectY = 96;
  m.tmFirstChar = 30;
  m.tmLastChar = 255;
  m.tmDefaultChar = 31;
  m.tmBreakChar = 32;
  m.tmItalic = lf.lfItalic ? 1 : 0;
  m.tmUnderlined = lf.lfUnderline ? 1 : 0;
  m.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // The "fixed pitch" bit is set for variable-pitch fonts, as in Windows.
  m.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  m.tmCharSet = ANSI_CHARSET;

  // FreeType measures the position upwards from the baseline, so it is negated; the line lies at
  // least one pixel below.
  underlinePos_ = std::max(1, Scaled(-face->underline_position, ppem, upem));
  underlineThick_ = std::max(1, Scaled(face->underline_thickness, ppem, upem));
  strikePos_ = os2 ? std::max(1, Scaled(os2->yStrikeoutPosition, ppem, upem)) : m.tmAscent / 3;
  antialiased_ = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == 5 /* CLEARTYPE_QUALITY */;
  return true;
}

// Loads a character's glyph (hinted as it is drawn) into the face's slot;
// false when the face has no such glyph.
static bool LoadGlyph(FT_Face face, unsigned char ch, bool antialiased) {
  // An unmapped character gives index 0, the font's missing-glyph shape, which is loaded and
  // measured like the others.
  FT_UInt index = FT_Get_Char_Index(face, ToUnicode(ch));
  FT_Int32 flags = FT_LOAD_DEFAULT | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  return FT_Load_Glyph(face, index, flags) == 0;
}

// Advances are in 1/64 pixel: 480 (7.5 pixels) gives (480 + 32) >> 6 = 8.
static int AdvanceOf(FT_GlyphSlot slot) { return static_cast<int>((slot->advance.x + 32) >> 6); }

int FontFace::Advance(unsigned char ch) {
  auto rendered = glyphs_.find(ch);
  if (rendered != glyphs_.end()) return rendered->second.advance;
  auto known = advances_.find(ch);
  if (known != advances_.end()) return known->second;
  FT_Face face = static_cast<FT_Face>(face_);
  int advance = LoadGlyph(face, ch, antialiased_) ? AdvanceOf(face->glyph) : 0;
  advances_[ch] = advance;
  return advance;
}

// The reference stays valid while the face lives, since a std::map does not move its entries when
// others are added.
const Glyph& FontFace::GlyphFor(unsigned char ch) {
  auto it = glyphs_.find(ch);
  if (it != glyphs_.end()) return it->second;
  // The entry exists before loading, so a glyph that fails is kept as an empty one that draws
  // nothing and is not tried again.
  Glyph& g = glyphs_[ch];
  FT_Face face = static_cast<FT_Face>(face_);
  if (!LoadGlyph(face, ch, antialiased_)) return g;
  FT_GlyphSlot slot = face->glyph;
  // Set before rendering, so that a glyph whose bitmap fails still moves the pen.
  g.advance = AdvanceOf(slot);
  if (FT_Render_Glyph(slot, antialiased_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& b = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  g.coverage.assign(static_cast<size_t>(g.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    // pitch is the signed distance in bytes between rows and may include padding, so width cannot
    // replace it.
    const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < g.width; ++x) {
      // Monochrome rows pack eight pixels to a byte, leftmost in the high bit: x = 10 tests row[1]
      // & 0x20.
      uint8_t v = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
      g.coverage[static_cast<size_t>(y) * g.width + x] = v;
    }
  }
  return g;
}

}  // namespace palix

WIN32_API void PalixPrepareFonts(void) {
  static palix::FontPreparer preparer;  // started once, by the first call
  (void)preparer;
}
