// GDI objects: the handle table, stock objects, pens, brushes, bitmaps,
// palettes, regions, and selecting, querying and deleting them.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gdi_internal.h"

namespace palix {

namespace {

// System colour brushes are passed as COLOR_x + 1 cast to a brush.
constexpr uintptr_t kSysColorBrushLimit = 0x40;

// The state shared by this whole source. The map owns objects by handle, while the two vectors
// hold second references to built-in objects, made on first request. Access is under the global
// lock.
struct ObjectTable {
  std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>> byHandle;
  // Handles start far above the 0x40 limit for system colour values, which is how FindObject tells
  // the two apart by size.
  uintptr_t next = 0x40000;
  // Indexed by stock object number; slots not yet requested, or without an object, are null.
  std::vector<std::shared_ptr<GdiObject>> stock;
  // Indexed by COLOR_x value, without the + 1 used in the cast form.
  std::vector<std::shared_ptr<BrushObject>> sysBrushes;
};

ObjectTable& Objects() {
  // Allocated once and not destroyed, so code that still runs during static destruction can look
  // up handles.
  static auto* table = new ObjectTable();
  return *table;
}

// Builds a new object without a handle on each call. StockObject does the caching, marking and
// registering, so it is the way to reach these.
std::shared_ptr<GdiObject> MakeStock(int index) {
  auto pen = [](UINT style, COLORREF c) {
    auto p = std::make_shared<PenObject>();
    p->style = style;
    p->color = c;
    return std::static_pointer_cast<GdiObject>(p);
  };
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_shared<BrushObject>();
    b->style = style;
    b->color = c;
    return std::static_pointer_cast<GdiObject>(b);
  };
  // In a LOGFONT a positive height is the cell height and a negative one the character height, so
  // the 13 and -11 used below measure different things.
  auto font = [](int height, int weight, BYTE pitch, const char* face, int width = 0) {
    auto f = std::make_shared<FontObject>();
    f->log.lfHeight = height;
    f->log.lfWidth = width;
    f->log.lfWeight = weight;
    f->log.lfPitchAndFamily = pitch;
    // Copies at most LF_FACESIZE - 1 characters. The LOGFONT starts zeroed, so the last byte
    // remains a terminator even for a name that fills the field.
    std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    return std::static_pointer_cast<GdiObject>(f);
  };
  switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    // The system font: a 16-pixel cell, bold, variable pitch, as the classic
    // display driver's; the others are the usual 8-point faces.
    case SYSTEM_FONT: return font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System", 7);
    case DEVICE_DEFAULT_FONT: return font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    case ANSI_VAR_FONT: return font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case DEFAULT_GUI_FONT: return font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    // The three fixed fonts share a description but become separate objects with their own
    // handles, because the cache is keyed by index.
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier New");
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<PaletteObject>();
      // The stock palette gets its own copy of the entries; the shared default list stays const.
      p->entries = DefaultPaletteEntries();
      return p;
    }
    default: return nullptr;
  }
}

}  // namespace

// The caller holds the lock and the object must not be null. The table takes a reference, which
// lasts until the handle is erased.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object) {
  ObjectTable& t = Objects();
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(t.next);
  // The counter moves on and erased values are not recycled, so a stale handle fails its lookup
  // rather than naming a newer object.
  t.next += 4;
  // Must come before the move below, which empties the pointer. Storing the handle in the object
  // lets SelectObject return the previous one without a search.
  object->handle = h;
  t.byHandle[h] = std::move(object);
  return h;
}

// Drops the handle without the type and stock checks that DeleteObject makes. The object itself
// goes when its last reference does.
void EraseObjectHandle(HGDIOBJ handle) { Objects().byHandle.erase(handle); }

std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle) {
  if (!handle) return nullptr;
  // Small values are COLOR_x + 1 brushes. FindBrush swaps them for a real handle and comes back
  // here, and since real handles start at 0x40000 the recursion ends at once.
  if (reinterpret_cast<uintptr_t>(handle) < kSysColorBrushLimit)
    return FindBrush(static_cast<HBRUSH>(handle));
  ObjectTable& t = Objects();
  auto it = t.byHandle.find(handle);
  return it == t.byHandle.end() ? nullptr : it->second;
}

