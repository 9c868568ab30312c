// Controls, menus, dialogs and help: the window system's own classes, drawn
// with GDI in one classic look, and the calls that make and drive them.
//
// Control classes: "Button", "Static", "ComboBox", "msctls_trackbar32",
// "SysTabControl32", "tooltips_class32"; dialogs are windows of class
// "#32770", popup menus of class "#32768". All of them are registered by the
// window system itself, so they exist as soon as libwin32 is loaded.
#pragma once

#include "win/msgbox.h"
#include "win/types.h"
#include "win/user.h"

// ---------------------------------------------------------------------------
// Messages of the controls' families (values as the platform has them).
#ifndef WM_SETFONT
#define WM_SETFONT 0x0030
#endif
#ifndef WM_GETFONT
#define WM_GETFONT 0x0031
#endif
#ifndef WM_DRAWITEM
#define WM_DRAWITEM 0x002B
#endif
#ifndef WM_NEXTDLGCTL
#define WM_NEXTDLGCTL 0x0028
#endif
#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#ifndef WM_HELP
#define WM_HELP 0x0053
#endif
#ifndef WM_GETDLGCODE
#define WM_GETDLGCODE 0x0087
#endif
#ifndef WM_INITDIALOG
#define WM_INITDIALOG 0x0110
#endif
#ifndef WM_COMMAND
#define WM_COMMAND 0x0111
#endif
#ifndef WM_HSCROLL
#define WM_HSCROLL 0x0114
#endif
#ifndef WM_VSCROLL
#define WM_VSCROLL 0x0115
#endif
#ifndef WM_INITMENU
#define WM_INITMENU 0x0116
#endif
#ifndef WM_INITMENUPOPUP
#define WM_INITMENUPOPUP 0x0117
#endif
#ifndef WM_MENUSELECT
#define WM_MENUSELECT 0x011F
#endif
#ifndef WM_ENTERIDLE
#define WM_ENTERIDLE 0x0121
#endif
#ifndef WM_CTLCOLORBTN
#define WM_CTLCOLORBTN 0x0135
#endif
#ifndef WM_CTLCOLORDLG
#define WM_CTLCOLORDLG 0x0136
#endif
#ifndef WM_CTLCOLORSTATIC
#define WM_CTLCOLORSTATIC 0x0138
#endif

// Common notification header (WM_NOTIFY's lParam).
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// ---------------------------------------------------------------------------
// Buttons.
#define WC_BUTTONA "Button"
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0

// Owner drawing (WM_DRAWITEM).
#define ODT_MENU 1
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// ---------------------------------------------------------------------------
// Static text.
#define WC_STATICA "Static"
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_SUNKEN 0x00001000L

// ---------------------------------------------------------------------------
// Combo boxes (the drop-down list kind is the one drawn in full).
#define WC_COMBOBOXA "ComboBox"
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L

#define CB_GETEDITSEL 0x0140
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_SELCHANGE 1
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---------------------------------------------------------------------------
// Trackbars. Notifications reach the parent as WM_HSCROLL (horizontal) or
// WM_VSCROLL (vertical) with the code in the low word of wParam, the position
// in the high word for TB_THUMBPOSITION/TB_THUMBTRACK, and the trackbar's
// window as lParam.
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_NOTHUMB 0x0080

#define TBM_GETPOS (0x0400)
#define TBM_GETRANGEMIN (0x0400 + 1)
#define TBM_GETRANGEMAX (0x0400 + 2)
#define TBM_GETTIC (0x0400 + 3)
#define TBM_SETTIC (0x0400 + 4)
#define TBM_SETPOS (0x0400 + 5)
#define TBM_SETRANGE (0x0400 + 6)
#define TBM_SETRANGEMIN (0x0400 + 7)
#define TBM_SETRANGEMAX (0x0400 + 8)
#define TBM_CLEARTICS (0x0400 + 9)
#define TBM_GETNUMTICS (0x0400 + 16)
#define TBM_SETTICFREQ (0x0400 + 20)
#define TBM_SETPAGESIZE (0x0400 + 21)
#define TBM_GETPAGESIZE (0x0400 + 22)
#define TBM_SETLINESIZE (0x0400 + 23)
#define TBM_GETLINESIZE (0x0400 + 24)
#define TBM_GETTHUMBRECT (0x0400 + 25)
#define TBM_GETCHANNELRECT (0x0400 + 26)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---------------------------------------------------------------------------
// Tab controls (the row of tabs of a property sheet).
#define WC_TABCONTROLA "SysTabControl32"
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCIF_TEXT 0x0001
#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

typedef struct tagTCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA;

// ---------------------------------------------------------------------------
// Tooltips. A tool is a rectangle of a window (or a whole window with
// TTF_IDISHWND); mouse messages relayed with TTM_RELAYEVENT show its tip
// after the initial delay and hide it after the auto-pop delay.
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (0x0400 + 1)
#define TTM_SETDELAYTIME (0x0400 + 3)
#define TTM_ADDTOOLA (0x0400 + 4)
#define TTM_DELTOOLA (0x0400 + 5)
#define TTM_NEWTOOLRECTA (0x0400 + 6)
#define TTM_RELAYEVENT (0x0400 + 7)
#define TTM_GETTOOLINFOA (0x0400 + 8)
#define TTM_SETTOOLINFOA (0x0400 + 9)
#define TTM_GETTEXTA (0x0400 + 11)  // into a buffer of 80 characters
#define TTM_UPDATETIPTEXTA (0x0400 + 12)
#define TTM_GETTOOLCOUNT (0x0400 + 13)
#define TTM_POP (0x0400 + 28)

