/*
 * Shows the preferences sheet modally and carries its page's values to and from the settings
 * record.
 */
#include "shell/VmPrefs.h"

#include "shell/VmMazeRlabPrefPage.h"
#include "scene/VmMazeSettings.h"

IMPLEMENT_DYNAMIC(VmPrefs, CPropertySheet)

BEGIN_MESSAGE_MAP(VmPrefs, CPropertySheet)
  ON_COMMAND(IDOK, OnOK)
END_MESSAGE_MAP()

VmPrefs::VmPrefs(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage) {}

void VmPrefs::OnOK() {
  CPropertyPage* page = GetActivePage();
  // Without a window the page has no controls to read, hence the test.
  if (page && page->GetSafeHwnd()) page->OnKillActive();
  CPropertySheet::OnOK();
}

int VmPrefs::EditSettings(CWnd* pParentWnd, VmMazeSettings& settings) {
  VmMazeRlabPrefPage page;
  page.SetValues(settings.m_asciiTextQuality, settings.m_collisionMode, settings.m_collisionAlarm,
                 settings.m_collisionOverride, settings.m_lineDrawing, settings.m_headlightBrightness,
                 settings.m_movementMode, settings.m_movementOverride);
  {
    // The sheet keeps the address of page, so page is declared outside and outlives it; its fields
    // are still readable after the sheet is gone.
    VmPrefs sheet(IDS_VM_PREFERENCES, pParentWnd, 0);
    sheet.AddPage(&page);
    sheet.DoModal();  // OK and Cancel alike: Cancel left the page's fields as filled
  }
  // The page counts brightness in percent: 75 becomes 0.75 in the record.
  return settings.SetAll(page.m_lineDrawing, settings.m_scaleLargePatterns, settings.m_qualityNormal,
                         settings.m_qualityMoving, float(page.m_brightnessPercent * 0.01), page.m_movementMode,
                         page.m_movementOverride, page.m_asciiTextQuality, page.m_collisionMode,
                         page.m_collisionAlarm, page.m_collisionOverride);
}
