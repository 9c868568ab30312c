// The picture on the left of every about page: an owner-drawn button that
// shows a bitmap resource, placed by the page that holds it.
#pragma once

#include <afxwin.h>

class VmBitmapButton : public CButton {
  DECLARE_DYNAMIC(VmBitmapButton)

 public:
  // Placement flags of Place.
  static constexpr UINT kBottom = 0x02;
  static constexpr UINT kCentreVertically = 0x04;
  static constexpr UINT kLeft = 0x08;  // the default; has no effect
  static constexpr UINT kRight = 0x10;
  static constexpr UINT kCentreHorizontally = 0x20;
  static constexpr int kMargin = 5;

  explicit VmBitmapButton(UINT nIDBitmap);

  // Loads the picture and moves and sizes the button to it inside the
  // parent's client area: 5 pixels from the left (or the right, or
  // centred) and from the top (or the bottom, or centred). A parent lower
  // than the picture gets it at its client height minus 10, stretched.
  // FALSE when the bitmap cannot be loaded (the button is left alone).
  BOOL Place(UINT nFlags);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  int GetBitmapWidth() const { return m_nWidth; }
  int GetBitmapHeight() const { return m_nHeight; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  CBitmap m_bitmap;
  WORD m_nIDBitmap;
  int m_nHeight;
  int m_nWidth;
};
