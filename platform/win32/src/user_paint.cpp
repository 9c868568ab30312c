// Update regions and painting: InvalidateRect, UpdateWindow, BeginPaint and
// the default WM_PAINT and WM_ERASEBKGND processing.
#include <algorithm>

#include "gdi_internal.h"

namespace palix {

namespace {

// Says how far a change to an update region spreads to child windows. Validate goes down only for
// All, so None and ByStyle act alike there, while Invalidate reaches children with
// WS_EX_TRANSPARENT even under None.
enum class Children { None, ByStyle, All };

// The rectangle is in w's client coordinates, and null means the whole client area. A window
// without a queue has nobody to paint it and is passed over.
void Invalidate(Window* w, const RECT* rect, bool erase, Children children) {
  if (!w || w->destroyed || !w->queue) return;
  RECT client{0, 0, w->Width(), w->Height()};
  // Clipping keeps the update region inside the client area: {-10, -10, 20, 20} adds just {0, 0,
  // 20, 20}. If nothing is left, neither the flags nor the children are touched.
  RECT r = rect ? RectIntersect(*rect, client) : client;
  if (RectEmpty(r)) return;
  w->update.Add(r);
  // The request is sticky: a later call without erase does not take back an earlier one.
  if (erase) w->erasePending = true;
  // A parent that does not clip its children paints over them, so they
  // need painting again afterwards; so do transparent children, which no
  // parent clips out.
  bool into = children == Children::All || (children == Children::ByStyle && !(w->style & WS_CLIPCHILDREN));
  for (auto& c : w->children) {
    if (!(c->style & WS_VISIBLE) || !(into || (c->exStyle & WS_EX_TRANSPARENT))) continue;
    RECT cr = RectIntersect(r, c->rect);
    if (RectEmpty(cr)) continue;
    // From the parent's coordinates to the child's: for a child at (30, 10), {40, 20, 60, 30}
    // becomes {10, 10, 30, 20}.
    OffsetRect(&cr, -c->rect.left, -c->rect.top);
    Invalidate(c.get(), &cr, erase, children);
  }
  // A child may have been created by another thread, so each level wakes the queue of its own
  // window.
  WakeQueue(*w->queue);
}

void Validate(Window* w, const RECT* rect, Children children) {
  if (rect)
    w->update.Subtract(*rect);
  else
    w->update.Clear();
  // With no area left to paint there is nothing to erase, so the erase request goes too.
  if (w->update.Empty()) w->erasePending = false;
  if (children == Children::All)
    for (auto& c : w->children) {
      // Null is handed down as null, which clears each child's region whole whatever its place or
      // size.
      if (!rect) {
        Validate(c.get(), nullptr, children);
        continue;
      }
      RECT cr = RectIntersect(*rect, c->rect);
      if (RectEmpty(cr)) continue;
      OffsetRect(&cr, -c->rect.left, -c->rect.top);
      Validate(c.get(), &cr, children);
    }
}

// Sends WM_ERASEBKGND with a context clipped to the update region; the
// background counts as erased when the handler says so.
void EraseNow(Lock& lock, Window* w) {
  // Both are needed: a request to erase and an area to erase.
  if (!w->erasePending || w->update.Empty()) return;
  HDC dc = NewDC(DcObject::Kind::Window, w->handle);
  auto d = FindDC(dc);
  d->hasPaintClip = true;
  // The clip is a copy and the update region itself stays, so WM_PAINT is still due after this
  // erase.
  d->paintClip = w->update;
  HWND h = w->handle;
  // A zero answer leaves the request standing, and BeginPaint then sends WM_ERASEBKGND again.
  if (SendLocked(lock, h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) w->erasePending = false;
  FreeDC(dc);
}

// Paints a window before its children, so that theirs ends up on top. A hidden window or ancestor
// ends the walk for the whole branch.
void UpdateTree(Lock& lock, const std::shared_ptr<Window>& w) {
  if (!IsVisibleChain(w.get())) return;
  if (!w->update.Empty()) SendLocked(lock, w->handle, WM_PAINT, 0, 0);
  // Paint handlers may create or destroy children, so the walk runs over a copy and skips those
  // destroyed meanwhile.
  auto children = w->children;
  for (auto& c : children)
    if (!c->destroyed) UpdateTree(lock, c);
}

}  // namespace

void InvalidateLocked(Window* w, const RECT* rect, bool erase, bool allChildren) {
  Invalidate(w, rect, erase, allChildren ? Children::All : Children::ByStyle);
}

// BeginPaint empties the update region, so this pair ends the need for WM_PAINT even though it
// draws nothing beyond the background.
LRESULT DefPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
  return 0;
}

LRESULT DefEraseBackground(HWND hwnd, HDC dc) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND));
  // Zero tells the sender that the background was not erased; BeginPaint passes that on as fErase.
  if (!brush || !dc) return 0;
  RECT r;
  GetClientRect(hwnd, &r);
  // The fill names the whole client area; the paint clip set by BeginPaint or EraseNow limits it
  // to the update region.
  FillRect(dc, &r, brush);
  return 1;
}

LRESULT DefControlColor(HDC dc, UINT msg) {
  bool field = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  int background = field ? COLOR_WINDOW : COLOR_BTNFACE;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(background));
  // The brush has the same colour as the text background, so the cells behind the characters do
  // not stand out.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

}  // namespace palix

