// Device contexts: window, memory and screen contexts, their attributes,
// clipping, palettes and capabilities, and where their drawing lands.
#include <algorithm>

#include "display_internal.h"
#include "gdi_internal.h"

namespace palix {

namespace {

// Depth of the emulated display, limited to 8, 16, 24 or 32 by PalixSetDisplayBits. At 8 the
// palette paths in this file switch on; above that they report no palette.
int g_displayBits = 32;
int g_numColors = -1;

// Leaves the bitmap unset; NewDC fills that in for memory contexts only.
void InitState(DcState& s) {
  s.pen = std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN));
  s.brush = std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH));
  s.font = std::static_pointer_cast<FontObject>(StockObject(SYSTEM_FONT));
  s.palette = std::static_pointer_cast<PaletteObject>(StockObject(DEFAULT_PALETTE));
}

// The 1 x 1 monochrome bitmap every memory context starts with.
std::shared_ptr<BitmapObject> DefaultBitmap() {
  // Created on first use and then shared, so memory contexts that have not selected a bitmap of
  // their own all refer to the same single pixel.
  static std::shared_ptr<BitmapObject> bitmap;
  if (!bitmap) {
    bitmap = std::make_shared<BitmapObject>();
    bitmap->bitsPixel = 1;
    bitmap->bits.Resize(1, 1, 0);
    bitmap->stock = true;
    AddObject(bitmap);
  }
  return bitmap;
}

int ClipKind(const Region& r) {
  if (r.Empty()) return NULLREGION;
  return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The drawable area of a context in its own device coordinates.
Region DeviceArea(DcObject& dc) {
  Target t;
  // Screen contexts resolve to no target, so their area is empty and the clip functions report
  // NULLREGION for them.
  if (!ResolveTarget(dc, t)) return Region();
  Region r = t.clip;
  // The target's origin already includes the viewport origin, so adding that back leaves a shift
  // by the window's position alone. With the window at (100,50) and viewport (10,5), the origin is
  // (110,55) and the offset (-100,-50). For a memory context the two cancel to zero.
  r.Offset(-t.origin.x + dc.s.viewportOrg.x, -t.origin.y + dc.s.viewportOrg.y);
  return r;
}

}  // namespace

int DisplayBits() { return g_displayBits; }

void Target::Damage(const RECT& r) { RectUnite(damage, r); }

// Stores the window's handle rather than a pointer; ResolveTarget looks it up on each use, so a
// context that outlives its window simply stops resolving.
HDC NewDC(DcObject::Kind kind, HWND hwnd) {
  auto d = std::make_shared<DcObject>();
  d->kind = kind;
  d->hwnd = hwnd;
  InitState(d->s);
  if (kind == DcObject::Kind::Memory) d->s.bitmap = DefaultBitmap();
  return static_cast<HDC>(AddObject(d));
}

// Ignores unknown handles but does not look at the ownDC flag. DeleteDC and ReleaseDC must test it
// first; ReleaseOwnDC relies on the test being absent here.
void FreeDC(HDC dc) {
  auto d = FindDC(dc);
  if (!d) return;
  EraseObjectHandle(dc);
}

