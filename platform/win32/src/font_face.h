// Fonts: a logical font (LOGFONTA) resolved through fontconfig to a face
// file and sized with FreeType the way the Windows font mapper sizes
// TrueType fonts, with its metrics and rendered glyphs.
//
// Callers hold the global lock; FreeType objects are only touched under it,
// which makes text usable from several threads at once.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace palix {

struct Glyph {
  int advance = 0;  // whole pixels
  int left = 0;     // bitmap offset from the pen position
  int top = 0;      // bitmap top above the baseline
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;  // width x rows, 0..255
};

class FontFace {
 public:
  ~FontFace();
  static std::shared_ptr<FontFace> ForLogFont(const LOGFONTA& lf);

  const TEXTMETRICA& Metrics() const { return metrics_; }
  const std::string& FaceName() const { return faceName_; }
  const Glyph& GlyphFor(unsigned char ch);
  // The advance alone: the glyph is loaded but not rendered, so asking for
  // the widths of all 256 characters of a font 2000 pixels high costs no
  // bitmaps.
  int Advance(unsigned char ch);
  bool Antialiased() const { return antialiased_; }
  int UnderlinePosition() const { return underlinePos_; }   // below the baseline
  int UnderlineThickness() const { return underlineThick_; }
  int StrikeoutPosition() const { return strikePos_; }      // above the baseline

 private:
  FontFace() = default;
  bool Open(const std::string& file, int index, const LOGFONTA& lf);

  void* face_ = nullptr;  // FT_Face
  TEXTMETRICA metrics_{};
  std::string faceName_;
  bool antialiased_ = false;
  int underlinePos_ = 1, underlineThick_ = 1, strikePos_ = 3;
  std::map<unsigned char, Glyph> glyphs_;
  std::map<unsigned char, int> advances_;  // of characters not rendered yet
};

}  // namespace palix
