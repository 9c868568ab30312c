// Windows, messages, timers, input state and painting: the user part of the
// Windows interface.
#pragma once

#include "win/types.h"

// CALLBACK expands to nothing in win/types.h, so a window procedure is a plain function. WPARAM,
// LPARAM and LRESULT are pointer-sized, which lets lParam carry the address of a structure such as
// CREATESTRUCTA; storing one in an INT or LONG on the way would cut off its upper half.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#ifndef MAKEINTRESOURCEA
// win/resource.h defines these same three macros, so the guard lets the two headers be included in
// either order. The id is cut to 16 bits and stored as the pointer value itself: 32512 becomes
// address 0x7F00, which must not be dereferenced as a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// Tells an id from a name by looking above the low 16 bits: 32512 >> 16 is 0, so it is an id,
// while the address of a real string is far larger. A null pointer also counts as an id, namely 0.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#endif

// ---- Window messages --------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends a message loop: GetMessage returns 0 when it takes this message, which PostQuitMessage
// requests. It belongs to the thread, not to a window, so a window procedure does not see it.
#define WM_QUIT 0x0012
// A nonzero result says the background has been erased; after a zero result BeginPaint reports
// fErase as TRUE and the painter has to erase it.
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
// DefWindowProc turns this message into WM_MOVE and WM_SIZE, so a window procedure that handles it
// without passing it on no longer gets those two.
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGED 0x007D
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// Lower bound for message filters, with the same value as WM_KEYDOWN, so the two cannot both be
// case labels of one switch. The range up to WM_KEYLAST takes in the character and Alt-key
// messages too.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
// The seven WM_CTLCOLOR messages are consecutive, so msg - WM_CTLCOLORMSGBOX gives a control kind
// from 0 to 6; WM_CTLCOLORSTATIC gives 6. The handler returns a brush as its LRESULT, and that
// brush must outlive the call.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the other mouse messages here, whose lParam is in client coordinates, the wheel message
// carries a screen position.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
// Values from here to 0x7FFF are private to a window class, so two classes may give the same
// number different meanings; those from WM_APP on are for messages private to the application.
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---- Window styles ------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
// `long` has 64 bits here, so this literal is the positive number 2147483648. The same style read
// back as a 32-bit LONG is -2147483648: testing the bit with & still works, but comparing the two
// with == fails unless the LONG is first cast to DWORD.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. Test it as (style & WS_CAPTION) == WS_CAPTION, since a window
// with just a border also gives a nonzero result for the plain &.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. They
// apply to controls in a dialog, the box styles to windows with a caption, so the bit alone does
// not tell which is meant.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

// Extended styles travel in their own argument (exStyle) and under their own index (GWL_EXSTYLE).
// Their bits overlap the plain styles: WS_EX_CONTROLPARENT has the value of WS_TABSTOP, so mixing
// the two sets compiles but sets the wrong style.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L

// ---- Class styles ---------------------------------------------------------------
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this class style the second press of a double click arrives as another button-down
// message, not as WM_LBUTTONDBLCLK.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// ---- Window and class long indices -----------------------------------------------
#define GWLP_WNDPROC (-4)
// Negative indices name built-in fields, while indices from 0 up are byte offsets into the
// cbWndExtra bytes. Fields that hold a pointer or handle need the LongPtr functions, because
// GetWindowLongA returns 32 bits and would cut off an address.
#define GWL_WNDPROC GWLP_WNDPROC
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_ID GWLP_ID
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

// Class indices reuse the numbers of window indices: -16 is GCLP_HMODULE here but GWL_STYLE above.
// The function called decides the meaning, so a GCL constant given to GetWindowLong is not caught
// by the compiler.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCL_HCURSOR GCLP_HCURSOR
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)

// ---- Window creation, showing and placing -------------------------------------------
#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// The SWP_NO flags switch parts of SetWindowPos off: with SWP_NOSIZE its cx and cy are ignored,
// with SWP_NOMOVE x and y, with SWP_NOZORDER insertAfter. Passing 0 for flags therefore moves,
// sizes and restacks the window at once.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Needed after changing frame styles through SetWindowLong, as the frame sizes are otherwise not
// worked out again.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