// The type check in Find turns a pen or bitmap handle passed as a context into nullptr instead of
// a bad cast.
std::shared_ptr<DcObject> FindDC(HDC dc) { return Find<DcObject>(dc, GdiType::Dc); }

std::shared_ptr<BrushObject> FindBrush(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v > 0 && v < kSysColorBrushLimit) {
    // Undoes the + 1: value 6 gives index 5, COLOR_WINDOW. The offset exists so that colour 0
    // doesn't look like a null brush.
    int index = static_cast<int>(v) - 1;
    HBRUSH real = GetSysColorBrush(index);
    // Values under the limit can still exceed the last known colour; GetSysColorBrush returns null
    // for those.
    return real ? Find<BrushObject>(real, GdiType::Brush) : nullptr;
  }
  return Find<BrushObject>(brush, GdiType::Brush);
}

// Creates the object on first request and returns the same one afterwards, so a stock handle stays
// constant. Callers hold the lock.
std::shared_ptr<GdiObject> StockObject(int index) {
  ObjectTable& t = Objects();
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  // Sized once for the highest index, so the slots can be addressed directly from here on.
  if (t.stock.empty()) t.stock.resize(DEFAULT_GUI_FONT + 1);
  if (!t.stock[index]) {
    auto o = MakeStock(index);
    if (!o) return nullptr;
    // Marks the object as permanent: DeleteObject leaves it in place and SetPaletteEntries refuses
    // to change it.
    o->stock = true;
    AddObject(o);
    t.stock[index] = o;
  }
  return t.stock[index];
}

// Swaps red and blue, so red 0x0000FF becomes 0xFF0000. The top byte is lost, so a
// palette-relative colour must pass through ResolveColor first.
uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
COLORREF ToColorRef(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

uint32_t MonoPixel(uint32_t p) {
  int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
  // The channels count equally, with the limit at 3 * 128: grey 128 sums to 384 and turns white,
  // grey 127 sums to 381 and turns black. Pure red, at 255, turns black too.
  return sum >= 384 ? 0xFFFFFF : 0;
}

// Returns the colour of the closest entry, not its index, by squared distance in RGB. An empty
// palette leaves the colour as it is.
uint32_t NearestInPalette(const std::vector<PALETTEENTRY>& pal, uint32_t p) {
  if (pal.empty()) return p & 0xFFFFFF;
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  // Negative means no entry has been compared yet, as a real distance is at least 0.
  long best = -1;
  uint32_t found = 0;
  for (const PALETTEENTRY& e : pal) {
    long dr = r - e.peRed, dg = g - e.peGreen, db = b - e.peBlue;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the earliest of equally close entries.
    if (best < 0 || d < best) {
      best = d;
      found = (static_cast<uint32_t>(e.peRed) << 16) | (static_cast<uint32_t>(e.peGreen) << 8) | e.peBlue;
      if (d == 0) break;
    }
  }
  return found;
}

const std::vector<PALETTEENTRY>& DefaultPaletteEntries() {
  // The twenty static colours of the system palette.
  static const std::vector<PALETTEENTRY> kDefault = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
  };
  return kDefault;
}

COLORREF ResolveColor(DcObject& dc, COLORREF c) {
  // The top byte marks an index into the palette. With the default palette, index 1 gives RGB(128,
  // 0, 0).
  if ((c >> 24) == 0x01) {  // PALETTEINDEX
    // The context's selected palette decides, so one pen or brush can show different colours in
    // different contexts.
    const auto& e = dc.s.palette ? dc.s.palette->entries : DefaultPaletteEntries();
    size_t i = c & 0xFFFF;
    // An index past the end gives black.
    if (i >= e.size()) return 0;
    return RGB(e[i].peRed, e[i].peGreen, e[i].peBlue);
  }
  // Any other top byte is dropped and the rest taken as plain RGB.
  return c & 0xFFFFFF;
}

}  // namespace palix

