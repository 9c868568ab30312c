/*
 * Hands the three member pages to the property sheet and, when its window is created, reduces the
 * button row to one button. AddPage keeps only pointers, so the pages are members and live as long
 * as the sheet.
 */
#include "shell/VmAbout.h"

IMPLEMENT_DYNAMIC(VmAbout, CPropertySheet)

BEGIN_MESSAGE_MAP(VmAbout, CPropertySheet)
  ON_WM_CREATE()
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

VmAbout::VmAbout(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage) {
  AddPage(&m_viewerPage);
  AddPage(&m_makerPage);
  AddPage(&m_teamPage);
}

// Nothing to apply, cancel or look up: OK alone stays, centred under the
// pages and labelled "Close".
int VmAbout::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CPropertySheet::OnCreate(lpCreateStruct) == -1) return -1;
  // Each lookup is tested, so a button the sheet lacks is skipped.
  for (int id : {ID_APPLY_NOW, IDCANCEL, ID_HELP})
    if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  if (CWnd* ok = GetDlgItem(IDOK)) {
    CRect sheet, button;
    GetWindowRect(&sheet);
    ok->GetWindowRect(&button);
    ScreenToClient(&button);
    // SetWindowPos wants the parent's client coordinates, hence the conversion above. Only x
    // changes: a 400-pixel sheet and a 76-pixel button give 162.
    ok->SetWindowPos(NULL, (sheet.Width() - button.Width()) / 2, button.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ok->SetWindowText("Close");
  }
  return 0;
}

void VmAbout::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpContext, HELP_CONTEXT);
}