// These are special values for insertAfter, not windows. HWND_TOP is null, so a null insertAfter
// means "to the top" and not "leave the order alone"; that takes SWP_NOZORDER.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// ---- Messages, queues ----------------------------------------------------------------
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Only posted messages, timers and WM_QUIT are looked at; messages sent from
// other threads are not run (without a PM_QS_ flag they are, first).
#define PM_QS_POSTMESSAGE 0x00980000

// Bit flags found in the wParam of mouse messages, not virtual keys: 0x0004 is MK_SHIFT here but
// VK_MBUTTON among the key codes, so these must not be passed to GetKeyState.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Found in the low word of WM_ACTIVATE's wParam. The high word tells whether the window is
// minimized, so compare LOWORD(wParam) and not the whole value.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Hit-test codes (WM_NCHITTEST, WM_SETCURSOR)
#define HTERROR (-2)
// Negative codes need care in WM_SETCURSOR, where the hit-test code is the low word of lParam:
// LOWORD gives 65535 for HTTRANSPARENT, which equals -1 only after a cast to short.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2

#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3

// ---- Virtual keys ----------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// The keypad digits are consecutive, so digit n is VK_NUMPAD0 + n: 7 gives 0x67. The digits of the
// main keyboard and the letters have no constant here; their codes are the ASCII values of '0' to
// '9' and 'A' to 'Z'.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// Function key n is VK_F1 + n - 1, so F10 is 0x70 + 9 = 0x79.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The left and right codes tell the two keys apart in key state queries; key messages carry the
// general VK_SHIFT, VK_CONTROL or VK_MENU in wParam.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// ---- Cursors and icons -------------------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
// Same number as IDC_ARROW; LoadIcon or LoadCursor decides which is meant. The predefined ids are
// loaded with a null instance.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// ---- System metrics and colours ------------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// A window class may give a colour index as hbrBackground in the form (HBRUSH)(index + 1). The
// added 1 keeps index 0 apart from a null brush: COLOR_WINDOW, 5, is passed as 6.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

// ---- Painting ---------------------------------------------------------------------------------
#define RDW_INVALIDATE 0x0001
// The flags come in opposing pairs, such as RDW_INVALIDATE and RDW_VALIDATE or RDW_ERASE and
// RDW_NOERASE. RDW_ERASE has an effect just together with RDW_INVALIDATE.
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// ---- Structures -----------------------------------------------------------------------------------
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA, WNDCLASS, *LPWNDCLASS;