// Computes what shows of a window, in the coordinates of its top-level window's surface: its
// rectangle, cut to every ancestor, minus opaque children and higher siblings where the styles ask
// for it. A null, hidden or queueless window gives an empty region.
Region VisibleRegion(Window* w) {
  Region r;
  if (!w || !w->queue || !IsVisibleChain(w)) return r;
  POINT o = SurfaceOrigin(w);
  r.Add(RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()});
  // A child spanning 80 to 130 in a parent 100 wide keeps only 80 to 100.
  for (Window* a = w->parent; a; a = a->parent) {
    POINT ao = SurfaceOrigin(a);
    r.Intersect(RECT{ao.x, ao.y, ao.x + a->Width(), ao.y + a->Height()});
  }
  // Transparent windows (WS_EX_TRANSPARENT: a group box, which draws only
  // its frame and label) are never clipped out: what lies under them shows.
  auto opaque = [](const std::shared_ptr<Window>& c) {
    return (c->style & WS_VISIBLE) && !(c->exStyle & WS_EX_TRANSPARENT);
  };
  // Child rectangles are relative to this window, hence the shift by its surface origin.
  if (w->style & WS_CLIPCHILDREN)
    for (auto& c : w->children)
      if (opaque(c)) r.Subtract(RECT{o.x + c->rect.left, o.y + c->rect.top, o.x + c->rect.right,
                                     o.y + c->rect.bottom});
  // A window with WS_CLIPSIBLINGS (or an ancestor with it) loses what its
  // siblings above it cover.
  for (Window* a = w; a && a->parent; a = a->parent) {
    if (!(a->style & WS_CLIPSIBLINGS)) continue;
    POINT po = SurfaceOrigin(a->parent);
    for (auto& s : a->parent->children) {
      // Children are listed topmost first, so stopping at the window itself leaves lower siblings
      // out. With A, B, C in the list, B loses only what A covers.
      if (s.get() == a) break;
      if (opaque(s))
        r.Subtract(RECT{po.x + s->rect.left, po.y + s->rect.top, po.x + s->rect.right, po.y + s->rect.bottom});
    }
  }
  return r;
}

// Rebuilt from current state on every call, so window moves, stacking and clip changes take effect
// at the next drawing operation. False means there is nothing to draw on, though t may already be
// partly filled. The surface and window pointers in t own nothing and should not be kept beyond
// the operation.
bool ResolveTarget(DcObject& dc, Target& t) {
  t = Target();
  switch (dc.kind) {
    case DcObject::Kind::Screen:
      return false;
    case DcObject::Kind::Memory: {
      if (!dc.s.bitmap) return false;
      Surface& s = dc.s.bitmap->bits;
      t.surface = &s;
      t.mono = dc.s.bitmap->Mono();
      t.palettized = dc.s.bitmap->bitsPixel == 8;
      // Device coordinates equal bitmap coordinates here, so the context's clip below needs no
      // shift, unlike in the window case.
      t.origin = dc.s.viewportOrg;
      t.clip.Add(RECT{0, 0, s.width, s.height});
      if (dc.s.hasClip) {
        Region c = dc.s.clip;
        t.clip.Intersect(c);
      }
      return !t.clip.Empty();
    }
    case DcObject::Kind::Window: {
      auto w = FindWindowRecord(dc.hwnd);
      if (!w) return false;
      Window* top = TopLevelOf(w.get());
      if (!top->surface) return false;
      t.surface = top->surface.get();
      t.top = top;
      POINT o = SurfaceOrigin(w.get());
      t.clip = VisibleRegion(w.get());
      // Windows can reach past the surface, so this bound keeps drawing within its pixels.
      t.clip.Intersect(RECT{0, 0, t.surface->width, t.surface->height});
      // The paint clip and the context's own clip are both relative to the window and are moved to
      // surface coordinates on copies. Since each only intersects, selecting a larger clip region
      // cannot widen drawing beyond the paint clip.
      if (dc.hasPaintClip) {
        Region p = dc.paintClip;
        p.Offset(o.x, o.y);
        t.clip.Intersect(p);
      }
      if (dc.s.hasClip) {
        Region c = dc.s.clip;
        c.Offset(o.x, o.y);
        t.clip.Intersect(c);
      }
      // A window follows the display depth, whereas a memory context follows the depth of its own
      // bitmap.
      t.palettized = g_displayBits == 8;
      // Added to logical coordinates to reach the surface: with the window at (100,50) and
      // viewport (10,0), logical (5,5) lands on (115,55).
      t.origin = POINT{o.x + dc.s.viewportOrg.x, o.y + dc.s.viewportOrg.y};
      return !t.clip.Empty();
    }
  }
  return false;
}

