// CDialog and dialog data exchange.
#include "afxdlgs.h"
#include "afx_dialog_internal.h"

// Runs dialogs made from templates and moves values between their controls and variables. Create
// and DoModal leave the object in a per-thread slot, and AfxDlgProc ties it to the new window at
// the first message, early enough for the object's message map to receive WM_INITDIALOG. That
// leads through HandleInitDialog and OnInitDialog to UpdateData(FALSE), which fills the controls;
// OnOK calls UpdateData(TRUE) to read them back. In both directions UpdateData calls
// DoDataExchange, where the DDX_ functions do the copying.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// The dialog object whose window the dialog manager is making on this
// thread; AfxDlgProc hooks it to the window at the window's first message.
thread_local CDialog* t_pendingDialog = nullptr;

}  // namespace

void AfxSetPendingDialog(CDialog* pDialog) { t_pendingDialog = pDialog; }

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT, WPARAM, LPARAM) {
  if (t_pendingDialog && !CWnd::FromHandlePermanent(hWnd)) {
    CDialog* dialog = t_pendingDialog;
    // Emptied before hooking, so that a message arriving for another window during SubclassWindow
    // cannot claim the same object.
    t_pendingDialog = nullptr;
    dialog->SubclassWindow(hWnd);
  }
  // Everything else is the object's: its map saw the message before the
  // dialog manager asks here, so the manager's default processing follows.
  return FALSE;
}

// ---- Data exchange --------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int nIDC) {
  return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC) : NULL;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) value = int(::SendMessageA(control, BM_GETCHECK, 0, 0));
  else ::SendMessageA(control, BM_SETCHECK, WPARAM(value), 0);
}

// No selection is -1 in both directions: CB_GETCURSEL reports it as CB_ERR, and CB_SETCURSEL with
// -1 clears the selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!control) return;
  if (pDX->m_bSaveAndValidate) index = int(::SendMessageA(control, CB_GETCURSEL, 0, 0));
  else ::SendMessageA(control, CB_SETCURSEL, WPARAM(index), 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // DoDataExchange runs on every UpdateData, but a control may be hooked only once; later passes
  // stop here.
  if (rControl.GetSafeHwnd()) return;
  HWND control = pDX->PrepareCtrl(nIDC);
  if (control) rControl.SubclassWindow(control);
}

// ---- CDialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_COMMAND(IDOK, OnIdOk)
  ON_COMMAND(IDCANCEL, OnIdCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(NULL), m_nIDHelp(0), m_pParentWnd(NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Only the pointer is kept, so a template name must stay valid until DoModal uses it.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_nIDHelp(0), m_pParentWnd(pParentWnd) {}

// A parent that was given wins even if it has no window yet; the main window is the fallback only
// when there is none.
HWND CDialog::ParentHandle() const {
  if (m_pParentWnd) return m_pParentWnd->GetSafeHwnd();
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : NULL;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  t_pendingDialog = this;
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, ParentHandle(), AfxDlgProc, 0);
  // AfxDlgProc normally empties the slot. If creation failed before any message arrived, this
  // keeps the thread's next dialog from being tied to this object.
  t_pendingDialog = nullptr;
  // Success also requires that the hooking took place: m_hWnd is the new window only if AfxDlgProc
  // attached it.
  return h != NULL && m_hWnd == h;
}

INT_PTR CDialog::DoModal() {
  t_pendingDialog = this;
  // Returns only when the dialog has closed, with the value given to EndDialog, or -1 if the
  // dialog could not be made.
  INT_PTR result = ::DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, ParentHandle(), AfxDlgProc, 0);
  t_pendingDialog = nullptr;
  return result;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  Default();  // the dialog manager's part: it answers TRUE
  // TRUE lets the dialog manager set the initial focus; an override that has set the focus itself
  // returns FALSE.
  return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The values are read before this call, while the controls still exist. OnCancel skips the
  // reading, so the variables keep their old values.
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
void CDialog::OnIdOk() { OnOK(); }
void CDialog::OnIdCancel() { OnCancel(); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  // The final 1 marks wParam as a window handle; with 0, as in NextDlgCtrl and PrevDlgCtrl, wParam
  // is the direction. Unlike a bare SetFocus, the message also updates the default button's
  // border.
  if (pWndCtrl) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, WPARAM(pWndCtrl->GetSafeHwnd()), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
// The id is in the low word, with DC_HASDEFID in the high word: default button 1 gives 0x534B0001.
// Without a default button the result is 0.
DWORD CDialog::GetDefID() const { return DWORD(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
