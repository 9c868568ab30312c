// The control panel: the strip of bitmap buttons under the 3D view in
// full-page mode. It shows the movement mode and the headlight as selected
// buttons, follows presses like push buttons, sends the buttons' commands to
// the plug-in window as WM_COMMAND (exactly as the popup menu's choices
// arrive there), clicks, and runs a bouncing busy meter while the scene's
// geometry is being built.
//
// The plug-in window makes it (in full-page mode only):
//   panel = new VmControlPanel(this, VmPanelSettings{&mode, &headlightOn});
//   height = panel->GetSize().cy;                       // 36
//   panel->Create(NULL, "", WS_CHILD | WS_VISIBLE, strip, this, 100);
// and afterwards calls SetBusy from the view's progress texts and Refresh
// after every command that changes the mode or the headlight.
#pragma once

#include <afxwin.h>

#include <functional>

#include "shell/VmBusyMeter.h"

// Where the panel reads what it shows selected: the movement mode (0 walk,
// 1 fly, 2 examine) and headlight on (0 or 1). Both are read afresh at every
// composition, only while the panel's window exists and never while it is
// being destroyed, and never written; a NULL pointer reads as "nothing
// selected". When modeInEffect is given it is asked for the mode instead of
// reading viewerMode: the view's mode in effect, which a world's hint can
// decide.
struct VmPanelSettings {
  const int* viewerMode;
  const int* headlightOn;
  std::function<int()> modeInEffect = nullptr;
};

class VmControlPanel : public CWnd {
 public:
  // Button indexes.
  enum { kMaker, kWalk, kFly, kExamine, kResetCamera, kHeadlight, kHelpIndex, kButtonCount };
  // Resources: the three strips and the click.
  static constexpr UINT kBaseImage = 176;
  static constexpr UINT kSelectedImage = 177;
  static constexpr UINT kHeldImage = 179;
  static constexpr UINT kClickSound = 178;
  static constexpr UINT kBusyTimer = 10164;
  static constexpr UINT kBusyPeriod = 100;  // ms
  static constexpr UINT kFlashTimer = 10165;
  static constexpr UINT kFlashTime = 250;  // ms
  static constexpr int kBorder = 2;

  // The commands of the plug-in window that the buttons run.
  static constexpr UINT kCmdMakersPage = 32810;
  static constexpr UINT kCmdWalk = 32807;
  static constexpr UINT kCmdFly = 32808;
  static constexpr UINT kCmdExamine = 32806;
  static constexpr UINT kCmdResetCamera = 32796;
  static constexpr UINT kCmdHeadlight = 32800;
  static constexpr UINT kCmdHelpIndex = 57666;

  // pPlugInWnd receives the commands; settings says what shows selected.
  VmControlPanel(CWnd* pPlugInWnd, const VmPanelSettings& settings);
  ~VmControlPanel() override;

  // (image width + 2 borders, image height + 2 borders): 484 x 36.
  CSize GetSize() const;
  void SetBusy(BOOL bOn);
  // Composes the picture again from the settings and repaints the panel.
  void Refresh();

  // The button whose hit rectangle (panel coordinates) holds the point, in
  // index order; -1 for none.
  static int HitTest(CPoint point);
  static CRect GetHitRect(int nButton);
  static CRect GetImageRect(int nButton);
  // The button that shows movement mode nMode; -1 for a mode outside 0..2.
  static int ButtonOfMode(int nMode);

  // Without a class of its own the panel gets one without CS_DBLCLKS: two
  // quick presses are two presses, not a press and a double click.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  const VmBusyMeter& GetBusyMeter() const { return m_meter; }
  BOOL IsBusy() const { return m_bBusy; }
  UINT_PTR GetBusyTimer() const { return m_nBusyTimer; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  enum class Look { Normal, Selected, Held };

  int CurrentMode() const;
  BOOL HeadlightOn() const;
  void MakeOffscreen(CDC* pDC);
  void Compose(CDC* pDC);
  void DrawButton(int nButton, Look look);
  void RunCommand(UINT nID);
  void Click();
  void StartFlash(int nButton, BOOL bClickAfter);
  void EndFlash();

  CWnd* m_pPlugInWnd;
  VmPanelSettings m_settings;
  HINSTANCE m_hModule;
  CBitmap m_baseImage;
  CBitmap m_selectedImage;
  CBitmap m_heldImage;
  VmBusyMeter m_meter;
  BOOL m_bBusy;
  UINT_PTR m_nBusyTimer;
  CBitmap m_offscreen;
  BOOL m_bTracking;
  BOOL m_bHeldShown;
  CRect m_trackHit;
  CRect m_trackImage;
  int m_nTracked;
  int m_nImageWidth;
  int m_nImageHeight;
  // A Reset or Help button shown selected for a moment after its command,
  // ended by the flash timer so that the user-interface thread keeps going.
  int m_nFlashing;
  BOOL m_bClickAfterFlash;
};
