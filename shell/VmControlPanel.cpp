#include "shell/VmControlPanel.h"

namespace {

// The busy meter's place in the image and the shape of its cells.
constexpr int kMeterX = 47;
constexpr int kMeterY = 1;
constexpr int kMeterCellWidth = 10;
constexpr int kMeterCellHeight = 4;
constexpr int kMeterGap = 2;
// The strip's size when its base image is missing (the picture is then black).
constexpr int kImageWidth = 480;
constexpr int kImageHeight = 32;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kNoMode = -1;

struct Button {
  RECT hit;    // panel coordinates, right and bottom exclusive
  RECT image;  // image coordinates
  int mode;    // the movement mode it selects, or kNoMode
  UINT command;
};

constexpr Button kButtons[VmControlPanel::kButtonCount] = {
    {{0, 0, 35, 32}, {0, 0, 34, 32}, kNoMode, VmControlPanel::kCmdMakersPage},
    {{43, 0, 100, 32}, {45, 8, 99, 28}, 0, VmControlPanel::kCmdWalk},
    {{103, 0, 136, 32}, {105, 8, 135, 32}, 1, VmControlPanel::kCmdFly},
    {{138, 0, 232, 32}, {140, 8, 231, 28}, 2, VmControlPanel::kCmdExamine},
    {{373, 0, 438, 32}, {375, 8, 437, 28}, kNoMode, VmControlPanel::kCmdResetCamera},
    {{241, 0, 363, 32}, {243, 5, 362, 32}, kNoMode, VmControlPanel::kCmdHeadlight},
    {{453, 0, 470, 32}, {455, 8, 469, 28}, kNoMode, VmControlPanel::kCmdHelpIndex},
};

// Copies rect of the source bitmap to the same place of the target, shifted
// by (dx, dy).
void CopyRect(CDC* pTarget, CBitmap& source, const CRect& rect, int dx, int dy) {
  if (!source.GetSafeHandle()) return;
  CDC mem;
  if (!mem.CreateCompatibleDC(pTarget)) return;
  CBitmap* old = mem.SelectObject(&source);
  pTarget->BitBlt(rect.left + dx, rect.top + dy, rect.Width(), rect.Height(), &mem, rect.left, rect.top, SRCCOPY);
  mem.SelectObject(old);
}

}  // namespace

BEGIN_MESSAGE_MAP(VmControlPanel, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
END_MESSAGE_MAP()

VmControlPanel::VmControlPanel(CWnd* pPlugInWnd, const VmPanelSettings& settings)
    : m_pPlugInWnd(pPlugInWnd),
      m_settings(settings),
      m_hModule(AfxGetResourceHandle()),
      m_meter(kMeterX, kMeterY, kMeterCellWidth, kMeterCellHeight, kMeterGap),
      m_bBusy(FALSE),
      m_nBusyTimer(0),
      m_bTracking(FALSE),
      m_bHeldShown(FALSE),
      m_nTracked(-1),
      m_nImageWidth(kImageWidth),
      m_nImageHeight(kImageHeight),
      m_nFlashing(-1),
      m_bClickAfterFlash(FALSE) {
  m_baseImage.LoadBitmap(kBaseImage);
  m_selectedImage.LoadBitmap(kSelectedImage);
  m_heldImage.LoadBitmap(kHeldImage);
  BITMAP bm;
  if (m_baseImage.GetSafeHandle() && m_baseImage.GetBitmap(&bm)) {
    m_nImageWidth = bm.bmWidth;
    m_nImageHeight = bm.bmHeight;
  }
}

VmControlPanel::~VmControlPanel() {
  SetBusy(FALSE);
  if (m_hWnd) DestroyWindow();
}

BOOL VmControlPanel::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass || !*cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW));
  return CWnd::PreCreateWindow(cs);
}

CSize VmControlPanel::GetSize() const { return CSize(m_nImageWidth + 2 * kBorder, m_nImageHeight + 2 * kBorder); }

int VmControlPanel::HitTest(CPoint point) {
  for (int i = 0; i < kButtonCount; ++i)
    if (CRect(kButtons[i].hit).PtInRect(point)) return i;
  return -1;
}

CRect VmControlPanel::GetHitRect(int nButton) {
  return nButton >= 0 && nButton < kButtonCount ? CRect(kButtons[nButton].hit) : CRect();
}

CRect VmControlPanel::GetImageRect(int nButton) {
  return nButton >= 0 && nButton < kButtonCount ? CRect(kButtons[nButton].image) : CRect();
}

