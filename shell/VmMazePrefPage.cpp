#include "shell/VmMazePrefPage.h"

#include "scene/VmMazeSettings.h"

namespace {

// The template of a page made from its run-time class; no such page is
// ever shown, so the template need not exist.
constexpr UINT kOwnTemplate = 173;

}  // namespace

IMPLEMENT_DYNCREATE(VmMazePrefPage, CPropertyPage)

BEGIN_MESSAGE_MAP(VmMazePrefPage, CPropertyPage)
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

VmMazePrefPage::VmMazePrefPage() : VmMazePrefPage(kOwnTemplate) {}

VmMazePrefPage::VmMazePrefPage(UINT nIDTemplate)
    : CPropertyPage(nIDTemplate), m_store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, "") {}

void VmMazePrefPage::SetValues(int lineDrawing, float brightness, int movementMode, int movementOverride) {
  m_lineDrawing = m_initialLineDrawing = lineDrawing;
  m_brightnessPercent = m_initialBrightnessPercent = SHORT(brightness * 100.0 + 0.5);
  m_movementOverride = m_initialMovementOverride = movementOverride;
  m_movementMode = movementMode;
  m_initialMovementMode = SHORT(movementMode);
}

void VmMazePrefPage::WriteChangedLong(LPCSTR name, int value, int initial) {
  if (value != initial) m_store.WriteLong(name, Low16(value));
}

void VmMazePrefPage::WriteChangedBool(LPCSTR name, int value, int initial) {
  if (value != initial) m_store.WriteBool(name, value);
}

void VmMazePrefPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_PREF_LINE_DRAWING, m_lineDrawing);
  DDX_CBIndex(pDX, IDC_PREF_VIEWER_MODE, m_movementMode);
  DDX_Check(pDX, IDC_PREF_VIEWER_OVERRIDE, m_movementOverride);
  DDX_Control(pDX, IDC_PREF_BRIGHTNESS, m_slider);
}

BOOL VmMazePrefPage::OnSetActive() {
  BOOL result = CPropertyPage::OnSetActive();
  // The slider runs from "Full" at the top (0) to "Off" at the bottom.
  m_slider.SetRange(0, m_sliderMax, FALSE);
  m_slider.SetLineSize(m_sliderMax / 50);
  m_slider.SetPageSize(m_sliderMax / 5);
  m_slider.SetTicFreq(m_sliderMax / 10);
  m_slider.SetPos(m_sliderMax - m_brightnessPercent);
  m_shown = 1;
  return result;
}

BOOL VmMazePrefPage::OnKillActive() {
  UpdateData(TRUE);
  SavePrefs();
  return TRUE;
}

void VmMazePrefPage::SavePrefs() {
  if (!m_shown) return;
  // The movement mode and the brightness are also changed by the menu
  // while no sheet is open, the others by the pages of other windows.
  WriteChangedLong(kVmKeyViewerMode, m_movementMode, m_initialMovementMode);
  m_brightnessPercent = SHORT(m_sliderMax - m_slider.GetPos());
  WriteChangedLong(kVmKeyBrightness, m_brightnessPercent, m_initialBrightnessPercent);
  WriteChangedBool(kVmKeyLineDrawing, m_lineDrawing, m_initialLineDrawing);
  WriteChangedBool(kVmKeyViewerOverride, m_movementOverride, m_initialMovementOverride);
}

void VmMazePrefPage::OnVScroll(UINT, UINT, CScrollBar*) {}