// Called after drawing to pass on the area gathered by Target::Damage. Memory targets have no
// top-level window, so nothing is reported for them.
void FinishTarget(Target& t) {
  if (t.top && !RectEmpty(t.damage)) SurfaceDamaged(t.top, t.damage);
}

// Goes straight to FreeDC because DeleteDC refuses a window's own context. Clearing the field
// keeps WindowDC from handing out the freed handle.
void ReleaseOwnDC(Window* w) {
  if (w->ownDC) {
    FreeDC(w->ownDC);
    w->ownDC = nullptr;
  }
}

// A CS_OWNDC window gets one context, made on first request, whose attributes persist between
// GetDC calls. Other windows get a new context with default attributes each time, which the caller
// has to release.
HDC WindowDC(Window* w) {
  if (w->cls && (w->cls->style & CS_OWNDC)) {
    if (!w->ownDC) {
      w->ownDC = NewDC(DcObject::Kind::Window, w->handle);
      FindDC(w->ownDC)->ownDC = true;
    }
    return w->ownDC;
  }
  return NewDC(DcObject::Kind::Window, w->handle);
}

}  // namespace palix

using namespace palix;

HDC CreateCompatibleDC(HDC dc) {
  Lock lock(GlobalMutex());
  // The reference context is only checked for validity; none of its attributes carry over, and
  // null is accepted.
  if (dc && !FindDC(dc)) return nullptr;
  return NewDC(DcObject::Kind::Memory, nullptr);
}

BOOL DeleteDC(HDC dc) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d || d->ownDC) return FALSE;
  FreeDC(dc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  Lock lock(GlobalMutex());
  if (!hwnd) return NewDC(DcObject::Kind::Screen, nullptr);
  auto w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  // Keeps the desktop's handle, so WindowFromDC can return it; a context obtained with a null
  // window answers null there.
  if (w.get() == DesktopRecord()) return NewDC(DcObject::Kind::Screen, hwnd);
  return WindowDC(w.get());
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

// The window argument is ignored. Memory contexts are refused and belong to DeleteDC, while a
// window's own context reports success but stays alive with its attributes.
int ReleaseDC(HWND, HDC dc) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d || d->kind == DcObject::Kind::Memory) return 0;
  if (!d->ownDC) FreeDC(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  return d ? d->hwnd : nullptr;
}

// Returns the 1-based level that RestoreDC accepts. Only the DcState is saved; the paint clip
// lives outside it and is unaffected by a restore.
int SaveDC(HDC dc) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return 0;
  d->saved.push_back(d->s);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d || d->saved.empty()) return FALSE;
  int n = static_cast<int>(d->saved.size());
  // With three saved levels, -1 and 3 both give index 2, and 1 gives index 0. Zero gives -1 and is
  // rejected below.
  int index = saved < 0 ? n + saved : saved - 1;  // negative: relative to the latest
  if (index < 0 || index >= n) return FALSE;
  d->s = d->saved[static_cast<size_t>(index)];
  // Drops the restored level and every later one, so restoring level 1 of 3 empties the stack.
  d->saved.resize(static_cast<size_t>(index));
  return TRUE;
}

// The context is only validated; the answers describe the display, even for a memory context with
// a bitmap of another depth.
int GetDeviceCaps(HDC dc, int index) {
  Lock lock(GlobalMutex());
  if (!FindDC(dc)) return 0;
  SIZE screen = ScreenSize();
  switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // 25.4 mm per inch over 96 dpi equals 254/960. Multiplying first keeps integer precision: 1920
    // pixels give 508 mm.
    case HORZSIZE: return screen.cx * 254 / 960;  // millimetres at 96 dpi
    case VERTSIZE: return screen.cy * 254 / 960;
    case HORZRES: return screen.cx;
    case VERTRES: return screen.cy;
    case BITSPIXEL: return g_displayBits;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return g_numColors;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (g_displayBits <= 8 ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return g_displayBits <= 8 ? (1 << g_displayBits) : 0;
    // Matches the ten static colours at each end of the table that GetSystemPaletteEntries
    // returns.
    case NUMRESERVED: return g_displayBits <= 8 ? 20 : 0;
    case COLORRES: return g_displayBits <= 8 ? 18 : 24;
    default: return 0;
  }
}