#define LPSTR_TEXTCALLBACKA ((LPSTR)-1L)

typedef struct tagTOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
} TOOLINFOA, *LPTOOLINFOA;
typedef TOOLINFOA TOOLINFO;

// ---------------------------------------------------------------------------
// Menus.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L
#define MF_HILITE 0x00000080L
#define MF_OWNERDRAW 0x00000100L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#endif

// A menu resource is a text template (see resources/menus/); LoadMenuA
// parses it into a menu bar whose items are the template's popups.
WIN32_API HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
// A menu template in memory is its text, NUL-terminated.
WIN32_API HMENU LoadMenuIndirectA(const char* text);
WIN32_API HMENU CreateMenu(void);
WIN32_API HMENU CreatePopupMenu(void);
WIN32_API BOOL DestroyMenu(HMENU menu);
WIN32_API BOOL IsMenu(HMENU menu);
WIN32_API HMENU GetSubMenu(HMENU menu, int position);
WIN32_API int GetMenuItemCount(HMENU menu);
WIN32_API UINT GetMenuItemID(HMENU menu, int position);
WIN32_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
WIN32_API int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags);
WIN32_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
WIN32_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
WIN32_API BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text);
WIN32_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newId, LPCSTR text);
WIN32_API BOOL InsertMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text);
WIN32_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
WIN32_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Shows `menu` as a popup at screen point (x, y) and runs it modally. The
// owner gets WM_INITMENUPOPUP first, then the chosen command as a posted
// WM_COMMAND (or, with TPM_RETURNCMD, as the result).
WIN32_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                              const RECT* ignored);

// ---------------------------------------------------------------------------
// Dialogs. A dialog resource is a text template (see resources/dialogs/):
// style, caption, font and controls with ids, classes, styles and positions
// in dialog units of the template's font.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L

#define DM_GETDEFID (0x0400 + 0)
#define DM_SETDEFID (0x0400 + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((int)sizeof(LRESULT))
#define DWLP_USER ((int)(DWLP_DLGPROC + sizeof(void*)))
// Extra bytes a window class of a program's own needs to serve as a dialog
// class (CLASS in a dialog template).
#define DLGWINDOWEXTRA ((int)(DWLP_USER + 2 * sizeof(void*)))

#ifndef IDHELP
#define IDHELP 9
#endif
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

WIN32_API INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                                  LPARAM init);
WIN32_API HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                                  LPARAM init);
// A dialog template in memory is its text, NUL-terminated.
typedef const char* LPCDLGTEMPLATEA;
WIN32_API INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA text, HWND parent, DLGPROC proc,
                                          LPARAM init);
WIN32_API HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA text, HWND parent, DLGPROC proc,
                                          LPARAM init);
#define DialogBoxA(i, n, p, f) DialogBoxParamA(i, n, p, f, 0)
#define CreateDialogA(i, n, p, f) CreateDialogParamA(i, n, p, f, 0)
WIN32_API BOOL EndDialog(HWND dialog, INT_PTR result);
WIN32_API LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
WIN32_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
WIN32_API LONG GetDialogBaseUnits(void);
WIN32_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WIN32_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
WIN32_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
WIN32_API UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max);
WIN32_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
WIN32_API UINT IsDlgButtonChecked(HWND dialog, int id);
WIN32_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// ---------------------------------------------------------------------------
// Help.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_FINDER 0x000BL

// Opens the help document `file` with the desktop's viewer when there is a
// display; headless, the request is only logged (see PalixHelpLog). A
// request that opens nothing (no file named, no document there, no viewer)
// returns FALSE and says why in a box owned by `window` (headless its text
// goes to stderr, as every box's does).
WIN32_API BOOL WinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR data);

// ---------------------------------------------------------------------------
// The scripted stand-in for the user (headless; tests set it up). Modal UI
// takes its answers from here in order; what has no answer queued is
// dismissed: a popup menu chooses nothing, a dialog is cancelled.
//
// The next popup menu chooses the item with command `id` (0: dismissed).
WIN32_API void PalixScriptMenuChoice(UINT id);
// The next modal dialog (DialogBox, a property sheet, a message box) runs
// `fn(dialog, context)` once it is shown: the function sets controls and
// presses a button. A dialog still open after it returns is cancelled.
typedef void (*PalixDialogScript)(HWND dialog, void* context);
WIN32_API void PalixScriptDialog(PalixDialogScript fn, void* context);
// Forgets every queued answer.
WIN32_API void PalixScriptReset(void);
// Presses the button `id` of a dialog as a click would (BM_CLICK).
WIN32_API BOOL PalixPressDialogButton(HWND dialog, int id);

// What the last popup menu showed, for tests: the menu and the point. The
// popup window stays readable (its pixels) until the next popup opens.
WIN32_API HWND PalixLastPopupMenuWindow(void);
// The last message box shown headless, kept hidden and readable (its pixels
// and controls) until the next box opens.
WIN32_API HWND PalixLastMessageBoxWindow(void);

// Log of help requests (both displays), for tests.
typedef struct tagPALIXHELPRECORD {
  HWND window;
  char file[MAX_PATH];
  UINT command;
  ULONG_PTR data;
} PALIXHELPRECORD;
WIN32_API UINT PalixHelpLogCount(void);
WIN32_API BOOL PalixHelpLogEntry(UINT index, PALIXHELPRECORD* record);
WIN32_API void PalixHelpLogClear(void);

// The frame and caption a dialog draws inside its own window (this window
// system has no non-client area): children are placed below and right of
// them. All zero for child dialogs such as property pages.
WIN32_API BOOL PalixDialogInsets(HWND dialog, LPRECT insets);
