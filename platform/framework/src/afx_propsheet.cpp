// CPropertyPage and CPropertySheet: pages are child dialogs over a tab
// control, with the sheet's OK, Cancel, Apply and Help buttons under them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "afx_dialog_internal.h"
#include "afxdlgs.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kButtonTop = 7;  // between the tab control and the buttons

struct SheetButton {
  int id;
  const char* text;
};
// Left to right, the row ending at the tab control's right edge.
constexpr SheetButton kButtons[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {ID_APPLY_NOW, "&Apply"}, {ID_HELP, "Help"}};

thread_local CPropertySheet* t_pendingSheet = nullptr;

// The sheet's window class: a dialog class of the framework's, so the
// sheet's own creation (WM_CREATE) goes through its message map.
LRESULT CALLBACK SheetWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (t_pendingSheet && !CWnd::FromHandlePermanent(hWnd)) {
    CPropertySheet* sheet = t_pendingSheet;
    t_pendingSheet = nullptr;
    sheet->Attach(hWnd);
  }
  return AfxWndProc(hWnd, nMsg, wParam, lParam);
}

// One class per copy of the framework in the process (the host and a
// module each have one), since each copy has its own pending sheet.
const char* SheetClass() {
  static std::string name = [] {
    static int anchor;
    char buf[64];
    std::snprintf(buf, sizeof buf, "AfxPropertySheet:%p", static_cast<void*>(&anchor));
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = SheetWndProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = buf;
    ::RegisterClassA(&wc);
    return std::string(buf);
  }();
  return name.c_str();
}

// A caption as a quoted template string.
std::string Quoted(const char* s) {
  std::string out = "\"";
  for (; s && *s; ++s) {
    if (*s == '"') out += "\"\"";
    else if (*s == '\\') out += "\\\\";
    else if (*s == '\n' || *s == '\t') out += ' ';
    else out += *s;
  }
  return out + "\"";
}

HWND MakeChild(HWND parent, LPCSTR cls, LPCSTR text, DWORD style, int id) {
  HWND w = ::CreateWindowExA(0, cls, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AfxGetInstanceHandle(), NULL);
  if (w) {
    ::SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageA(w, WM_SETFONT, WPARAM(::SendMessageA(parent, WM_GETFONT, 0, 0)), FALSE);
  }
  return w;
}

}  // namespace

// ---- CPropertyPage ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate), m_pSheet(NULL), m_bFirstSetActive(TRUE), m_nIDCaption(nIDCaption) {
  if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption)
    : CDialog(lpszTemplateName), m_pSheet(NULL), m_bFirstSetActive(TRUE), m_nIDCaption(nIDCaption) {
  if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}

BOOL CPropertyPage::OnInitDialog() { return CDialog::OnInitDialog(); }

// The fields reached the controls in OnInitDialog; later activations bring
// them back in, as the fields may have changed meanwhile.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::CancelToClose() {
  if (!m_pSheet || !m_pSheet->GetSafeHwnd()) return;
  HWND sheet = m_pSheet->GetSafeHwnd();
  if (HWND cancel = ::GetDlgItem(sheet, IDCANCEL)) ::EnableWindow(cancel, FALSE);
  if (HWND ok = ::GetDlgItem(sheet, IDOK)) ::SetWindowTextA(ok, "Close");
}

void CPropertyPage::SetModified(BOOL bChanged) {
  if (!m_pSheet || !m_pSheet->GetSafeHwnd()) return;
  if (HWND apply = ::GetDlgItem(m_pSheet->GetSafeHwnd(), ID_APPLY_NOW)) ::EnableWindow(apply, bChanged);
}

// ---- CPropertySheet ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption = pszCaption ? pszCaption : "";
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
  m_pParentWnd = pParentWnd;
  m_nCurPage = iSelectPage;
  m_bModeless = FALSE;
  m_nResult = IDCANCEL;
}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage) return;
  pPage->m_pSheet = this;
  m_pages.push_back(pPage);
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= int(m_pages.size())) return;
  m_pages.erase(m_pages.begin() + nPage);
}