using namespace palix;

// ---- Creating ----------------------------------------------------------------

HGDIOBJ GetStockObject(int index) {
  Lock lock(GlobalMutex());
  auto o = StockObject(index);
  return o ? o->handle : nullptr;
}

HBRUSH GetSysColorBrush(int index) {
  // Rejects indices outside the cache, which is sized to COLOR_INFOBK + 1 below.
  if (index < 0 || index > COLOR_INFOBK) return nullptr;
  Lock lock(GlobalMutex());
  auto& brushes = Objects().sysBrushes;
  if (brushes.empty()) brushes.resize(COLOR_INFOBK + 1);
  if (!brushes[index]) {
    auto b = std::make_shared<BrushObject>();
    // A snapshot from creation time. Setting sysColor next makes drawing and GetObjectA ask for
    // the current colour instead.
    b->color = GetSysColor(index);
    b->sysColor = index;
    // Programs often delete brushes they got this way; the mark makes that succeed without
    // removing the shared one.
    b->stock = true;
    AddObject(b);
    brushes[index] = b;
  }
  return static_cast<HBRUSH>(brushes[index]->handle);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  Lock lock(GlobalMutex());
  auto p = std::make_shared<PenObject>();
  p->style = static_cast<UINT>(style);
  // A negative width becomes 0, which PenDot draws as one pixel and which still allows dash
  // styles.
  p->width = std::max(0, width);
  p->color = color;
  return static_cast<HPEN>(AddObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  // Takes the width from x alone; y plays no part in a LOGPEN.
  return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Lock lock(GlobalMutex());
  auto b = std::make_shared<BrushObject>();
  // Stored unresolved, so a palette-relative colour is worked out against the palette of whichever
  // context draws with the brush.
  b->color = color;
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Limits the value to the six rows of the hatch table used when drawing.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  Lock lock(GlobalMutex());
  auto b = std::make_shared<BrushObject>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Lock lock(GlobalMutex());
  // A handle of another type fails here just like an unknown one.
  auto bm = Find<BitmapObject>(bitmap, GdiType::Bitmap);
  if (!bm) return nullptr;
  auto b = std::make_shared<BrushObject>();
  b->style = BS_PATTERN;
  // The brush keeps its own copy: the bitmap may be deleted afterwards.
  b->pattern = std::make_shared<BitmapObject>(*bm);
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // Hands out the shared stock brush instead of a new one; deleting it has no effect.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    // For a pattern the lbHatch field carries the bitmap handle, not a hatch number.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
  }
}