int VmControlPanel::ButtonOfMode(int nMode) {
  for (int i = 0; i < kButtonCount; ++i)
    if (kButtons[i].mode != kNoMode && kButtons[i].mode == nMode) return i;
  return -1;
}

int VmControlPanel::CurrentMode() const {
  if (m_settings.modeInEffect) return m_settings.modeInEffect();
  return m_settings.viewerMode ? *m_settings.viewerMode : kNoMode;
}

BOOL VmControlPanel::HeadlightOn() const { return m_settings.headlightOn && *m_settings.headlightOn; }

// ---- The picture --------------------------------------------------------------

void VmControlPanel::MakeOffscreen(CDC* pDC) {
  if (!m_offscreen.GetSafeHandle()) m_offscreen.CreateCompatibleBitmap(pDC, m_nImageWidth, m_nImageHeight);
}

// The base strip, the selected look of the current mode's button and, when
// the headlight is on, of the headlight button, and the busy meter.
void VmControlPanel::Compose(CDC* pDC) {
  if (!m_offscreen.GetSafeHandle()) return;
  CDC image;
  if (!image.CreateCompatibleDC(pDC)) return;
  CBitmap* old = image.SelectObject(&m_offscreen);
  CRect all(0, 0, m_nImageWidth, m_nImageHeight);
  image.FillSolidRect(&all, kBlack);
  CopyRect(&image, m_baseImage, all, 0, 0);
  // A mode outside 0..2 (a hand-edited "Viewer Mode") lights no button.
  int modeButton = ButtonOfMode(CurrentMode());
  if (modeButton >= 0) CopyRect(&image, m_selectedImage, GetImageRect(modeButton), 0, 0);
  if (HeadlightOn()) CopyRect(&image, m_selectedImage, GetImageRect(kHeadlight), 0, 0);
  m_meter.Draw(&image, m_meter.GetX(), m_meter.GetY());
  image.SelectObject(old);
}

void VmControlPanel::Refresh() {
  if (!m_hWnd) return;
  CDC* pDC = GetDC();
  if (!pDC) return;
  MakeOffscreen(pDC);
  Compose(pDC);
  ReleaseDC(pDC);
  Invalidate(TRUE);
}

int VmControlPanel::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  SetBusy(m_bBusy);  // a meter switched on before the window existed starts now
  return 0;
}

// A flash in progress is dropped without drawing or clicking: the panel is
// going away, and the settings it would read may already be gone with the
// view (the plug-in window deletes the view before the panel).
void VmControlPanel::OnDestroy() {
  if (m_nFlashing >= 0) KillTimer(kFlashTimer);
  m_nFlashing = -1;
  m_bClickAfterFlash = FALSE;
  if (m_nBusyTimer) KillTimer(m_nBusyTimer);
  m_nBusyTimer = 0;
  CWnd::OnDestroy();
}

BOOL VmControlPanel::OnEraseBkgnd(CDC* pDC) {
  CRect clip;
  pDC->GetClipBox(&clip);
  pDC->FillSolidRect(&clip, kBlack);
  return FALSE;
}

void VmControlPanel::OnPaint() {
  CPaintDC dc(this);
  if (!m_offscreen.GetSafeHandle()) {
    MakeOffscreen(&dc);
    Compose(&dc);
  }
  CopyRect(&dc, m_offscreen, CRect(0, 0, m_nImageWidth, m_nImageHeight), kBorder, kBorder);
  // The border: black strips along the top and the left, then black
  // everywhere outside the image's first 480 x 32 pixels (which also
  // covers the image's last two columns and rows, drawn at (2, 2)).
  dc.FillSolidRect(0, 0, m_nImageWidth, kBorder, kBlack);
  dc.FillSolidRect(0, 0, kBorder, m_nImageHeight, kBlack);
  dc.ExcludeClipRect(0, 0, m_nImageWidth, m_nImageHeight);
  CRect rest;
  dc.GetClipBox(&rest);
  dc.FillSolidRect(&rest, kBlack);
}

// One button's image rectangle, on the panel, in the held, selected or
// normal (composed) look.
void VmControlPanel::DrawButton(int nButton, Look look) {
  if (!m_hWnd || nButton < 0 || nButton >= kButtonCount) return;
  CDC* pDC = GetDC();
  if (!pDC) return;
  CRect rect = GetImageRect(nButton);
  switch (look) {
    case Look::Held: CopyRect(pDC, m_heldImage, rect, kBorder, kBorder); break;
    case Look::Selected: CopyRect(pDC, m_selectedImage, rect, kBorder, kBorder); break;
    case Look::Normal:
      if (!m_offscreen.GetSafeHandle()) {
        MakeOffscreen(pDC);
        Compose(pDC);
      }
      CopyRect(pDC, m_offscreen, rect, kBorder, kBorder);
      break;
  }
  ReleaseDC(pDC);
}

