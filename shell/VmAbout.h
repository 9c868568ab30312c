// The about sheet: a modal property sheet of the viewer, maker and credits
// pages with a single, centred "Close" button.
//
// The plug-in window's About command (57664) runs it:
//   VmAbout about(61448 /* "About..." */, GetParent(), 0);
//   about.DoModal();
#pragma once

#include <afxdlgs.h>

#include "shell/VmAboutPages.h"

class VmAbout : public CPropertySheet {
  DECLARE_DYNAMIC(VmAbout)

 public:
  static constexpr UINT kCaption = 61448;  // "About..."
  static constexpr DWORD kHelpContext = 0x20200;

  VmAbout(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

  VmViewerAbout m_viewerPage;
  VmVelmireAbout m_makerPage;
  VmTeamAbout m_teamPage;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};
