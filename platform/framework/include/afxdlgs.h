// Dialogs and property sheets: CDialog, CPropertyPage, CPropertySheet and
// dialog data exchange (DDX_Check, DDX_CBIndex, DDX_Control). CFileDialog is
// declared in afxfiledlg.h, which afxwin.h brings in.
#pragma once

#include <vector>

#include "afxcmn.h"
#include "afxwin.h"

class CDialog;

// One run of DoDataExchange: from the controls to the fields
// (m_bSaveAndValidate TRUE) or from the fields to the controls.
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control nIDC of the dialog, or NULL when the template has none (the
  // exchange for it is then skipped).
  HWND PrepareCtrl(int nIDC);
};

void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Binds the control object to the dialog's control nIDC (subclassing it) the
// first time; later exchanges leave it alone.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);

  // Modeless: the dialog window, visible when its template says so.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  // Modal: runs until EndDialog and answers its result (-1 when the
  // dialog could not be made).
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;

  LPCSTR m_lpszTemplateName;
  UINT m_nIDHelp;
  CWnd* m_pParentWnd;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  HWND ParentHandle() const;
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg void OnIdOk();
  afx_msg void OnIdCancel();

  DECLARE_MESSAGE_MAP()

  friend class CPropertySheet;
};

// The dialog procedure of the framework's dialogs: hooks the pending dialog
// object to its window at the window's first message and then leaves every
// message to the object's message map.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  // The tab text is string nIDCaption, or the template's caption.
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);

  // The page becomes the sheet's active page; FALSE keeps the old one.
  virtual BOOL OnSetActive();
  // The page is left (another tab, OK, Apply): the controls go to the
  // fields; FALSE keeps the user on the page.
  virtual BOOL OnKillActive();
  // OK or Apply was pressed after every page's OnKillActive.
  virtual void OnOK();
  // Cancel was pressed.
  virtual void OnCancel();

  // Cancel can no longer undo: the sheet's Cancel is disabled and OK reads
  // "Close".
  void CancelToClose();
  void SetModified(BOOL bChanged = TRUE);

  CString m_strCaption;
  CPropertySheet* m_pSheet;

 protected:
  BOOL m_bFirstSetActive;
  UINT m_nIDCaption;
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()

  friend class CPropertySheet;
};

// Ids of the sheet's own controls.
#define AFX_IDC_TAB_CONTROL 0x3020
#define ID_APPLY_NOW 0x3021
#ifndef ID_HELP
#define ID_HELP 0xE145
#endif

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const;
  CPropertyPage* GetPage(int nPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  CTabCtrl* GetTabControl() { return &m_tabCtrl; }
  void SetTitle(LPCSTR lpszText);

  // Modal: runs until OK (IDOK) or Cancel (IDCANCEL) and answers it.
  virtual INT_PTR DoModal();
  void EndDialog(int nEndID);

  CString m_strCaption;
  CWnd* m_pParentWnd;

 protected:
  // Lays the sheet out: its pages, the tab control above them and the OK,
  // Cancel, Apply and Help buttons under them; the sheet takes its size.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnOK();
  afx_msg void OnCancel();
  afx_msg void OnApplyNow();
  afx_msg void OnHelp();
  afx_msg void OnClose();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  std::vector<CPropertyPage*> m_pages;
  UINT m_nCurPage;
  CTabCtrl m_tabCtrl;
  BOOL m_bModeless;
  // The result EndDialog gave; IDCANCEL until then.
  int m_nResult;

  DECLARE_MESSAGE_MAP()

 private:
  void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
  BOOL CreatePages();
  void Activate(int nPage);
  friend class CPropertyPage;
};