int CPropertySheet::GetPageCount() const { return int(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < int(m_pages.size()) ? m_pages[nPage] : NULL;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(int(m_nCurPage)); }
int CPropertySheet::GetActiveIndex() const { return int(m_nCurPage); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= int(m_pages.size())) return FALSE;
  if (!m_hWnd) {
    m_nCurPage = UINT(nPage);
    return TRUE;
  }
  CPropertyPage* old = GetActivePage();
  if (old && int(m_nCurPage) != nPage && old->GetSafeHwnd() && !old->OnKillActive()) return FALSE;
  Activate(nPage);
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it != m_pages.end() && SetActivePage(int(it - m_pages.begin()));
}

void CPropertySheet::SetTitle(LPCSTR lpszText) {
  m_strCaption = lpszText ? lpszText : "";
  if (m_hWnd) ::SetWindowTextA(m_hWnd, m_strCaption);
}

void CPropertySheet::Activate(int nPage) {
  CPropertyPage* old = GetActivePage();
  if (old && old->GetSafeHwnd() && int(m_nCurPage) != nPage) {
    ::ShowWindow(old->GetSafeHwnd(), SW_HIDE);
    ::EnableWindow(old->GetSafeHwnd(), FALSE);
  }
  m_nCurPage = UINT(nPage);
  CPropertyPage* page = GetActivePage();
  if (!page || !page->GetSafeHwnd()) return;
  m_tabCtrl.SetCurSel(nPage);
  ::EnableWindow(page->GetSafeHwnd(), TRUE);
  page->OnSetActive();
  ::ShowWindow(page->GetSafeHwnd(), SW_SHOWNA);
}

BOOL CPropertySheet::CreatePages() {
  for (CPropertyPage* page : m_pages) {
    page->m_pSheet = this;
    page->m_bFirstSetActive = TRUE;
    AfxSetPendingDialog(page);
    HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), page->m_lpszTemplateName, m_hWnd, AfxDlgProc, 0);
    AfxSetPendingDialog(nullptr);
    if (!h || page->GetSafeHwnd() != h) return FALSE;
    // The page lends its controls to the sheet's keyboard navigation.
    ::SetWindowLongPtrA(h, GWL_EXSTYLE, ::GetWindowLongPtrA(h, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    ::ShowWindow(h, SW_HIDE);
    if (page->m_strCaption.IsEmpty()) {
      char caption[256] = "";
      ::GetWindowTextA(h, caption, sizeof caption);
      page->m_strCaption = caption;
    }
  }
  return TRUE;
}

