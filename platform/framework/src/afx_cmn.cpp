// CSliderCtrl, CToolTipCtrl and CTabCtrl.
#include <cstring>

#include "afxcmn.h"

// Wraps the trackbar, tooltip and tab common controls. The objects keep no copy of ranges, tools
// or tabs: each query or change is a message to the control's window, sent through the local Send
// helper, so the window has to be created or attached first. Tooltip calls about a tool start from
// Info, which builds the key the control finds that tool by. Text for tools and tabs goes in
// structures whose text field is not const, hence the casts.
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace {
LRESULT Send(const CWnd* w, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageA(w->GetSafeHwnd(), msg, wParam, lParam);
}
}  // namespace

// ---- CSliderCtrl ----------------------------------------------------------------

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(TRACKBAR_CLASSA, NULL, dwStyle, rect, pParentWnd, nID);
}
int CSliderCtrl::GetLineSize() const { return int(Send(this, TBM_GETLINESIZE)); }
int CSliderCtrl::SetLineSize(int n) { return int(Send(this, TBM_SETLINESIZE, 0, n)); }
int CSliderCtrl::GetPageSize() const { return int(Send(this, TBM_GETPAGESIZE)); }
int CSliderCtrl::SetPageSize(int n) { return int(Send(this, TBM_SETPAGESIZE, 0, n)); }
int CSliderCtrl::GetRangeMax() const { return int(Send(this, TBM_GETRANGEMAX)); }
int CSliderCtrl::GetRangeMin() const { return int(Send(this, TBM_GETRANGEMIN)); }
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
  nMin = GetRangeMin();
  nMax = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { Send(this, TBM_SETRANGEMIN, bRedraw, nMin); }
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { Send(this, TBM_SETRANGEMAX, bRedraw, nMax); }
// Both ends share one LPARAM, 16 bits each: 0 and 100 are sent as 0x00640000. SetRangeMin and
// SetRangeMax give each end an LPARAM of its own, so ends that need more than 16 bits go through
// them.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
  Send(this, TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax));
}
int CSliderCtrl::GetPos() const { return int(Send(this, TBM_GETPOS)); }
void CSliderCtrl::SetPos(int nPos) { Send(this, TBM_SETPOS, TRUE, nPos); }
// The control honours the frequency only if it was created with TBS_AUTOTICKS; without that style,
// ticks are placed one by one with SetTic.
void CSliderCtrl::SetTicFreq(int nFreq) { Send(this, TBM_SETTICFREQ, WPARAM(nFreq), 0); }
BOOL CSliderCtrl::SetTic(int nTic) { return BOOL(Send(this, TBM_SETTIC, 0, nTic)); }
void CSliderCtrl::ClearTics(BOOL bRedraw) { Send(this, TBM_CLEARTICS, bRedraw, 0); }
void CSliderCtrl::GetChannelRect(LPRECT r) const { Send(this, TBM_GETCHANNELRECT, 0, LPARAM(r)); }
void CSliderCtrl::GetThumbRect(LPRECT r) const { Send(this, TBM_GETTHUMBRECT, 0, LPARAM(r)); }

// ---- CToolTipCtrl ---------------------------------------------------------------

