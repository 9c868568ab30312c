// The framework's common controls: the slider (trackbar), the tooltip and
// the tab control.
#pragma once

#include "afxwin.h"

// Wraps three window-system controls as CWnd classes, so their messages and handlers go through
// the framework's message maps. Each object starts without a window: Create must succeed, or an
// existing control must be bound (SubclassDlgItem, DDX_Control), before the other methods have
// anything to act on.
class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)

 public:
  CSliderCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetLineSize() const;
  int SetLineSize(int nSize);
  int GetPageSize() const;
  int SetPageSize(int nSize);
  int GetRangeMax() const;
  int GetRangeMin() const;
  void GetRange(int& nMin, int& nMax) const;
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  // Redrawing is off by default, so pass TRUE when a visible slider must show the new range at
  // once.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetPos() const;
  void SetPos(int nPos);
  void SetTicFreq(int nFreq);
  BOOL SetTic(int nTic);
  void ClearTics(BOOL bRedraw = FALSE);
  void GetChannelRect(LPRECT lprc) const;
  void GetThumbRect(LPRECT lprc) const;
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  CToolTipCtrl() = default;
  // A tooltip window (WS_POPUP plus dwStyle) owned by pParentWnd.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate);
  void SetDelayTime(UINT nDelay);
  // Durations are in milliseconds; iTime is the TTDT_ code that selects which delay is set.
  void SetDelayTime(DWORD dwDuration, int iTime);
  // pWnd and nIDTool together identify the tool, so later calls must repeat the same pair.
  BOOL AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
  // A literal 0 as second argument is ambiguous between the two overloads; cast it.
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const;
  void RelayEvent(LPMSG lpMsg);
  void Pop();
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  CTabCtrl() = default;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const;
  BOOL InsertItem(int nItem, LPCSTR lpszItem);
  BOOL SetItemText(int nItem, LPCSTR lpszItem);
  int GetCurSel() const;
  int SetCurSel(int nItem);
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  // TRUE turns a display area into the tab window's rectangle, FALSE the reverse; lpRect is
  // changed in place.
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
};
