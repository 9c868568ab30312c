// GDI objects and device contexts behind their handles.
//
// Objects live in one handle table under the global lock; a device context
// holds shared references to what is selected into it, so deleting a
// selected object never leaves the context pointing at freed memory.
#pragma once

#include <memory>
#include <vector>

#include "user_internal.h"

namespace palix {

struct FontFace;  // a resolved face at a size, see font_face.h

enum class GdiType { Pen = OBJ_PEN, Brush = OBJ_BRUSH, Dc = OBJ_DC, Palette = OBJ_PAL, Font = OBJ_FONT,
                     Bitmap = OBJ_BITMAP, Region = OBJ_REGION };

struct GdiObject {
  explicit GdiObject(GdiType t) : type(t) {}
  virtual ~GdiObject() = default;
  GdiType type;
  HGDIOBJ handle = nullptr;
  bool stock = false;
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(GdiType::Pen) {}
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(GdiType::Bitmap) {}
  int bitsPixel = 32;  // as reported; pixels are always stored as 32 bits
  Surface bits;
  bool Mono() const { return bitsPixel == 1; }
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(GdiType::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  int sysColor = -1;  // a system colour brush follows GetSysColor
  std::shared_ptr<BitmapObject> pattern;
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(GdiType::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(GdiType::Font) {}
  LOGFONTA log{};
  std::shared_ptr<FontFace> face;  // resolved on first use
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(GdiType::Region) {}
  Region region;
};

// The state SaveDC keeps.
struct DcState {
  std::shared_ptr<PenObject> pen;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<FontObject> font;
  std::shared_ptr<BitmapObject> bitmap;
  std::shared_ptr<PaletteObject> palette;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  POINT position{0, 0};
  POINT viewportOrg{0, 0};
  POINT brushOrg{0, 0};
  bool hasClip = false;
  Region clip;  // device coordinates of the context (client or bitmap pixels)
};

struct DcObject : GdiObject {
  DcObject() : GdiObject(GdiType::Dc) {}
  enum class Kind { Window, Memory, Screen } kind = Kind::Memory;
  HWND hwnd = nullptr;
  bool ownDC = false;
  bool hasPaintClip = false;  // BeginPaint limits drawing to the update region
  Region paintClip;           // client coordinates
  DcState s;
  std::vector<DcState> saved;
};

// Where a drawing operation writes: a surface, the offset of the context's
// device origin in it, and the pixels that may change (surface coordinates).
struct Target {
  Surface* surface = nullptr;
  POINT origin{0, 0};  // device (0, 0) in surface coordinates, viewport origin included
  Region clip;
  Window* top = nullptr;  // the window whose surface this is, for damage reports
  bool mono = false;
  bool palettized = false;  // an 8-bit device bitmap: written colours snap to the palette
  RECT damage{0, 0, 0, 0};
  void Damage(const RECT& r);
};

// Handle table; callers hold the lock.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> Find(HGDIOBJ handle, GdiType type) {
  auto o = FindObject(handle);
  return o && o->type == type ? std::static_pointer_cast<T>(o) : nullptr;
}
std::shared_ptr<DcObject> FindDC(HDC dc);
std::shared_ptr<BrushObject> FindBrush(HBRUSH brush);  // also the COLOR_x + 1 values
std::shared_ptr<GdiObject> StockObject(int index);
void EraseObjectHandle(HGDIOBJ handle);
HDC NewDC(DcObject::Kind kind, HWND hwnd);
// A context for drawing in a window (its own one for CS_OWNDC classes).
HDC WindowDC(Window* w);
void FreeDC(HDC dc);

// Resolves where a context draws; false when it draws nowhere.
bool ResolveTarget(DcObject& dc, Target& t);
// Reports the damaged part of a window surface to the display.
void FinishTarget(Target& t);
// The visible region of a window in its surface's coordinates.
Region VisibleRegion(Window* w);

// Colours
uint32_t ToPixel(COLORREF c);     // 0x00BBGGRR -> 0x00RRGGBB
COLORREF ToColorRef(uint32_t p);  // 0x00RRGGBB -> 0x00BBGGRR
COLORREF ResolveColor(DcObject& dc, COLORREF c);  // palette-relative colours
uint32_t MonoPixel(uint32_t p);   // nearest of black and white
uint32_t NearestInPalette(const std::vector<PALETTEENTRY>& pal, uint32_t p);
// Writes one pixel through the context's target rules (mono, palette).
inline void PutPixel(Target& t, uint32_t* at, uint32_t p);
const std::vector<PALETTEENTRY>& DefaultPaletteEntries();
int DisplayBits();

// Fills a logical rectangle with a brush through the ternary raster
// operation `rop` (PATCOPY, PATINVERT, DSTINVERT...).
void FillWithBrush(DcObject& dc, Target& t, const RECT& deviceRect, const BrushObject* brush, DWORD rop);
// The ternary raster operation applied to one pixel.
uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dest);
// The pattern pixel of a brush at a surface position.
uint32_t BrushPixel(DcObject& dc, const BrushObject& brush, int sx, int sy, const Target& t);

inline void PutPixel(Target& t, uint32_t* at, uint32_t p) {
  p &= 0xFFFFFF;
  if (t.mono) p = MonoPixel(p);
  *at = p;
}

}  // namespace palix