// ---- Pressing the buttons ------------------------------------------------------

void VmControlPanel::OnLButtonDown(UINT nFlags, CPoint point) {
  EndFlash();
  int button = HitTest(point);
  bool alreadyOn = button >= 0 && kButtons[button].mode != kNoMode && kButtons[button].mode == CurrentMode();
  if (button >= 0 && !alreadyOn) {
    SetCapture();
    m_bTracking = TRUE;
    m_trackHit = GetHitRect(button);
    m_trackImage = GetImageRect(button);
    m_nTracked = button;
    DrawButton(button, Look::Held);
    m_bHeldShown = TRUE;
  }
  CWnd::OnLButtonDown(nFlags, point);
}

void VmControlPanel::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bTracking) {
    BOOL inside = m_trackHit.PtInRect(point);
    if (inside != m_bHeldShown) {
      m_bHeldShown = inside;
      DrawButton(m_nTracked, inside ? Look::Held : Look::Normal);
    }
  }
  CWnd::OnMouseMove(nFlags, point);
}

void VmControlPanel::OnLButtonUp(UINT nFlags, CPoint point) {
  ::ReleaseCapture();
  if (m_bTracking && m_bHeldShown) {
    m_bHeldShown = FALSE;
    int button = m_nTracked;
    m_bTracking = FALSE;
    switch (button) {
      case kResetCamera:
        DrawButton(button, Look::Selected);
        RunCommand(kButtons[button].command);
        StartFlash(button, TRUE);
        break;
      case kHelpIndex:
        DrawButton(button, Look::Selected);
        Click();
        RunCommand(kButtons[button].command);
        StartFlash(button, FALSE);
        break;
      default:
        RunCommand(kButtons[button].command);
        Click();
        break;
    }
  }
  m_bTracking = FALSE;
  CWnd::OnLButtonUp(nFlags, point);
}

// The command reaches the plug-in window as the popup menu's choices do.
void VmControlPanel::RunCommand(UINT nID) {
  if (m_pPlugInWnd && m_pPlugInWnd->GetSafeHwnd())
    ::SendMessageA(m_pPlugInWnd->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

void VmControlPanel::Click() {
  HRSRC res = ::FindResourceA(m_hModule, MAKEINTRESOURCEA(kClickSound), "WAVE");
  if (!res) return;
  HGLOBAL data = ::LoadResource(m_hModule, res);
  LPCSTR wave = data ? static_cast<LPCSTR>(::LockResource(data)) : NULL;
  if (wave) ::sndPlaySoundA(wave, SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
}

void VmControlPanel::StartFlash(int nButton, BOOL bClickAfter) {
  if (!m_hWnd) return;
  m_nFlashing = nButton;
  m_bClickAfterFlash = bClickAfter;
  SetTimer(kFlashTimer, kFlashTime, NULL);
}

void VmControlPanel::EndFlash() {
  if (m_nFlashing < 0) return;
  int button = m_nFlashing;
  m_nFlashing = -1;
  if (m_hWnd) KillTimer(kFlashTimer);
  DrawButton(button, Look::Normal);
  if (m_bClickAfterFlash) Click();
  m_bClickAfterFlash = FALSE;
}

// ---- Busy ----------------------------------------------------------------------

void VmControlPanel::SetBusy(BOOL bOn) {
  m_meter.SetRunning(bOn);
  if (!m_hWnd) {
    m_bBusy = bOn;
    return;
  }
  if (bOn) {
    m_nBusyTimer = SetTimer(kBusyTimer, kBusyPeriod, NULL);
    m_bBusy = TRUE;
  } else {
    if (m_nBusyTimer) {
      KillTimer(m_nBusyTimer);
      m_nBusyTimer = 0;
      Refresh();  // the picture without the meter
    }
    m_bBusy = FALSE;
  }
}

void VmControlPanel::OnTimer(UINT nIDEvent) {
  if (nIDEvent == kBusyTimer && IsWindowVisible()) {
    m_meter.Step();
    CDC* pDC = GetDC();
    if (pDC) {
      m_meter.Draw(pDC, kBorder + m_meter.GetX(), kBorder + m_meter.GetY());
      ReleaseDC(pDC);
    }
  } else if (nIDEvent == kFlashTimer) {
    KillTimer(kFlashTimer);
    EndFlash();
  }
  CWnd::OnTimer(nIDEvent);
}