void PalixSetDisplayBits(int bitsPerPixel) {
  Lock lock(GlobalMutex());
  // Any other depth is silently ignored and the previous one stays in force.
  if (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) g_displayBits = bitsPerPixel;
}

// Independent of the depth: NUMCOLORS reports this value as given, even after the depth changes.
void PalixSetDisplayColors(int numColors) {
  Lock lock(GlobalMutex());
  g_numColors = numColors;
}

// ---- Attributes ---------------------------------------------------------------
// Each attribute has a setter that answers the old value (or `bad` for a bad
// context or value) and a getter.

#define DC_ATTRIBUTE(Type, Set, Get, field, bad, valid) \
  Type Set(HDC dc, Type value) {                        \
    if (!(valid)) return bad;                           \
    Lock lock(GlobalMutex());                           \
    auto d = FindDC(dc);                                \
    if (!d) return bad;                                 \
    Type old = d->s.field;                              \
    d->s.field = value;                                 \
    return old;                                         \
  }                                                     \
  Type Get(HDC dc) {                                    \
    Lock lock(GlobalMutex());                           \
    auto d = FindDC(dc);                                \
    return d ? d->s.field : bad;                        \
  }

// The last argument is an expression over the setter's own `value` parameter, tested before the
// lock is taken. A rejected value leaves the attribute unchanged.
DC_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID, true)
DC_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID, true)
DC_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, textAlign, static_cast<UINT>(-1), true)
DC_ATTRIBUTE(int, SetBkMode, GetBkMode, bkMode, 0, value == TRANSPARENT || value == OPAQUE)
DC_ATTRIBUTE(int, SetROP2, GetROP2, rop2, 0, value >= R2_BLACK && value <= R2_WHITE)
DC_ATTRIBUTE(int, SetStretchBltMode, GetStretchBltMode, stretchMode, 0, value >= BLACKONWHITE && value <= HALFTONE)
#undef DC_ATTRIBUTE

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return FALSE;
  if (old) *old = d->s.viewportOrg;
  // The clip region is held in device coordinates, so moving the origin shifts later drawing but
  // not the clip.
  d->s.viewportOrg = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d || !origin) return FALSE;
  *origin = d->s.viewportOrg;
  return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return FALSE;
  if (old) *old = d->s.viewportOrg;
  d->s.viewportOrg.x += dx;
  d->s.viewportOrg.y += dy;
  return TRUE;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return FALSE;
  if (old) *old = d->s.brushOrg;
  d->s.brushOrg = POINT{x, y};
  return TRUE;
}

// ---- Clipping ---------------------------------------------------------------------
// The context's own clip region is kept in device coordinates; a context
// without one clips only to its window or bitmap.

namespace {

// Callers are about to cut the clip, so a context without one first gets a huge rectangle to cut
// from. The bound of 2^28 rather than the integer limits leaves room for the offsets ResolveTarget
// adds later. Calling this turns hasClip on.
Region& ClipOf(DcObject& d) {
  if (!d.s.hasClip) {
    d.s.clip.Clear();
    d.s.clip.Add(RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
    d.s.hasClip = true;
  }
  return d.s.clip;
}

// Logical to device is a pure translation: with viewport (10,20), the rectangle 0,0,5,5 becomes
// 10,20,15,25.
RECT ToDevice(DcObject& d, int left, int top, int right, int bottom) {
  return RECT{left + d.s.viewportOrg.x, top + d.s.viewportOrg.y, right + d.s.viewportOrg.x,
              bottom + d.s.viewportOrg.y};
}

}  // namespace

int GetClipBox(HDC dc, LPRECT rect) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d || !rect) return ERROR;
  Region area = DeviceArea(*d);
  *rect = area.Bounds();
  // Back from device to logical coordinates. An empty area must be zeroed after this step, or the
  // box would carry the negated viewport origin.
  OffsetRect(rect, -d->s.viewportOrg.x, -d->s.viewportOrg.y);
  if (area.Empty()) *rect = RECT{0, 0, 0, 0};
  return ClipKind(area);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return ERROR;
  ClipOf(*d).Subtract(ToDevice(*d, left, top, right, bottom));
  // Classifies the area that can really be drawn, not the context's own clip, so a covered window
  // yields NULLREGION even if its clip is not empty.
  return ClipKind(DeviceArea(*d));
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return ERROR;
  ClipOf(*d).Intersect(ToDevice(*d, left, top, right, bottom));
  return ClipKind(DeviceArea(*d));
}