int CPropertySheet::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The tab control lies under the pages, and clips itself to them: what it
  // redraws (a focus change, a new selection) never covers a page.
  HWND tab = MakeChild(m_hWnd, WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS,
                       AFX_IDC_TAB_CONTROL);
  if (!tab || !m_tabCtrl.SubclassWindow(tab)) return -1;
  // The buttons come before the pages: a page may change them while it
  // starts (CancelToClose in OnInitDialog).
  HWND buttons[std::size(kButtons)];
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const SheetButton& b = kButtons[i];
    DWORD style = WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    buttons[i] = MakeChild(m_hWnd, WC_BUTTONA, b.text, style, b.id);
    if (b.id == ID_APPLY_NOW) ::EnableWindow(buttons[i], FALSE);  // nothing to apply yet
  }
  if (!CreatePages()) return -1;
  // Z-order, which is also the tab order: the pages on top (the mouse finds
  // their controls, not the tab control under them), then the buttons, then
  // the tab control. Tab thus goes through the page's controls, the buttons
  // and the tabs, and round again.
  for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
    ::SetWindowPos((*it)->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The display area fits the largest page; the tab control is that area
  // plus its row of tabs and its border.
  int pw = 0, ph = 0;
  for (CPropertyPage* page : m_pages) {
    RECT r;
    ::GetWindowRect(page->GetSafeHwnd(), &r);
    pw = std::max(pw, int(r.right - r.left));
    ph = std::max(ph, int(r.bottom - r.top));
  }
  for (CPropertyPage* page : m_pages) m_tabCtrl.InsertItem(m_tabCtrl.GetItemCount(), page->m_strCaption);
  RECT area{0, 0, pw, ph};
  m_tabCtrl.AdjustRect(TRUE, &area);
  RECT insets{0, 0, 0, 0};
  PalixDialogInsets(m_hWnd, &insets);
  int tx = insets.left + kMargin, ty = insets.top + kMargin;
  int tw = area.right - area.left, th = area.bottom - area.top;
  ::MoveWindow(tab, tx, ty, tw, th, FALSE);
  for (CPropertyPage* page : m_pages)
    ::SetWindowPos(page->GetSafeHwnd(), NULL, tx - area.left, ty - area.top, pw, ph, SWP_NOZORDER | SWP_NOACTIVATE);

  int by = ty + th + kButtonTop;
  int n = int(std::size(kButtons));
  int bx = tx + tw - n * kButtonWidth - (n - 1) * kButtonGap;
  for (HWND b : buttons) {
    ::MoveWindow(b, bx, by, kButtonWidth, kButtonHeight, FALSE);
    bx += kButtonWidth + kButtonGap;
  }

  // The sheet takes the size of what it holds, centred on its parent.
  int w = tx + tw + kMargin + insets.right;
  int h = by + kButtonHeight + kMargin + insets.bottom;
  RECT over{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (HWND parent = ::GetParent(m_hWnd)) ::GetWindowRect(parent, &over);
  ::SetWindowPos(m_hWnd, NULL, over.left + (over.right - over.left - w) / 2, over.top + (over.bottom - over.top - h) / 2,
                 w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_nCurPage >= m_pages.size()) m_nCurPage = 0;
  if (!m_pages.empty()) Activate(int(m_nCurPage));
  return 0;
}

INT_PTR CPropertySheet::DoModal() {
  std::string text = "DIALOG 0, 0, 100, 50\nSTYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n";
  text += std::string("CLASS ") + Quoted(SheetClass()) + "\n";
  text += "CAPTION " + Quoted(m_strCaption) + "\nFONT 8, \"MS Sans Serif\"\nBEGIN\nEND\n";
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : NULL;
  if (!parent && AfxGetMainWnd()) parent = AfxGetMainWnd()->GetSafeHwnd();
  m_nResult = IDCANCEL;
  t_pendingSheet = this;
  INT_PTR r = ::DialogBoxIndirectParamA(AfxGetResourceHandle(), text.c_str(), parent, NULL, 0);
  t_pendingSheet = nullptr;
  return r;
}

void CPropertySheet::EndDialog(int nEndID) {
  m_nResult = nEndID;
  ::EndDialog(m_hWnd, nEndID);
}

void CPropertySheet::OnOK() {
  CPropertyPage* page = GetActivePage();
  if (page && page->GetSafeHwnd() && !page->OnKillActive()) return;
  for (CPropertyPage* p : m_pages)
    if (p->GetSafeHwnd()) p->OnOK();
  EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* p : m_pages)
    if (p->GetSafeHwnd()) p->OnCancel();
  EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow() {
  CPropertyPage* page = GetActivePage();
  if (page && page->GetSafeHwnd() && !page->OnKillActive()) return;
  for (CPropertyPage* p : m_pages)
    if (p->GetSafeHwnd()) p->OnOK();
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, FALSE);
}

void CPropertySheet::OnHelp() {
  CPropertyPage* page = GetActivePage();
  if (page && page->m_nIDHelp && AfxGetApp()) AfxGetApp()->WinHelp(0x20000 + page->m_nIDHelp, HELP_CONTEXT);
}

// The close box is Cancel, as Escape is, also once Cancel has become Close
// (CancelToClose) or is hidden.
void CPropertySheet::OnClose() { OnCancel(); }

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && nm->idFrom == AFX_IDC_TAB_CONTROL) {
    if (nm->code == TCN_SELCHANGING) {
      CPropertyPage* page = GetActivePage();
      BOOL keep = page && page->GetSafeHwnd() && !page->OnKillActive();
      if (pResult) *pResult = keep;
      return TRUE;
    }
    if (nm->code == TCN_SELCHANGE) {
      Activate(m_tabCtrl.GetCurSel());
      if (pResult) *pResult = 0;
      return TRUE;
    }
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefDlgProcA(m_hWnd, message, wParam, lParam);
}

void CPropertySheet::PostNcDestroy() {}