namespace {

// Rows of a device-dependent bitmap are padded to 16 bits.
LONG DdbStride(int width, int bitsPixel) { return ((width * bitsPixel + 15) / 16) * 2; }

// Gives a black bitmap that has no handle until AddObject is called. The depth is just recorded;
// storage is 32 bits per pixel.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, int bitsPixel) {
  auto b = std::make_shared<BitmapObject>();
  b->bitsPixel = bitsPixel;
  b->bits.Resize(width, height, 0);
  return b;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || planes != 1) return nullptr;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32)
    return nullptr;
  // At most 2^28 pixels. The width is widened before multiplying, so large sizes can't overflow
  // int and slip past the limit.
  if (static_cast<long long>(width) * height > (1LL << 28)) return nullptr;
  Lock lock(GlobalMutex());
  if (width == 0 || height == 0) {
    // A zero-sized request gives the 1 x 1 monochrome default bitmap.
    width = height = 1;
    bitsPerPixel = 1;
  }
  auto b = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
  // Without initial bits the bitmap stays black.
  if (bits) {
    const auto* src = static_cast<const uint8_t*>(bits);
    // Source rows end on a 16-bit boundary: 17 pixels at 1 bit take (17 + 15) / 16 = 2 words, 4
    // bytes. The caller's buffer must hold this many bytes for each row.
    LONG stride = DdbStride(width, static_cast<int>(bitsPerPixel));
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = src + static_cast<size_t>(y) * stride;
      uint32_t* out = b->bits.Row(y);
      for (int x = 0; x < width; ++x) {
        switch (bitsPerPixel) {
          // The leftmost pixel is the top bit of its byte. A set bit becomes white, a nonzero
          // value, which BrushPixel later reads as the background colour.
          case 1: out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0; break;
          // The bytes come as blue, green, red, which lands directly in the 0x00RRGGBB layout.
          case 24: out[x] = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16); break;
          // The same order as 24 bits; the fourth byte is skipped, so stored pixels keep a zero
          // top byte.
          case 32: out[x] = (row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16)); break;
          case 16: {
            unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
            // Five bits per channel, with the highest bit unused. Scaling by 255 / 31 maps 31 to
            // 255 and 16 to 131.
            unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
            out[x] = ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (bl * 255 / 31);
            break;
          }
          default: {  // 4 and 8 bits index the default palette
            // At 4 bits the left pixel of a pair is in the high half of the byte.
            unsigned i = bitsPerPixel == 8 ? row[x] : ((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
            const auto& pal = DefaultPaletteEntries();
            // The palette has 20 entries, so larger indices wrap: 25 reads entry 5.
            const PALETTEENTRY& e = pal[i % pal.size()];
            out[x] = (e.peRed << 16) | (e.peGreen << 8) | e.peBlue;
            break;
          }
        }
      }
    }
  }
  return static_cast<HBITMAP>(AddObject(b));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return nullptr;
  // Compatible with a memory context means like its selected bitmap, so a
  // context holding the monochrome default gives monochrome bitmaps.
  int bits = DisplayBits();
  if (d->kind == DcObject::Kind::Memory && d->s.bitmap && d->s.bitmap->Mono()) bits = 1;
  // Follows CreateBitmap's rule for zero sizes, after the context has been checked, so a bad
  // context still fails.
  if (width == 0 || height == 0) return CreateBitmap(0, 0, 1, 1, nullptr);
  if (static_cast<long long>(width) * height > (1LL << 28)) return nullptr;
  auto b = NewBitmap(width, height, bits);
  return static_cast<HBITMAP>(AddObject(b));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // An empty palette is refused, so palettes made here have at least one entry.
  if (!palette || palette->palNumEntries == 0) return nullptr;
  Lock lock(GlobalMutex());
  auto p = std::make_shared<PaletteObject>();
  // The entries are copied, so the caller may free its LOGPALETTE. It must really hold
  // palNumEntries of them.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(AddObject(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  Lock lock(GlobalMutex());
  auto p = Find<PaletteObject>(palette, GdiType::Palette);
  if (!p) return 0;
  // A null buffer asks for the size of the palette; start and count are ignored then.
  if (!entries) return static_cast<UINT>(p->entries.size());
  // Has to precede the subtraction below, which is unsigned and would wrap for a start past the
  // end.
  if (start >= p->entries.size()) return 0;
  // Cuts the request to what is left: with 20 entries, start 18 and count 5 copies 2.
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Lock lock(GlobalMutex());
  auto p = Find<PaletteObject>(palette, GdiType::Palette);
  // Stock palettes are read-only because all users share them. The start test again protects the
  // unsigned subtraction.
  if (!p || !entries || start >= p->entries.size() || p->stock) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
  // Changes the object in place, so contexts holding this palette resolve indices to the new
  // colours next time. Pixels already drawn keep theirs, as they are stored as RGB.
  std::copy_n(entries, n, p->entries.begin() + start);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  Lock lock(GlobalMutex());
  auto p = Find<PaletteObject>(palette, GdiType::Palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  uint32_t px = ToPixel(color);
  uint32_t nearest = NearestInPalette(p->entries, px);
  // NearestInPalette gives a colour, so a second pass turns it back into an index; among duplicate
  // entries the lowest is returned.
  for (size_t i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    if (((static_cast<uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue) == nearest) return static_cast<UINT>(i);
  }
  return 0;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Lock lock(GlobalMutex());
  auto r = std::make_shared<RegionObject>();
  // The corners may come in any order; they are sorted so that the rectangle isn't reversed.
  r->region.Add(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return static_cast<HRGN>(AddObject(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

namespace {

// Judged by the number of rectangles stored: none, one, or more.
int RegionKind(const Region& r) {
  if (r.Empty()) return NULLREGION;
  return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Lock lock(GlobalMutex());
  auto d = Find<RegionObject>(dst, GdiType::Region);
  auto ra = Find<RegionObject>(a, GdiType::Region);
  auto rb = Find<RegionObject>(b, GdiType::Region);
  // The second operand may be missing for RGN_COPY, which doesn't use it. On ERROR the destination
  // keeps its old contents.
  if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  // Worked out in a copy, so the destination may be the same region as either operand.
  Region result = ra->region;
  switch (mode) {
    case RGN_AND: result.Intersect(rb->region); break;
    case RGN_OR: result.Add(rb->region); break;
    case RGN_DIFF: result.Subtract(rb->region); break;
    // Union minus intersection. For spans 0..4 and 2..6 the overlap is 2..4 and the union 0..6,
    // leaving 0..2 and 4..6.
    case RGN_XOR: {
      Region both = ra->region;
      both.Intersect(rb->region);
      result.Add(rb->region);
      result.Subtract(both);
      break;
    }
    case RGN_COPY: break;
    default: return ERROR;
  }
  d->region = result;
  return RegionKind(d->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  Lock lock(GlobalMutex());
  auto r = Find<RegionObject>(region, GdiType::Region);
  if (!r) return FALSE;
  // The contents are replaced inside the existing object, so its handle remains valid.
  r->region.Clear();
  r->region.Add(RECT{left, top, right, bottom});
  return TRUE;
}

int GetRgnBox(HRGN region, LPRECT rect) {
  Lock lock(GlobalMutex());
  auto r = Find<RegionObject>(region, GdiType::Region);
  // Tested first, so on ERROR the caller's rectangle is untouched.
  if (!r || !rect) return ERROR;
  *rect = r->region.Bounds();
  return RegionKind(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  Lock lock(GlobalMutex());
  auto r = Find<RegionObject>(region, GdiType::Region);
  return r && r->region.Contains(x, y);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  Lock lock(GlobalMutex());
  auto r = Find<RegionObject>(region, GdiType::Region);
  if (!r) return ERROR;
  r->region.Offset(dx, dy);
  return RegionKind(r->region);
}

// ---- Selecting, querying, deleting ----------------------------------------------

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  // Goes through the general lookup, so a COLOR_x + 1 value can be selected as a brush as well.
  auto o = FindObject(object);
  if (!d || !o) return nullptr;
  switch (o->type) {
    case GdiType::Pen: {
      // Read before the assignment, which may release the last reference to the old pen. The
      // caller gets the handle back so it can restore the pen later; the other cases do the same.
      HGDIOBJ old = d->s.pen ? d->s.pen->handle : nullptr;
      d->s.pen = std::static_pointer_cast<PenObject>(o);
      return old;
    }
    case GdiType::Brush: {
      HGDIOBJ old = d->s.brush ? d->s.brush->handle : nullptr;
      d->s.brush = std::static_pointer_cast<BrushObject>(o);
      return old;
    }
    case GdiType::Font: {
      HGDIOBJ old = d->s.font ? d->s.font->handle : nullptr;
      d->s.font = std::static_pointer_cast<FontObject>(o);
      return old;
    }
    case GdiType::Bitmap: {
      // Window and screen contexts draw to a surface of their own, so just memory contexts accept
      // a bitmap.
      if (d->kind != DcObject::Kind::Memory) return nullptr;
      HGDIOBJ old = d->s.bitmap ? d->s.bitmap->handle : nullptr;
      d->s.bitmap = std::static_pointer_cast<BitmapObject>(o);
      return old;
    }
    case GdiType::Region: {
      SelectClipRgn(dc, static_cast<HRGN>(object));
      // A region becomes the clip, and the result is its complexity code cast to a handle. It must
      // not be selected back like the other results.
      return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(
          RegionKind(std::static_pointer_cast<RegionObject>(o)->region)));
    }
    // Palettes and contexts can't be selected through this function.
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  Lock lock(GlobalMutex());
  auto o = FindObject(object);
  // Device contexts are refused; FreeDC is declared for them.
  if (!o || o->type == GdiType::Dc) return FALSE;
  // Reports success but keeps the object, since others share it.
  if (o->stock) return TRUE;
  // Contexts that still hold the object keep it alive through their
  // references; only the handle goes.
  Objects().byHandle.erase(object);
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  Lock lock(GlobalMutex());
  auto o = FindObject(object);
  if (!o) return 0;
  // Shared ending of the cases: a null buffer asks for the size needed, otherwise as much as fits
  // is copied and that count returned. A size of zero or less gives 0.
  auto give = [&](const void* data, int n) {
    if (!buffer) return n;
    int m = std::min(n, size);
    if (m <= 0) return 0;
    std::memcpy(buffer, data, static_cast<size_t>(m));
    return m;
  };
  switch (o->type) {
    case GdiType::Pen: {
      auto& p = static_cast<PenObject&>(*o);
      // The width goes into x of the point; y is 0.
      LOGPEN lp{p.style, POINT{p.width, 0}, p.color};
      return give(&lp, sizeof lp);
    }
    case GdiType::Brush: {
      auto& b = static_cast<BrushObject&>(*o);
      // A system colour brush reports the colour as it is now, matching what BrushPixel would
      // draw.
      LOGBRUSH lb{b.style, b.sysColor >= 0 ? GetSysColor(b.sysColor) : b.color, static_cast<ULONG_PTR>(b.hatch)};
      return give(&lb, sizeof lb);
    }
    case GdiType::Font: {
      auto& f = static_cast<FontObject&>(*o);
      return give(&f.log, sizeof f.log);
    }
    case GdiType::Bitmap: {
      auto& b = static_cast<BitmapObject&>(*o);
      // The row size is computed from the reported depth, not the 32-bit storage, so it matches
      // the layout CreateBitmap reads. The bits pointer is null because the pixels aren't exposed.
      BITMAP bm{0, b.bits.width, b.bits.height, DdbStride(b.bits.width, b.bitsPixel), 1,
                static_cast<WORD>(b.bitsPixel), nullptr};
      return give(&bm, sizeof bm);
    }
    case GdiType::Palette: {
      // A palette yields its entry count alone, as a 16-bit value; GetPaletteEntries returns the
      // colours.
      WORD n = static_cast<WORD>(static_cast<PaletteObject&>(*o).entries.size());
      return give(&n, sizeof n);
    }
    default:
      return 0;
  }
}

DWORD GetObjectType(HGDIOBJ object) {
  Lock lock(GlobalMutex());
  auto o = FindObject(object);
  if (!o) return 0;
  // The object type has a single value for contexts, so a memory context is told apart by its
  // kind.
  if (o->type == GdiType::Dc && static_cast<DcObject&>(*o).kind == DcObject::Kind::Memory) return OBJ_MEMDC;
  // The type values are defined from the OBJ_ constants, so the cast is the whole conversion.
  return static_cast<DWORD>(o->type);
}

// Takes OBJ_ constants and reads the same state SelectObject writes, plus the palette. A null
// result can mean a bad context, an unsupported type or nothing selected.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->s.pen ? d->s.pen->handle : nullptr;
    case OBJ_BRUSH: return d->s.brush ? d->s.brush->handle : nullptr;
    case OBJ_FONT: return d->s.font ? d->s.font->handle : nullptr;
    case OBJ_BITMAP: return d->s.bitmap ? d->s.bitmap->handle : nullptr;
    case OBJ_PAL: return d->s.palette ? d->s.palette->handle : nullptr;
    default: return nullptr;
  }
}