// Adds a size field and a small icon to WNDCLASSA. The fields between are in the same order, but
// cbSize shifts them, so a pointer to one structure cannot stand for the other.
typedef struct tagWNDCLASSEXA {
  // Set this to sizeof(WNDCLASSEXA) before registering the class.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *LPWNDCLASSEXA, WNDCLASSEX;

// What lParam points at during WM_NCCREATE and WM_CREATE. Size and position stand in the reverse
// order of CreateWindowExA's arguments (cy, cx, y, x), so set or read them by name.
typedef struct tagCREATESTRUCTA {
  // The last argument of CreateWindowExA, unchanged; a window procedure commonly takes its object
  // pointer from here and keeps it under GWLP_USERDATA.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA, CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // A 32-bit millisecond count that wraps after about 49.7 days; subtracting two of them as DWORD
  // still gives the right interval across the wrap.
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

// Filled by BeginPaint and handed back unchanged to EndPaint; rcPaint bounds the area to redraw,
// in client coordinates.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

// ---- Window classes ---------------------------------------------------------------------------------
WIN32_API WORD RegisterClassA(const WNDCLASSA* wc);
WIN32_API WORD RegisterClassExA(const WNDCLASSEXA* wc);
WIN32_API BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
WIN32_API BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc);
WIN32_API int GetClassNameA(HWND hwnd, LPSTR name, int size);
WIN32_API ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
WIN32_API ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
// Object-like macros replace the bare name wherever it appears, class members included. A class
// with a method called GetClassName must therefore be declared and used with this header included
// in both places, or the names differ when linking.
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassName GetClassNameA
#define GetClassLongPtr GetClassLongPtrA
#define SetClassLongPtr SetClassLongPtrA

// ---- Windows -------------------------------------------------------------------------------------------
WIN32_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
  CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
WIN32_API BOOL DestroyWindow(HWND hwnd);
WIN32_API BOOL IsWindow(HWND hwnd);
WIN32_API LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Subclassing keeps the procedure that SetWindowLongPtrA returned for GWLP_WNDPROC and forwards
// unhandled messages to it through this call.
WIN32_API LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA

WIN32_API LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
WIN32_API LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
WIN32_API LONG GetWindowLongA(HWND hwnd, int index);
WIN32_API LONG SetWindowLongA(HWND hwnd, int index, LONG value);
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA

WIN32_API HWND GetParent(HWND hwnd);
WIN32_API HWND SetParent(HWND child, HWND newParent);
WIN32_API HWND GetWindow(HWND hwnd, UINT cmd);
WIN32_API HWND GetTopWindow(HWND hwnd);
WIN32_API HWND GetDesktopWindow(void);
WIN32_API BOOL IsChild(HWND parent, HWND hwnd);
WIN32_API HWND GetDlgItem(HWND dialog, int id);
WIN32_API int GetDlgCtrlID(HWND hwnd);

WIN32_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
WIN32_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
WIN32_API BOOL ShowWindow(HWND hwnd, int cmd);
WIN32_API BOOL IsWindowVisible(HWND hwnd);
WIN32_API BOOL EnableWindow(HWND hwnd, BOOL enable);
WIN32_API BOOL IsWindowEnabled(HWND hwnd);
WIN32_API BOOL IsIconic(HWND hwnd);
WIN32_API BOOL GetClientRect(HWND hwnd, LPRECT rect);
WIN32_API BOOL GetWindowRect(HWND hwnd, LPRECT rect);
WIN32_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
WIN32_API BOOL ClientToScreen(HWND hwnd, LPPOINT point);
WIN32_API BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// A null window stands for the screen. A RECT has the layout of two POINTs, so it can be converted
// in one call with a count of 2.
WIN32_API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
WIN32_API HWND WindowFromPoint(POINT point);
WIN32_API HWND ChildWindowFromPoint(HWND parent, POINT point);

WIN32_API BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// size counts the terminating 0, whereas GetWindowTextLengthA does not, so a buffer for the whole
// text needs that length + 1.
WIN32_API int GetWindowTextA(HWND hwnd, LPSTR text, int size);
WIN32_API int GetWindowTextLengthA(HWND hwnd);
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA

// Window properties: named pointer-sized values hung on a window.
WIN32_API BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
WIN32_API HANDLE GetPropA(HWND hwnd, LPCSTR name);
WIN32_API HANDLE RemovePropA(HWND hwnd, LPCSTR name);
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA

// ---- Messages --------------------------------------------------------------------------------------------
WIN32_API LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so a pointer in lParam must stay valid until then; the
// address of a local variable is fit for SendMessage but not for this.
WIN32_API BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Despite BOOL there are three outcomes: nonzero for a message, 0 for WM_QUIT and -1 for an error.
// A loop that tests just for nonzero keeps running on -1. Both filters at 0 let every message
// through.
WIN32_API BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
WIN32_API BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Call it before DispatchMessage: it leaves the key message as it is and posts the matching
// WM_CHAR, without which text input does not arrive.
WIN32_API BOOL TranslateMessage(const MSG* msg);
WIN32_API LRESULT DispatchMessageA(const MSG* msg);
WIN32_API void PostQuitMessage(int exitCode);
WIN32_API BOOL WaitMessage(void);
WIN32_API BOOL InSendMessage(void);
WIN32_API DWORD GetMessageTime(void);
WIN32_API DWORD GetMessagePos(void);
#define SendMessage SendMessageA
#define PostMessage PostMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA

// ---- Timers ------------------------------------------------------------------------------------------------
// Timers fire WM_TIMER from the owner's message loop, timed by the process
// clock (GetTickCount); a timer that is late fires once, not once per period.
WIN32_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Takes the same window and id as SetTimer; for a timer set with a null window, the id is the one
// SetTimer returned.
WIN32_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Input state ----------------------------------------------------------------------------------------------
WIN32_API SHORT GetKeyState(int virtualKey);
// The high bit means the key is down, which makes the SHORT negative, so test for < 0.
WIN32_API SHORT GetAsyncKeyState(int virtualKey);
WIN32_API BOOL GetCursorPos(LPPOINT point);
WIN32_API BOOL SetCursorPos(int x, int y);
WIN32_API HWND SetCapture(HWND hwnd);
WIN32_API BOOL ReleaseCapture(void);
WIN32_API HWND GetCapture(void);
WIN32_API HWND SetFocus(HWND hwnd);
WIN32_API HWND GetFocus(void);
WIN32_API HWND GetActiveWindow(void);
WIN32_API HWND SetActiveWindow(HWND hwnd);
WIN32_API BOOL SetForegroundWindow(HWND hwnd);
WIN32_API HWND GetForegroundWindow(void);
WIN32_API HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
WIN32_API HICON LoadIconA(HINSTANCE instance, LPCSTR name);
WIN32_API HCURSOR SetCursor(HCURSOR cursor);
WIN32_API HCURSOR GetCursor(void);
// Changes a counter and returns the new count; the cursor shows while it is 0 or more. Two hiding
// calls need two showing calls to undo them.
WIN32_API int ShowCursor(BOOL show);
WIN32_API BOOL DestroyCursor(HCURSOR cursor);
WIN32_API BOOL DestroyIcon(HICON icon);
WIN32_API UINT GetDoubleClickTime(void);
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA

// Bitmap resources (RT_BITMAP) as bitmaps compatible with the display. The
// resource is a packed DIB (BITMAPINFOHEADER, colour table, rows), with or
// without the 14-byte BMP file header in front (the files under resources/
// keep it). Only uncompressed DIBs (BI_RGB, or BI_BITFIELDS for 16 and 32
// bits) are understood. NULL when the resource is missing, or its header,
// table or rows do not fit in its bytes (last error ERROR_INVALID_DATA).
// There is no LoadBitmap macro: it would rename CBitmap::LoadBitmap.
WIN32_API HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

WIN32_API int GetSystemMetrics(int index);
// A COLORREF keeps red in the low byte: RGB(255, 0, 0) is 0x000000FF.
WIN32_API DWORD GetSysColor(int index);
WIN32_API HBRUSH GetSysColorBrush(int index);

// ---- Painting -----------------------------------------------------------------------------------------------------
WIN32_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
WIN32_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
WIN32_API BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
WIN32_API BOOL UpdateWindow(HWND hwnd);
WIN32_API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Marks the update area as valid. A WM_PAINT handler that calls neither this nor ValidateRect
// keeps receiving WM_PAINT.
WIN32_API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
WIN32_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
WIN32_API HDC GetDC(HWND hwnd);
WIN32_API HDC GetWindowDC(HWND hwnd);
// Pairs with GetDC and GetWindowDC; a context from BeginPaint is given back through EndPaint
// instead.
WIN32_API int ReleaseDC(HWND hwnd, HDC dc);
WIN32_API HWND WindowFromDC(HDC dc);

// ---- Rectangles ---------------------------------------------------------------------------------------------------
WIN32_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
WIN32_API BOOL SetRectEmpty(LPRECT rect);
WIN32_API BOOL CopyRect(LPRECT dst, const RECT* src);
// Moves both opposite sides, so dx = 2 widens the rectangle by 4; negative values shrink it.
WIN32_API BOOL InflateRect(LPRECT rect, int dx, int dy);
WIN32_API BOOL OffsetRect(LPRECT rect, int dx, int dy);
WIN32_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
WIN32_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
WIN32_API BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
WIN32_API BOOL IsRectEmpty(const RECT* rect);
// The right and bottom edges lie outside: in a rectangle from (0, 0) to (10, 10), the point (9, 9)
// is inside and (10, 10) is not.
WIN32_API BOOL PtInRect(const RECT* rect, POINT point);
WIN32_API BOOL EqualRect(const RECT* a, const RECT* b);

// ---- Test and host hooks (not part of Windows) ---------------------------------------------------------------------
// Dispatches every message waiting for the calling thread (posted messages,
// due timers, pending paints) until none is left; returns how many ran.
WIN32_API int PalixPumpMessages(void);
// Input as a display delivers it: a mouse message (WM_MOUSEMOVE,
// WM_LBUTTONDOWN, ...) at a screen position, given to the capture window or
// the window under the point (a press close after the last becomes a double
// click for CS_DBLCLKS classes); a key message (WM_KEYDOWN, WM_KEYUP) for the
// focus window. Both are posted and run by the owner's message loop.
WIN32_API void PalixSendMouse(UINT message, int screenX, int screenY, WPARAM keys);
WIN32_API void PalixSendKey(UINT message, UINT virtualKey);
// Sets a key or button as held down or released, as GetKeyState reports it.
WIN32_API void PalixSetKeyState(int virtualKey, BOOL down);
