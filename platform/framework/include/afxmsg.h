// Message maps: the tables through which a window class names the handlers
// of its messages and commands. Each entry carries a cracker, a function
// that unpacks wParam and lParam for one handler signature and calls the
// handler, so headers of further classes (dialogs, controls) can add entry
// macros with signatures of their own without touching the dispatcher.
//
// The maps are searched from the most derived class to CCmdTarget's; the
// first matching entry handles the message.
#pragma once

#include <bit>

class CCmdTarget;
class CWnd;
class CDC;
class CPoint;
class CScrollBar;

// A handler as the table stores it; the entry's cracker casts it back to
// its real type before the call.
typedef void (CCmdTarget::*AFX_PMSG)(void);

// Calls the handler `pfn` of `target` with the message's parameters; the
// result is what the window procedure answers.
typedef LRESULT (*AFX_MSGCRACK)(CCmdTarget* target, AFX_PMSG pfn, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_*, or WM_COMMAND / WM_NOTIFY for command and notification entries
  UINT nCode;     // notification code (low 16 bits) for WM_COMMAND and WM_NOTIFY entries, else 0
  UINT nID;       // first control or command id, else 0
  UINT nLastID;   // last id of a range, else equal to nID
  AFX_MSGCRACK pfnSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Notification codes a command entry answers: menus, accelerators and
// buttons' clicks all arrive as code 0.
#define CN_COMMAND 0
// Messages a parent reflects back to the child control that sent them are
// looked up under WM_REFLECT_BASE + the message.
#define WM_REFLECT_BASE 0xBC00

// What a WM_NOTIFY handler receives through OnCmdMsg's pExtra.
struct AFX_NOTIFY {
  LRESULT* pResult;
  void* pNMHDR;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

// ThisClass and TheBaseClass name the classes inside the entry macros.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
    typedef theClass ThisClass;                                                  \
    typedef baseClass TheBaseClass;                                              \
    (void)sizeof(ThisClass*);                                                    \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                   \
  { 0, 0, 0, 0, nullptr, nullptr }                                          \
  }                                                                         \
  ;                                                                         \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                       \
  }

// Turns a handler of the given member type into a table entry's pointer.
// The static_cast checks the handler's signature at compile time; the bits
// are carried over unchanged and turned back into the same type by the
// entry's cracker before the call.
template <typename F>
AFX_PMSG AfxHandlerBits(F handler) {
  static_assert(sizeof(F) == sizeof(AFX_PMSG), "a handler is a member function of a single-inheritance class");
  return std::bit_cast<AFX_PMSG>(handler);
}
#define AFX_HANDLER(type, fn) AfxHandlerBits(static_cast<type>(&ThisClass::fn))

// Crackers of the common signatures, named after MFC's: v void, b BOOL,
// i int, w UINT, p CPoint, W CWnd*, D CDC*, l LRESULT.
LRESULT AfxSig_vv(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);
LRESULT AfxSig_bv(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);
LRESULT AfxSig_is(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);       // int (LPCREATESTRUCT)
LRESULT AfxSig_vwii(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);     // void (UINT, int, int)
LRESULT AfxSig_bD(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);       // BOOL (CDC*)
LRESULT AfxSig_vw(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);       // void (UINT)
LRESULT AfxSig_bWww(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);     // BOOL (CWnd*, UINT, UINT)
LRESULT AfxSig_vwp(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);      // void (UINT, CPoint)
LRESULT AfxSig_vwww(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);     // void (UINT, UINT, UINT)
LRESULT AfxSig_vW(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);       // void (CWnd*)
LRESULT AfxSig_vWp(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);      // void (CWnd*, CPoint)
LRESULT AfxSig_vwwW(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);     // void (UINT, UINT, CWnd*)
LRESULT AfxSig_lwl(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);      // LRESULT (WPARAM, LPARAM)
LRESULT AfxSig_cmd_v(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);    // command: void ()
LRESULT AfxSig_cmd_w(CCmdTarget*, AFX_PMSG, WPARAM, LPARAM);    // command range: void (UINT id)

#define AFX_WM_ENTRY(msg, sig, type, fn) {msg, 0, 0, 0, sig, AFX_HANDLER(type, fn)},

#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, AfxSig_vw, void (CWnd::*)(UINT), OnTimer)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() \
  AFX_WM_ENTRY(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_ENTRY(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_ENTRY(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() \
  AFX_WM_ENTRY(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_ENTRY(WM_MBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_ENTRY(WM_MBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonUp)
#define ON_WM_KEYDOWN() AFX_WM_ENTRY(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_ENTRY(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WM_ENTRY(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM_ENTRY(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() \
  AFX_WM_ENTRY(WM_CAPTURECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_QUERYNEWPALETTE() \
  AFX_WM_ENTRY(WM_QUERYNEWPALETTE, AfxSig_bv, BOOL (CWnd::*)(), OnQueryNewPalette)
#define ON_WM_PALETTECHANGED() \
  AFX_WM_ENTRY(WM_PALETTECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnPaletteChanged)
#define ON_WM_CONTEXTMENU() AFX_WM_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_HSCROLL() \
  AFX_WM_ENTRY(WM_HSCROLL, AfxSig_vwwW, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() \
  AFX_WM_ENTRY(WM_VSCROLL, AfxSig_vwwW, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)

// LRESULT Handler(WPARAM, LPARAM) for any message, private ones included.
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, AfxSig_lwl, AFX_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn)},

// void Handler() for a menu or control command id.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_cmd_v, AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
// void Handler(UINT id) for the ids id..idLast.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                 \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_cmd_w,             \
   AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn)},
// void Handler() for notification code `code` (WM_COMMAND) from control id.
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AfxSig_cmd_v, AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
// The same, handled by the control that sent it (reflected by its parent).
#define ON_CONTROL_REFLECT(code, memberFxn)                                                    \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(code), 0, 0, AfxSig_cmd_v,                       \
   AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