using namespace palix;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Lock lock(GlobalMutex());
  // No window means all of them: starting at the top-level windows and going down with
  // Children::All reaches the visible descendants as well.
  if (!hwnd) {
    for (auto& w : AllWindows())
      if (!w->parent) Invalidate(w.get(), nullptr, erase != FALSE, Children::All);
    return TRUE;
  }
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  Invalidate(w.get(), rect, erase != FALSE, Children::ByStyle);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  if (!region) {
    Invalidate(w.get(), nullptr, erase != FALSE, Children::ByStyle);
    return TRUE;
  }
  auto r = Find<RegionObject>(region, GdiType::Region);
  if (!r) return FALSE;
  // A region without rectangles invalidates nothing, unlike a null region, which stands for the
  // whole client area.
  for (const RECT& rc : r->region.Rects()) Invalidate(w.get(), &rc, erase != FALSE, Children::ByStyle);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  // Children keep their own update regions and will still be painted.
  Validate(w.get(), rect, Children::None);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd ? hwnd : GetDesktopWindow());
  if (!w) return FALSE;
  // RDW_ALLCHILDREN wins when RDW_NOCHILDREN is given as well.
  Children children = (flags & RDW_ALLCHILDREN)  ? Children::All
                      : (flags & RDW_NOCHILDREN) ? Children::None
                                                 : Children::ByStyle;
  std::vector<RECT> rects;
  // A region takes precedence over the rectangle.
  if (region) {
    auto r = Find<RegionObject>(region, GdiType::Region);
    if (r) rects = r->region.Rects();
  } else if (rect) {
    rects.push_back(*rect);
  }
  if (flags & RDW_INVALIDATE) {
    // The test of region tells "no area given" from a region that is empty or not found. The first
    // means the whole window, the second nothing.
    if (rects.empty() && !region)
      Invalidate(w.get(), nullptr, (flags & RDW_ERASE) != 0, children);
    for (const RECT& r : rects) Invalidate(w.get(), &r, (flags & RDW_ERASE) != 0, children);
  }
  if (flags & RDW_VALIDATE) {
    if (rects.empty() && !region) Validate(w.get(), nullptr, children);
    for (const RECT& r : rects) Validate(w.get(), &r, children);
  }
  // This comes before the erase below, so RDW_NOERASE together with RDW_ERASENOW sends no
  // WM_ERASEBKGND.
  if (flags & RDW_NOERASE) w->erasePending = false;
  if (flags & RDW_ERASENOW) EraseNow(lock, w.get());
  // Updating goes through the visible descendants too, while the erase above concerns this window
  // alone.
  if (flags & RDW_UPDATENOW) UpdateTree(lock, w);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  UpdateTree(lock, w);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  // Settled before the erase handler runs. EraseNow leaves the region in place, so its bounds can
  // still be read afterwards.
  bool any = !w->update.Empty();
  if (any && erase) EraseNow(lock, w.get());
  if (rect) *rect = any ? w->update.Bounds() : RECT{0, 0, 0, 0};
  return any ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  *paint = PAINTSTRUCT{};
  // The region is copied and then cleared before any message goes out, so whatever the handler
  // invalidates while painting counts towards the next WM_PAINT.
  Region update = w->update;
  update.Intersect(RECT{0, 0, w->Width(), w->Height()});
  bool erase = w->erasePending;
  w->update.Clear();
  w->erasePending = false;

  HDC dc = WindowDC(w.get());
  auto d = FindDC(dc);
  d->hasPaintClip = true;
  d->paintClip = update;
  paint->hdc = dc;
  // The bounding box may be larger than the clip: parts {0, 0, 10, 10} and {50, 50, 60, 60} give
  // {0, 0, 60, 60}.
  paint->rcPaint = update.Bounds();
  if (erase && !update.Empty())
    paint->fErase = SendLocked(lock, hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  Lock lock(GlobalMutex());
  auto d = FindDC(paint->hdc);
  if (!d) return FALSE;
  d->hasPaintClip = false;
  d->paintClip.Clear();
  // A window's own context lives on and loses just its paint clip; the others end here.
  if (!d->ownDC) FreeDC(paint->hdc);
  return TRUE;
}

// Takes x and y in the window's client coordinates and writes rows of width pixels without gaps,
// so out must hold width * height values.
BOOL PalixReadWindowPixels(HWND hwnd, int x, int y, int width, int height, DWORD* out) {
  if (!out || width <= 0 || height <= 0) return FALSE;
  Lock lock(GlobalMutex());
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  Window* top = TopLevelOf(w.get());
  if (!top->surface) return FALSE;
  const Surface& s = *top->surface;
  POINT o = SurfaceOrigin(w.get());
  // Each row as a copy of the part on the surface, black beyond it.
  const int left = o.x + x, from = std::max(0, -left), to = std::min(width, s.width - left);
  for (int j = 0; j < height; ++j) {
    DWORD* row = out + static_cast<size_t>(j) * width;
    const int sy = o.y + y + j;
    // With left -3, width 10 and a surface 5 wide, from is 3 and to is 8: pixels 3 to 7 come from
    // the surface. A row wholly beside it gives from >= to and must stop here, since to may be
    // negative.
    if (sy < 0 || sy >= s.height || from >= to) {
      std::fill(row, row + width, 0);
      continue;
    }
    std::fill(row, row + from, 0);
    std::copy(s.Row(sy) + left + from, s.Row(sy) + left + to, row + from);
    std::fill(row + to, row + width, 0);
  }
  return TRUE;
}
