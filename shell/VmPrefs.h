// VmPrefs: the modal "Preferences" property sheet of the plug-in window's
// preferences command, with the one "3D Graphics" page.
#pragma once

#include <afxdlgs.h>

class VmMazeSettings;

// The sheet's caption, "Preferences".
constexpr UINT IDS_VM_PREFERENCES = 61446;

class VmPrefs : public CPropertySheet {
  DECLARE_DYNAMIC(VmPrefs)

 public:
  VmPrefs(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage);

  // The preferences command: shows the sheet over parent with the page
  // filled from the settings record, then, however the sheet was closed,
  // hands the page's values to the record (SetAll; the values without
  // controls stay the record's own). The page has written its values to the
  // store when OK was pressed. Answers 1 when the record changed, so that
  // the caller repaints the view (without erasing) and refreshes the panel.
  static int EditSettings(CWnd* pParentWnd, VmMazeSettings& settings);

 protected:
  // OK: the active page is left once here and once more by the standard
  // OK processing, so its values are written twice, alike.
  afx_msg void OnOK();

  DECLARE_MESSAGE_MAP()
};