int SelectClipRgn(HDC dc, HRGN region) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return ERROR;
  // A null region removes the clip altogether. An invalid handle, by contrast, returns ERROR and
  // leaves the current clip as it was.
  if (!region) {
    d->s.hasClip = false;
    d->s.clip.Clear();
  } else {
    auto r = Find<RegionObject>(region, GdiType::Region);
    if (!r) return ERROR;
    d->s.clip = r->region;  // region coordinates are device coordinates
    d->s.hasClip = true;
  }
  return ClipKind(DeviceArea(*d));
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d || !rect) return FALSE;
  Region area = DeviceArea(*d);
  // Any overlap counts; the rectangle need not be wholly visible.
  area.Intersect(ToDevice(*d, rect->left, rect->top, rect->right, rect->bottom));
  return !area.Empty();
}

BOOL PtVisible(HDC dc, int x, int y) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return FALSE;
  return DeviceArea(*d).Contains(x + d->s.viewportOrg.x, y + d->s.viewportOrg.y);
}

// ---- Palettes -----------------------------------------------------------------------

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  auto p = Find<PaletteObject>(palette, GdiType::Palette);
  // Both handles are checked before anything changes, so a failed call leaves the old palette
  // selected.
  if (!d || !p) return nullptr;
  HPALETTE old = d->s.palette ? static_cast<HPALETTE>(d->s.palette->handle) : nullptr;
  d->s.palette = p;
  return old;
}

UINT RealizePalette(HDC dc) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return static_cast<UINT>(-1);
  // A true-colour display has no system palette to map entries into.
  if (g_displayBits > 8 || !d->s.palette) return 0;
  // Static colours take indexes 0 to 9 and 246 to 255, leaving 236 slots. A palette of 256 entries
  // therefore reports 236, one of 16 reports 16.
  return static_cast<UINT>(std::min<size_t>(d->s.palette->entries.size(), 236));
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  Lock lock(GlobalMutex());
  auto d = FindDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF c = ResolveColor(*d, color);
  if (g_displayBits > 8) return c;
  // At 8 bits the answer comes from the context's own palette, or from the default entries if it
  // has none.
  return ToColorRef(NearestInPalette(d->s.palette ? d->s.palette->entries : DefaultPaletteEntries(), ToPixel(c)));
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
  Lock lock(GlobalMutex());
  if (!FindDC(dc) || g_displayBits > 8) return 0;
  const auto& pal = DefaultPaletteEntries();
  // A null buffer asks for the table size, whatever start and count are.
  if (!entries) return 256;
  UINT n = 0;
  // Indexes 246 to 255 map to default entries 10 to 19, and those between the two ends read as
  // black. Start 8 with count 4 gives entries 8 and 9, then two zeroed ones, and returns 4.
  for (UINT i = start; i < start + count && i < 256; ++i, ++n) {
    // The static colours sit at both ends of the system palette.
    if (i < 10) entries[n] = pal[i];
    else if (i >= 246) entries[n] = pal[i - 236];
    else entries[n] = PALETTEENTRY{0, 0, 0, 0};
  }
  return n;
}
