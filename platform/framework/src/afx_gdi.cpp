// Drawing objects and device contexts: thin owners of GDI handles.
#include "afxwin.h"

#include "afx_handlemap.h"

namespace {

// Sets m_hObject directly on an object from the calling thread's map. The object borrows the
// handle, and a null handle gives a null pointer.
template <typename T, typename H>
T* TempGdi(H h) {
  if (!h) return nullptr;
  return AfxTempObject<T>(h, [](T* o, H handle) { o->m_hObject = (HGDIOBJ)handle; });
}

}  // namespace

// ---- CGdiObject and its kinds --------------------------------------------------

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

// Each class has a map of its own, so the same handle asked for as CGdiObject and as CPen yields
// two objects. The maps hold temporary objects only: asking with the handle of a pen the program
// owns does not return that CPen.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) { return TempGdi<CGdiObject>(hObject); }
CPen* CPen::FromHandle(HPEN hPen) { return TempGdi<CPen>(hPen); }
CBrush* CBrush::FromHandle(HBRUSH hBrush) { return TempGdi<CBrush>(hBrush); }
CFont* CFont::FromHandle(HFONT hFont) { return TempGdi<CFont>(hFont); }
CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return TempGdi<CBitmap>(hBitmap); }
CPalette* CPalette::FromHandle(HPALETTE hPalette) { return TempGdi<CPalette>(hPalette); }

// One line for each class with a FromHandle, as the maps are separate; a new kind needs its line
// here. Only the calling thread's objects go, and pointers it got from FromHandle are dangling
// afterwards.
void CGdiObject::DeleteTempMap() {
  AfxDeleteTempObjects<CGdiObject>();
  AfxDeleteTempObjects<CPen>();
  AfxDeleteTempObjects<CBrush>();
  AfxDeleteTempObjects<CFont>();
  AfxDeleteTempObjects<CBitmap>();
  AfxDeleteTempObjects<CPalette>();
}

// The Create functions all end here, so a null handle from a failed GDI call becomes FALSE. An
// object already holding a handle refuses another, and the caller then still owns the one it
// passed.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject || m_hObject) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

// Ownership passes to the caller; the destructor then finds nothing to delete.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = NULL;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs before the GDI call, so the member is null even if the deletion fails, and the
  // destructor does not try again.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }

// Stock objects belong to the system, and deleting one has no effect, so the destructor needs no
// special case.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

// A constructor cannot return the result of CreatePen; after a failure m_hObject is null.
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* lpLogFont) {
  return Attach(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

// The number travels inside the pointer value, so the overload for names serves both.
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  HBITMAP hBitmap = ::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName);
  if (Attach(hBitmap)) return TRUE;
  if (hBitmap) ::DeleteObject(hBitmap);  // this object already holds a bitmap
  return FALSE;
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }

int CPalette::GetEntryCount() {
  // For a palette, GetObject writes a single WORD, the number of entries, hence the two-byte
  // buffer. A failed call gives 0.
  WORD n = 0;
  return GetObject(sizeof n, &n) ? n : 0;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
  return ::GetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, const PALETTEENTRY* lpPaletteColors) {
  return ::SetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
  return ::GetNearestPaletteIndex((HPALETTE)m_hObject, crColor);
}

// ---- CDC -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CDC::~CDC() {
  // CPaintDC and CClientDC detach in their own destructors, which run first, so only a DC still
  // owned here is deleted.
  if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  return AfxTempObject<CDC>(hDC, [](CDC* dc, HDC h) { dc->m_hDC = dc->m_hAttribDC = h; });
}

void CDC::DeleteTempMap() { AfxDeleteTempObjects<CDC>(); }

// Sets both handles to the same DC. As with GDI objects, null or a second handle is refused.
BOOL CDC::Attach(HDC hDC) {
  if (!hDC || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = NULL;
  return h;
}

// Without a source DC the new memory DC is compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : NULL)); }

// Meant for created DCs. Those from GetDC or BeginPaint have to be given back by ReleaseDC or
// EndPaint, as the derived classes do.
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Returns the object selected before, as a temporary one. Callers keep it to select it back before
// deleting their own object, but not beyond the thread's next DeleteTempMap.
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject ? pObject->m_hObject : NULL));
}

// The typed overloads differ only in the class of the result, which lets the old pen, brush, font
// or bitmap be passed straight back in.
CPen* CDC::SelectObject(CPen* pPen) {
  return CPen::FromHandle((HPEN)::SelectObject(m_hDC, pPen ? pPen->m_hObject : NULL));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, pBrush ? pBrush->m_hObject : NULL));
}

CFont* CDC::SelectObject(CFont* pFont) {
  return CFont::FromHandle((HFONT)::SelectObject(m_hDC, pFont ? pFont->m_hObject : NULL));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, pBitmap ? pBitmap->m_hObject : NULL));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

// Palettes cannot go through SelectObject. The colours take effect only once RealizePalette is
// called.
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  return CPalette::FromHandle(::SelectPalette(m_hDC, pPalette ? (HPALETTE)pPalette->m_hObject : NULL, bForceBackground));
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

CFont* CDC::GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }

int CDC::ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }

// Like the setters below it, returns the previous setting, so a caller can restore it.
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }

CPoint CDC::MoveTo(int x, int y) {
  // Stays at 0,0 if the call fails, so the result is defined either way.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

// Starts at the current position, which it moves to x, y; the end point itself is not drawn.
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
// pBrush must not be null, as it is dereferenced. The right and bottom edges are not painted.
void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->m_hObject); }

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // The brush is passed to FillRect and never selected into the DC, so the DC's own brush is
  // untouched and this one can be deleted at once.
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, lpRect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // Turns a size into edges: x = 10 and cx = 5 give right = 15, which is excluded, so columns 10
  // to 14 are filled.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}

// Draws a frame one pixel wide, inside the rectangle. For 0,0,10,6 the top line covers x 0 to 8
// and the left one y 0 to 4; the right line is column 9 and the bottom one row 5, both at full
// length. The top right and bottom left corners thus take clrBottomRight.
void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

// pSrcDC may be null for raster operations that use no source, such as PATCOPY.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : NULL, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : NULL, xSrc, ySrc, nSrcWidth, nSrcHeight,
                      dwRop);
}

// nCount gives the length, so the text needs no terminating null.
BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) {
  return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths) {
  return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
  // Measured with the font now selected in the DC; a failed call leaves the size at zero.
  SIZE s{0, 0};
  ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &s);
  return CSize(s);
}

BOOL CDC::GetTextMetrics(LPTEXTMETRICA lpMetrics) const {
  return ::GetTextMetricsA(m_hDC, lpMetrics);
}

// Construct only while handling WM_PAINT, because BeginPaint also marks the window's update region
// as painted. The window and m_ps are kept because EndPaint needs the same pair.
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // EndPaint has already released the DC; detaching keeps the base destructor from calling
  // DeleteDC on it.
  Detach();
}

// A null window gives the DC of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : NULL) { Attach(::GetDC(m_hWnd)); }

// Detach supplies the handle and clears the member in one step, so the base destructor has nothing
// left to delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
