// CStatic, CButton and CComboBox: thin wrappers of the window system's
// control messages.
#include "afxctrls.h"

// Gives static, button and combo box windows a C++ face. Creation passes the window class name to
// CWnd::Create, and nearly all other calls become one SendMessageA whose result is returned as the
// control gave it, so combo box failures show up as negative numbers such as CB_ERR (-1). State
// stays in the control. Owner drawing runs the other way: a draw request comes in through
// CButton::OnChildNotify and goes on to DrawItem.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {
// Sends nothing: it only supplies the window handle for the SendMessageA calls below.
HWND Send(const CWnd* w) { return w->GetSafeHwnd(); }
}  // namespace

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_STATICA, lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_BUTTONA, lpszCaption, dwStyle, rect, pParentWnd, nID);
}
UINT CButton::GetState() const { return UINT(::SendMessageA(Send(this), BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL bHighlight) { ::SendMessageA(Send(this), BM_SETSTATE, bHighlight, 0); }
int CButton::GetCheck() const { return int(::SendMessageA(Send(this), BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessageA(Send(this), BM_SETCHECK, WPARAM(nCheck), 0); }
// The button kind sits in the low byte of the window style: 0x50010003, a visible child with a tab
// stop, gives 3, BS_AUTOCHECKBOX.
UINT CButton::GetButtonStyle() const { return UINT(GetStyle() & 0xFF); }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { ::SendMessageA(Send(this), BM_SETSTYLE, nStyle, bRedraw); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Windows addresses WM_DRAWITEM to the parent of an owner-drawn button; this is where the button
// gets to handle it itself. It counts as handled even when DrawItem is the empty base version, so
// a class for owner-drawn buttons has to override DrawItem.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_COMBOBOXA, NULL, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::GetCount() const { return int(::SendMessageA(Send(this), CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return int(::SendMessageA(Send(this), CB_GETCURSEL, 0, 0)); }
// Passing -1 clears the selection. The control sends no CBN_SELCHANGE for a change made by this
// message.
int CComboBox::SetCurSel(int nSelect) { return int(::SendMessageA(Send(this), CB_SETCURSEL, WPARAM(nSelect), 0)); }
int CComboBox::AddString(LPCSTR s) { return int(::SendMessageA(Send(this), CB_ADDSTRING, 0, LPARAM(s))); }
// Puts the string at index i, or at the end for -1, without sorting; AddString is the one that
// follows CBS_SORT.
int CComboBox::InsertString(int i, LPCSTR s) {
  return int(::SendMessageA(Send(this), CB_INSERTSTRING, WPARAM(i), LPARAM(s)));
}
int CComboBox::DeleteString(UINT i) { return int(::SendMessageA(Send(this), CB_DELETESTRING, i, 0)); }
void CComboBox::ResetContent() { ::SendMessageA(Send(this), CB_RESETCONTENT, 0, 0); }
// The message carries no buffer size, so text must have room for GetLBTextLen(i) + 1 bytes.
int CComboBox::GetLBText(int i, LPSTR text) const {
  return int(::SendMessageA(Send(this), CB_GETLBTEXT, WPARAM(i), LPARAM(text)));
}
void CComboBox::GetLBText(int i, CString& s) const {
  int n = GetLBTextLen(i);
  // A bad index gives CB_ERR (-1), which must not reach GetBuffer as a length.
  if (n < 0) {
    s = "";
    return;
  }
  // The length excludes the terminator: for "Arial" n is 5, the buffer is requested with 6 and the
  // string is then set to 5 characters.
  GetLBText(i, s.GetBuffer(n + 1));
  s.ReleaseBuffer(n);
}
int CComboBox::GetLBTextLen(int i) const { return int(::SendMessageA(Send(this), CB_GETLBTEXTLEN, WPARAM(i), 0)); }
// Matches the beginning of items, ignoring case, starting behind index after and wrapping round to
// the top; -1 searches from the first item.
int CComboBox::FindString(int after, LPCSTR s) const {
  return int(::SendMessageA(Send(this), CB_FINDSTRING, WPARAM(after), LPARAM(s)));
}
int CComboBox::SelectString(int after, LPCSTR s) {
  return int(::SendMessageA(Send(this), CB_SELECTSTRING, WPARAM(after), LPARAM(s)));
}
DWORD_PTR CComboBox::GetItemData(int i) const {
  return DWORD_PTR(::SendMessageA(Send(this), CB_GETITEMDATA, WPARAM(i), 0));
}
int CComboBox::SetItemData(int i, DWORD_PTR d) {
  return int(::SendMessageA(Send(this), CB_SETITEMDATA, WPARAM(i), LPARAM(d)));
}
void CComboBox::ShowDropDown(BOOL bShowIt) { ::SendMessageA(Send(this), CB_SHOWDROPDOWN, bShowIt, 0); }
BOOL CComboBox::GetDroppedState() const { return BOOL(::SendMessageA(Send(this), CB_GETDROPPEDSTATE, 0, 0)); }
