// VmMazePrefPage: the movement, drag-line and headlight-brightness part of
// the preference page. The caller fills the fields (SetValues) before the
// sheet opens; leaving the page (OK, Apply, another tab) takes the controls
// into the fields and writes those the user changed to the page's own
// settings store. The caller reads the fields back after the sheet has
// closed.
#pragma once

#include <afxdlgs.h>

#include "foundation/VmRegistry.h"

// Controls of the page's template.
enum : int {
  IDC_PREF_LINE_DRAWING = 1008,   // check box
  IDC_PREF_BRIGHTNESS = 1010,     // vertical trackbar, "Full" at the top
  IDC_PREF_VIEWER_OVERRIDE = 1011,
  IDC_PREF_VIEWER_MODE = 1012,    // combo box: Walk, Fly, Examine
  IDC_PREF_COLLISION_MODE = 1013, // combo box: None, Forward
  IDC_PREF_COLLISION_OVERRIDE = 1014,
  IDC_PREF_COLLISION_ALARM = 1015,
  IDC_PREF_TEXT_QUALITY = 1119,   // combo box: Low, Medium, High
};

class VmMazePrefPage : public CPropertyPage {
  DECLARE_DYNCREATE(VmMazePrefPage)

 public:
  // A page over a template of its own; only the run-time class makes one.
  VmMazePrefPage();
  ~VmMazePrefPage() override = default;

  // The shown values: brightness as a fraction (rounded to whole percent),
  // movement mode 0 walk, 1 fly, 2 examine.
  void SetValues(int lineDrawing, float brightness, int movementMode, int movementOverride);

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  // Writes the values changed on the page to the store, once the page has
  // been shown. A value left as it was filled is not written: another
  // window may have stored its own since, which this page's copy would undo.
  virtual void SavePrefs();

  CSliderCtrl m_slider;
  int m_lineDrawing = -1;
  int m_movementMode = -1;
  int m_movementOverride = 0;
  VmRegistry m_store;
  int m_shown = 0;
  SHORT m_brightnessPercent = 100;
  SHORT m_initialMovementMode = -1;
  SHORT m_sliderMax = 100;
  // The other values as the page was filled with them.
  int m_initialLineDrawing = -1;
  int m_initialMovementOverride = 0;
  SHORT m_initialBrightnessPercent = 100;

 protected:
  explicit VmMazePrefPage(UINT nIDTemplate);
  // Numbers go to the store as 16-bit values with their sign: a combo box
  // without a selection is written as -1.
  static LONG Low16(int value) { return LONG(SHORT(value)); }
  // The store's writes of a number (its low 16 bits) and of a yes/no value,
  // made only when the value differs from the one the page was filled with.
  void WriteChangedLong(LPCSTR name, int value, int initial);
  void WriteChangedBool(LPCSTR name, int value, int initial);
  void DoDataExchange(CDataExchange* pDX) override;
  // Moving the slider changes nothing until the page is left.
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

  DECLARE_MESSAGE_MAP()
};
