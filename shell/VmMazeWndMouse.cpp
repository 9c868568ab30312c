// The 3D view's mouse: hover feedback over anchors, the left-button drag
// that moves the camera on the 33 ms drag timer with its overlay, and the
// following of an anchor pressed and released over the same anchor.
#include "scene/VmScene.h"
#include "shell/VmAnchorText.h"
#include "shell/VmCommands.h"
#include "scene/VmMazeSettings.h"
#include "shell/VmMazeWnd.h"

namespace {

// Half the length of the press-point cross, and the drag offset that makes a
// ratio of 1.
constexpr COLORREF kOverlayColor = RGB(255, 0, 0);

bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

void VmMazeWnd::ClearAnchorState() {
  if (m_bHover) ShowStatusText(0, CString());
  m_pPressedAnchor = nullptr;
  m_bPressed = 0;
  m_bHover = 0;
  m_hCursor = ::LoadCursorA(NULL, IDC_ARROW);
}

int VmMazeWnd::UpdateAnchorHover(int x, int y, VmAnchor** anchor) {
  VmAnchor* found = nullptr;
  int hit = m_pScene ? m_renderContext.PickAnchor(x, y, &found) : 0;
  if (!hit) found = nullptr;
  if (anchor) *anchor = found;
  if (found) {
    CString text;
    VmAnchorGetDescription(*found, text);
    ShowStatusText(0, text);
    m_bHover = 1;
    m_hCursor = m_hAnchorCursor;
    ::SetCursor(m_hCursor);
  } else if (m_bHover) {
    ShowStatusText(0, CString());
    m_bHover = 0;
    m_hCursor = (HCURSOR)::GetClassLongPtrA(m_hWnd, GCLP_HCURSOR);
    if (!m_hCursor) m_hCursor = ::LoadCursorA(NULL, IDC_ARROW);
    ::SetCursor(m_hCursor);
  }
  return found != nullptr;
}

void VmMazeWnd::PressAnchor(int x, int y) {
  VmAnchor* anchor = nullptr;
  UpdateAnchorHover(x, y, &anchor);
  m_pPressedAnchor = anchor;
  m_bPressed = 1;
}

void VmMazeWnd::FollowAnchor(int x, int y) {
  VmAnchor* anchor = nullptr;
  UpdateAnchorHover(x, y, &anchor);
  if (anchor && m_pPressedAnchor && anchor->m_instance == m_pPressedAnchor->m_instance) {
    CString url = VmAnchorGetURL(*anchor);
    if (!url.IsEmpty()) OpenURL(url, nullptr, m_worldURL);
  } else {
    PostProgress(kVmProgressClear);
  }
  m_bPressed = 0;
  m_pPressedAnchor = nullptr;
}

void VmMazeWnd::OnLButtonDown(UINT, CPoint point) {
  if (!m_pScene) return;
  SetCapture();
  if (UpdateAnchorHover(point.x, point.y, nullptr)) PressAnchor(point.x, point.y);
  BeginDrag(point.x, point.y);
}

void VmMazeWnd::OnMouseMove(UINT flags, CPoint point) {
  if (m_bPressed) UpdateAnchorHover(point.x, point.y, nullptr);
  if (m_bDragging) return;
  UpdateAnchorHover(point.x, point.y, nullptr);
  CWnd::OnMouseMove(flags, point);
}

void VmMazeWnd::OnLButtonUp(UINT flags, CPoint point) {
  const bool active = m_bPressed || m_bDragging;
  if (m_bDragging) EndDrag();
  if (m_bPressed) FollowAnchor(point.x, point.y);
  if (!active) CWnd::OnLButtonUp(flags, point);
  ::ReleaseCapture();
}

void VmMazeWnd::OnCaptureChanged(CWnd* wnd) {
  // A modal box or menu that takes the mouse during a drag ends it: the
  // camera must not keep moving with nobody holding the button.
  if (m_bDragging && (!wnd || wnd->m_hWnd != m_hWnd)) {
    EndDrag();
    m_bPressed = 0;
    m_pPressedAnchor = nullptr;
  }
  CWnd::OnCaptureChanged(wnd);
}

void VmMazeWnd::BeginDrag(int x, int y) {
  m_bDragging = 1;
  m_dragging = 1;
  m_pressPoint = m_currentPoint = m_lastPoint = POINT{x, y};
  DrawOverlayNow();
  m_nDragTimer = SetTimer(kVmTimerDrag, kVmTickMs, NULL);
}

void VmMazeWnd::DoDrag(int x, int y) {
  if (!m_bDragging) return;
  // The button released where the view did not see it (another window took
  // the mouse): the drag is over.
  if (!KeyDown(VK_LBUTTON)) {
    EndDrag();
    return;
  }
  if (IsExamineSelected()) {
    if (x == m_lastPoint.x && y == m_lastPoint.y) return;
    m_currentPoint = POINT{x, y};
    RECT client;
    GetClientRect(&client);
    m_pNavigator->Trackball(m_lastPoint, m_currentPoint, client.bottom - client.top, 1);
    m_lastPoint = m_currentPoint;
    return;
  }
  if (x == m_pressPoint.x && y == m_pressPoint.y) return;
  m_currentPoint = POINT{x, y};
  float rx = (float)(m_pressPoint.x - x) / (float)m_dragUnitX;
  float ry = (float)(m_pressPoint.y - y) / (float)m_dragUnitY;
  m_pNavigator->DragStep(rx, ry, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL));
}

void VmMazeWnd::EndDrag() {
  m_bDragging = 0;
  m_dragging = 0;
  m_renderContext.MarkDirty();
  InvalidateRect(NULL, FALSE);
  if (m_nDragTimer) KillTimer(m_nDragTimer);
  m_nDragTimer = 0;
}

void VmMazeWnd::DrawOverlayNow() {
  CDC* dc = GetDC();
  if (!dc) return;
  DrawCross(dc);
  DrawDragLine(dc);
  ReleaseDC(dc);
}

void VmMazeWnd::DrawCross(CDC* dc) {
  if (IsExamineSelected()) return;
  CPen pen(PS_SOLID, 0, kOverlayColor);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(m_pressPoint.x - m_dragUnitX, m_pressPoint.y);
  dc->LineTo(m_pressPoint.x + m_dragUnitX, m_pressPoint.y);
  dc->MoveTo(m_pressPoint.x, m_pressPoint.y - m_dragUnitY);
  dc->LineTo(m_pressPoint.x, m_pressPoint.y + m_dragUnitY);
  dc->SelectObject(old);
}

void VmMazeWnd::DrawDragLine(CDC* dc) {
  if (IsExamineSelected() || !m_settings || !m_settings->m_lineDrawing) return;
  if (m_currentPoint.x == m_pressPoint.x && m_currentPoint.y == m_pressPoint.y) return;
  CPen pen(PS_SOLID, 0, kOverlayColor);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(m_pressPoint.x, m_pressPoint.y);
  dc->LineTo(m_currentPoint.x, m_currentPoint.y);
  dc->SelectObject(old);
}