namespace {
// The control identifies a tool by the pair hwnd and uId, so later calls must pass the same window
// and id as AddTool did. The flags stay zero: uId is then a plain number, not a window handle, and
// the control does not hook the tool's window to watch the mouse.
TOOLINFOA Info(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = pWnd ? pWnd->GetSafeHwnd() : NULL;
  ti.uId = nIDTool;
  return ti;
}
}  // namespace

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CreateEx(0, TOOLTIPS_CLASSA, NULL, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, pParentWnd ? pParentWnd->GetSafeHwnd() : NULL, NULL);
}
void CToolTipCtrl::Activate(BOOL bActivate) { Send(this, TTM_ACTIVATE, bActivate, 0); }
// TTDT_AUTOMATIC derives all three delays from one number: 500 gives 500 ms before the tip shows,
// 5000 ms on screen and 100 ms when moving on to another tool.
void CToolTipCtrl::SetDelayTime(UINT nDelay) { Send(this, TTM_SETDELAYTIME, TTDT_AUTOMATIC, LPARAM(nDelay)); }
// Despite its name, dwDuration selects which delay to set (a TTDT_ value); iTime is the time in
// milliseconds, of which the low 16 bits are sent.
void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
  Send(this, TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFOA ti = Info(pWnd, nIDTool);
  // Without a rectangle the tool covers the window's client area as it is now. The control keeps
  // these coordinates, so after a resize SetToolRect has to be called.
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (pWnd) ::GetClientRect(pWnd->GetSafeHwnd(), &ti.rect);
  ti.lpszText = const_cast<LPSTR>(lpszText);
  return BOOL(Send(this, TTM_ADDTOOLA, 0, LPARAM(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  CString text;
  text.LoadString(nIDText);
  // The local string dies on return, which works because the control copies the text when the tool
  // is added. If the resource is not found, LoadString leaves the string empty and the tool is
  // still added.
  return AddTool(pWnd, (LPCSTR)text, lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA ti = Info(pWnd, nIDTool);
  Send(this, TTM_DELTOOLA, 0, LPARAM(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA ti = Info(pWnd, nIDTool);
  ti.lpszText = const_cast<LPSTR>(lpszText);
  Send(this, TTM_UPDATETIPTEXTA, 0, LPARAM(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFOA ti = Info(pWnd, nIDTool);
  constexpr int kMaxTip = 80;  // what TTM_GETTEXTA fills at most
  ti.lpszText = str.GetBuffer(kMaxTip);
  // GetBuffer may hand back the old contents. Ending the text here first makes an unknown tool,
  // for which the control writes nothing, yield an empty string instead of the previous one.
  ti.lpszText[0] = '\0';
  Send(this, TTM_GETTEXTA, 0, LPARAM(&ti));
  str.ReleaseBuffer();
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFOA ti = Info(pWnd, nIDTool);
  if (lpRect) ti.rect = *lpRect;
  Send(this, TTM_NEWTOOLRECTA, 0, LPARAM(&ti));
}

int CToolTipCtrl::GetToolCount() const { return int(Send(this, TTM_GETTOOLCOUNT)); }
// Tools are added without TTF_SUBCLASS, so the control learns of mouse movement only from the
// messages passed on here.
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) { Send(this, TTM_RELAYEVENT, 0, LPARAM(lpMsg)); }
void CToolTipCtrl::Pop() { Send(this, TTM_POP); }

// ---- CTabCtrl -------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TABCONTROLA, NULL, dwStyle, rect, pParentWnd, nID);
}
int CTabCtrl::GetItemCount() const { return int(Send(this, TCM_GETITEMCOUNT)); }

BOOL CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(lpszItem);
  // The message answers with the new tab's index, or -1 on failure. Index 0 is a success, so the
  // test is >= 0 and not a plain conversion to BOOL.
  return Send(this, TCM_INSERTITEMA, WPARAM(nItem), LPARAM(&item)) >= 0;
}

BOOL CTabCtrl::SetItemText(int nItem, LPCSTR lpszItem) {
  TCITEMA item{};
  // The mask limits the change to the text; the tab's image and item data stay as they are.
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return BOOL(Send(this, TCM_SETITEMA, WPARAM(nItem), LPARAM(&item)));
}

int CTabCtrl::GetCurSel() const { return int(Send(this, TCM_GETCURSEL)); }
// Returns the previously selected index, or -1. The control sends no TCN_SELCHANGE for a selection
// made this way, so the caller must switch the page itself.
int CTabCtrl::SetCurSel(int nItem) { return int(Send(this, TCM_SETCURSEL, WPARAM(nItem))); }
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT r) const { return BOOL(Send(this, TCM_GETITEMRECT, WPARAM(nItem), LPARAM(r))); }
// Rewrites r in place: with bLarger TRUE from a display area to the window rectangle that encloses
// it, with FALSE from a window rectangle to the area left for the page.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT r) { Send(this, TCM_ADJUSTRECT, bLarger, LPARAM(r)); }
