/*
 * Loads a bitmap resource, fits the button to it and copies it to the screen on owner-draw
 * requests. Place has to succeed before anything appears, since it loads the bitmap and sets the
 * size that DrawItem compares with the client area.
 */
#include "shell/VmBitmapButton.h"

IMPLEMENT_DYNAMIC(VmBitmapButton, CButton)

BEGIN_MESSAGE_MAP(VmBitmapButton, CButton)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

VmBitmapButton::VmBitmapButton(UINT nIDBitmap) : m_nIDBitmap(WORD(nIDBitmap)), m_nHeight(0), m_nWidth(0) {}

BOOL VmBitmapButton::Place(UINT nFlags) {
  // LoadBitmap needs an empty object, so a repeated call must release the old picture first.
  m_bitmap.DeleteObject();
  BITMAP bm;
  if (!m_bitmap.LoadBitmap(m_nIDBitmap) || !m_bitmap.GetBitmap(&bm)) {
    m_nWidth = m_nHeight = 0;
    return FALSE;
  }
  m_nWidth = bm.bmWidth;
  m_nHeight = bm.bmHeight;
  CWnd* parent = GetParent();
  if (!m_hWnd || !parent) return TRUE;
  CRect client;
  parent->GetClientRect(&client);
  // A picture 240 high in a client area of 200 gets 190; in one of 245 it keeps 240.
  int height = client.Height() < m_nHeight ? client.Height() - 2 * kMargin : m_nHeight;

  int x = kMargin;
  // Right wins over centred when both are set, as bottom does below. In a width of 400, a picture
  // 100 wide goes to 295 or 150.
  if (nFlags & kRight) x = client.Width() - m_nWidth - kMargin;
  else if (nFlags & kCentreHorizontally) x = (client.Width() - m_nWidth) / 2;
  // Vertical placement goes by the picture's own height, also when the
  // button is made lower than the picture.
  int y = kMargin;
  if (nFlags & kBottom) y = client.Height() - m_nHeight - kMargin;
  else if (nFlags & kCentreVertically) y = (client.Height() - m_nHeight) / 2;

  SetWindowPos(NULL, x, y, m_nWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void VmBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_bitmap.GetSafeHandle() || !lpDrawItemStruct) return;
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  CDC mem;
  if (!pDC || !mem.CreateCompatibleDC(pDC)) return;
  CBitmap* old = mem.SelectObject(&m_bitmap);
  CRect client;
  GetClientRect(&client);
  SHORT width = SHORT(client.Width()), height = SHORT(client.Height());
  if (width == m_nWidth && height == m_nHeight) {
    pDC->BitBlt(0, 0, width, height, &mem, 0, 0, SRCCOPY);
  } else {
    pDC->SetStretchBltMode(COLORONCOLOR);
    pDC->StretchBlt(0, 0, width, height, &mem, 0, 0, m_nWidth, m_nHeight, SRCCOPY);
  }
  // A bitmap still selected into a context cannot be deleted, which the next Place relies on.
  mem.SelectObject(old);
}

// The picture covers the whole button: nothing to erase first.
BOOL VmBitmapButton::OnEraseBkgnd(CDC*) { return TRUE; }
