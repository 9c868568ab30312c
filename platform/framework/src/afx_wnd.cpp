// Command targets, window objects and the message-map dispatcher.
#include "afxwin.h"

#include "afx_handlemap.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

// ---- Command targets --------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The entry without a pfnSig is the end mark that FindMessageEntry stops at, so this root map
  // matches nothing.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  // The null base getter ends the walk from derived maps up to this one.
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the map of the object's own class first, then each base map in turn. The first match
// wins, so a derived class's entry hides its base's entry for the same message, and within one map
// the earlier entry wins.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnSig; ++e) {
      // The ID must lie within the entry's inclusive range: an entry for 100 to 110 takes 100, 105
      // and 110. Ordinary window messages are looked up with code and ID 0, so their entries must
      // cover 0.
      if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

// nCode packs two values: the message in the high word and the notification code in the low word.
// A high word of 0 stands for WM_COMMAND, so a plain command code can be passed as it is.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*) {
  UINT message = HIWORD((UINT)nCode);
  if (message == 0) message = WM_COMMAND;
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, LOWORD((UINT)nCode), nID);
  if (!e) return FALSE;
  // The cracker receives the ID in place of wParam and pExtra in place of lParam. Its result is
  // dropped: a notification handler answers through the AFX_NOTIFY behind pExtra, and finding an
  // entry alone counts as handled.
  e->pfnSig(this, e->pfn, nID, (LPARAM)pExtra);
  return TRUE;
}

// ---- Crackers ---------------------------------------------------------------

namespace {

// Turns the generic pointer stored in a map entry back into the handler's real signature. bit_cast
// compiles only when both pointer types have the same size, but nothing checks the signature: the
// entry's pfnSig must be the cracker that fits its pfn.
template <typename F>
F Handler(AFX_PMSG pfn) {
  return std::bit_cast<F>(pfn);
}

// An unchecked downcast, so entries using the crackers built on it may only be dispatched on CWnd
// objects.
CWnd* W(CCmdTarget* t) { return static_cast<CWnd*>(t); }

CPoint PointOf(LPARAM lParam) { return CPoint(lParam); }

}  // namespace

LRESULT AfxSig_vv(CCmdTarget* t, AFX_PMSG p, WPARAM, LPARAM) {
  (W(t)->*Handler<void (CWnd::*)()>(p))();
  return 0;
}

LRESULT AfxSig_bv(CCmdTarget* t, AFX_PMSG p, WPARAM, LPARAM) {
  return (W(t)->*Handler<BOOL (CWnd::*)()>(p))();
}

LRESULT AfxSig_is(CCmdTarget* t, AFX_PMSG p, WPARAM, LPARAM l) {
  return (W(t)->*Handler<int (CWnd::*)(LPCREATESTRUCT)>(p))((LPCREATESTRUCT)l);
}

// Both halves of lParam go through SHORT to keep their sign: a low word of 0xFFF6 reaches the
// handler as -10, not 65526.
LRESULT AfxSig_vwii(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  (W(t)->*Handler<void (CWnd::*)(UINT, int, int)>(p))((UINT)w, (SHORT)LOWORD(l), (SHORT)HIWORD(l));
  return 0;
}

LRESULT AfxSig_bD(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM) {
  return (W(t)->*Handler<BOOL (CWnd::*)(CDC*)>(p))(CDC::FromHandle((HDC)w));
}

LRESULT AfxSig_vw(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM) {
  (W(t)->*Handler<void (CWnd::*)(UINT)>(p))((UINT)w);
  return 0;
}

LRESULT AfxSig_bWww(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  // The hit-test code is sign-extended before it becomes a UINT, so HTERROR (-2), packed as
  // 0xFFFE, arrives as 0xFFFFFFFE and still equals HTERROR after a cast to int.
  return (W(t)->*Handler<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(p))(CWnd::FromHandle((HWND)w), (SHORT)LOWORD(l),
                                                                  HIWORD(l));
}

LRESULT AfxSig_vwp(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  (W(t)->*Handler<void (CWnd::*)(UINT, CPoint)>(p))((UINT)w, PointOf(l));
  return 0;
}

LRESULT AfxSig_vwww(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  // Keys: the repeat count is the low word of lParam, the flags the high word.
  (W(t)->*Handler<void (CWnd::*)(UINT, UINT, UINT)>(p))((UINT)w, LOWORD(l), HIWORD(l));
  return 0;
}

LRESULT AfxSig_vW(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM) {
  (W(t)->*Handler<void (CWnd::*)(CWnd*)>(p))(CWnd::FromHandle((HWND)w));
  return 0;
}

LRESULT AfxSig_vWp(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  (W(t)->*Handler<void (CWnd::*)(CWnd*, CPoint)>(p))(CWnd::FromHandle((HWND)w), PointOf(l));
  return 0;
}

LRESULT AfxSig_vwwW(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  // The sender as a scroll bar: its own object when it is one, else a
  // temporary scroll-bar object for its handle.
  CScrollBar* bar = nullptr;
  if (HWND h = (HWND)l) {
    // Only a permanent object can be the program's own scroll bar. The IsKindOf test guards the
    // static_cast, since the handle may belong to an object of another CWnd class.
    CWnd* owner = CWnd::FromHandlePermanent(h);
    bar = owner && owner->IsKindOf(RUNTIME_CLASS(CScrollBar))
              ? static_cast<CScrollBar*>(owner)
              : AfxTempObject<CScrollBar>(h, [](CScrollBar* s, HWND hw) { s->m_hWnd = hw; });
  }
  (W(t)->*Handler<void (CWnd::*)(UINT, UINT, CScrollBar*)>(p))(LOWORD(w), HIWORD(w), bar);
  return 0;
}

LRESULT AfxSig_lwl(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM l) {
  return (W(t)->*Handler<LRESULT (CWnd::*)(WPARAM, LPARAM)>(p))(w, l);
}

// Calls through CCmdTarget without the cast to CWnd, so command handlers also work on targets that
// are not windows.
LRESULT AfxSig_cmd_v(CCmdTarget* t, AFX_PMSG p, WPARAM, LPARAM) {
  (t->*p)();
  return 0;
}

LRESULT AfxSig_cmd_w(CCmdTarget* t, AFX_PMSG p, WPARAM w, LPARAM) {
  (t->*Handler<void (CCmdTarget::*)(UINT)>(p))((UINT)w);
  return 0;
}

// ---- Handle maps and the message being handled ---------------------------------

namespace {

// Window objects by handle. Windows of several threads share one map.
AfxHandleMap<HWND, CWnd>& WindowMap() {
  static AfxHandleMap<HWND, CWnd> map;
  return map;
}

struct ThreadState {
  MSG current{};            // the message being handled, for Default()
  CWnd* pWndInit = nullptr;  // the object whose window CreateEx is creating
};

// Each thread gets its own state, so a window being created or a message being handled on one
// thread can't be mistaken for another's.
ThreadState& State() {
  thread_local ThreadState state;
  return state;
}

}  // namespace

const MSG* AfxGetCurrentMessage() { return &State().current; }

void AfxHookWindowCreate(CWnd* pWnd) { State().pWndInit = pWnd; }

BOOL AfxUnhookWindowCreate() {
  ThreadState& state = State();
  // AfxWndProc empties the slot when it attaches the object, so an empty slot here means the hook
  // was used. A pending one is dropped below, or the thread's next new window would take that
  // object.
  BOOL attached = state.pWndInit == nullptr;
  state.pWndInit = nullptr;
  return attached;
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  ThreadState& state = State();
  // Handlers can send messages that re-enter this function on the same thread. Saving the outer
  // message and restoring it at the end lets Default() still pass on the right one after such a
  // nested call.
  MSG saved = state.current;
  state.current.hwnd = hWnd;
  state.current.message = nMsg;
  state.current.wParam = wParam;
  state.current.lParam = lParam;
  LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  // WindowProc has already run, so the handlers for WM_NCDESTROY still saw an attached object. The
  // handle test skips the cleanup when the object let go of the window in the meantime.
  if (nMsg == WM_NCDESTROY && pWnd->m_hWnd == hWnd) {
    // The window's last message: give the window its own procedure back,
    // let go of it, and tell the object (which may delete itself).
    WNDPROC super = *pWnd->GetSuperWndProcAddr();
    if (super && (WNDPROC)GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == AfxWndProc)
      SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)super);
    pWnd->Detach();
    // Must stay the last use of pWnd, as the object may be gone afterwards; the lines below touch
    // only thread state and locals.
    pWnd->PostNcDestroy();
  }
  state.current = saved;
  return result;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  ThreadState& state = State();
  if (!pWnd && state.pWndInit) {
    // The first message of a window that CreateEx is making: hook the
    // object to it before WM_NCCREATE and WM_CREATE are handled.
    pWnd = state.pWndInit;
    // Emptied before any handler runs, so that a child window created from within WM_CREATE isn't
    // bound to this object too.
    state.pWndInit = nullptr;
    pWnd->Attach(hWnd);
  }
  // Windows of this class without an object, for example after Detach, still get the system's
  // default handling.
  if (!pWnd) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// ---- Window classes -----------------------------------------------------------

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex lock;
  static std::set<std::string> names;  // node-based: the names' storage never moves
  char name[128];
  // The name is built from all the arguments, so equal requests give the same name and share one
  // class, while any difference gives a class of its own.
  std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", (void*)AfxGetInstanceHandle(), nClassStyle,
                (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
  // Held from the lookup to the insertion, so two threads asking for the same class can't both try
  // to register it.
  std::lock_guard<std::mutex> guard(lock);
  auto it = names.find(name);
  if (it != names.end()) return it->c_str();
  WNDCLASSA wc{};
  wc.style = nClassStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  // The local buffer will do here, since RegisterClassA keeps its own copy of the name. Callers
  // get the string stored in the set, which outlives this call.
  wc.lpszClassName = name;
  if (!RegisterClassA(&wc)) {
    // Already registered by another copy of the framework in this process
    // (the host and a module): the class is usable all the same.
    WNDCLASSA existing;
    if (!GetClassInfoA(wc.hInstance, name, &existing)) return nullptr;
  }
  return names.insert(name).first->c_str();
}

// The class of windows created without a class name.
static LPCSTR DefaultWndClass() {
  // The static is initialised on the first call, so later windows reuse the pointer without
  // another lookup.
  static LPCSTR name = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(NULL, IDC_ARROW), NULL, NULL);
  return name;
}

// ---- CWnd ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
  // Temporary objects from FromHandle also carry a handle but aren't in the map. Comparing the
  // map's entry with this keeps their deletion from destroying a window they don't own.
  if (m_hWnd && WindowMap().Lookup(m_hWnd) == this) {
    // An object going away with its window: the window goes too, as the
    // framework always did, so no message reaches a deleted object.
    DestroyWindow();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return WindowMap().Lookup(hWnd); }

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  // The temporary object gets its handle directly, not through Attach, so it never enters the
  // permanent map and receives no messages. Callers shouldn't keep the pointer beyond the next
  // DeleteTempMap.
  return AfxTempObject<CWnd>(hWnd, [](CWnd* w, HWND h) { w->m_hWnd = h; });
}

void CWnd::DeleteTempMap() {
  // Temporary objects are made for two types, plain windows here and scroll bars in AfxSig_vwwW,
  // so each type is cleared separately.
  AfxDeleteTempObjects<CWnd>();
  AfxDeleteTempObjects<CScrollBar>();
}

BOOL CWnd::Attach(HWND hWndNew) {
  // One object holds at most one window: an object that already has a handle must Detach before it
  // can take another.
  if (!hWndNew || m_hWnd || !IsWindow(hWndNew)) return FALSE;
  // The handle is stored only after the map took the entry, so a failed Attach leaves the object
  // unattached.
  if (!WindowMap().Insert(hWndNew, this)) return FALSE;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) WindowMap().Remove(h, this);
  m_hWnd = NULL;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attaching comes before the procedure swap, so that AfxWndProc finds the object as soon as
  // messages start to arrive there.
  if (!Attach(hWnd)) return FALSE;
  WNDPROC old = (WNDPROC)SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
  WNDPROC* super = GetSuperWndProcAddr();
  // The old procedure is kept as the target of DefWindowProc. AfxWndProc itself is never stored,
  // because passing unhandled messages back to it would recurse without end; a procedure already
  // present is kept.
  if (!*super && old != AfxWndProc) *super = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  // The dialog's window must exist already. An ID without a control gives NULL, and the result is
  // FALSE.
  HWND item = ::GetDlgItem(pParent->m_hWnd, (int)nID);
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  WNDPROC* super = GetSuperWndProcAddr();
  // A window whose class uses AfxWndProc directly has no earlier procedure to return to. It keeps
  // AfxWndProc, which falls back to DefWindowProcA once the object is detached.
  if (m_hWnd && *super) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)*super);
  *super = nullptr;
  return Detach();
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Fills in a class only when none was given. An override can change any field of cs, since
  // CreateEx reads its arguments from there afterwards, or return FALSE to stop the creation.
  if (!cs.lpszClass || !*cs.lpszClass) cs.lpszClass = DefaultWndClass();
  return TRUE;
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*) {
  // WS_CHILD is always added, so nID serves as a child ID and not as a menu handle.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Turns edges into a size: left 10 and right 110 give a width of 100. The ID travels in the menu
  // parameter, which the system reads as the child ID for WS_CHILD windows.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : NULL, (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCT cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = AfxGetInstanceHandle();
  cs.hMenu = nIDorHMenu;
  cs.hwndParent = hWndParent;
  cs.cy = nHeight;
  cs.cx = nWidth;
  cs.y = y;
  cs.x = x;
  cs.style = (LONG)dwStyle;
  cs.lpszName = lpszWindowName;
  cs.lpszClass = lpszClassName;
  cs.dwExStyle = dwExStyle;
  if (!PreCreateWindow(cs)) {
    // No window means no WM_NCDESTROY, so the notice is given here, letting a class that deletes
    // itself in PostNcDestroy do so. The object must not be used after it.
    PostNcDestroy();
    return FALSE;
  }
  ThreadState& state = State();
  CWnd* outer = state.pWndInit;
  // Leaves the object for AfxWndProc, which attaches it on the window's first message, while
  // CreateWindowExA is still running. That is how the object's own handlers get to see WM_NCCREATE
  // and WM_CREATE.
  state.pWndInit = this;
  HWND hWnd = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                              cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // If the object is still waiting, no message reached AfxWndProc, as with a system control or a
  // failed creation. It is taken out so that a later window isn't attached to it.
  if (state.pWndInit == this) state.pWndInit = outer;
  // Tested before any member is read: when creation fails after attaching, WM_NCDESTROY has
  // already led to PostNcDestroy, which may have deleted the object.
  if (!hWnd) return FALSE;
  if (m_hWnd != hWnd) {
    // A class with a procedure of its own (a control): take it over now.
    if (!SubclassWindow(hWnd)) return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  BOOL ok = ::DestroyWindow(h);
  // A window of another thread's object, or one whose WM_NCDESTROY never
  // came through this object: let go of the handle all the same.
  if (m_hWnd == h && !IsWindow(h)) Detach();
  return ok;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // OnWndMsg returning FALSE means no handler took the message, and result is then replaced by the
  // default procedure's answer.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control continues with its original procedure, which holds its built-in
  // behaviour; other windows go to the system default.
  WNDPROC super = *GetSuperWndProcAddr();
  if (super) return ::CallWindowProcA(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Passes on the message as it arrived, not the arguments the handler was given, so changing
  // those in a handler has no effect on the default processing. Only meaningful while a message is
  // being handled.
  const MSG& m = State().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

namespace {

// The common header of every WM_NOTIFY: the sender, its id, the code.
struct NotifyHeader {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// The control a message to a parent is about, for reflection; NULL when the
// message is no control notification.
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // lParam is the control's handle. It is NULL for menu commands and for a window's own scroll
      // bars, so nothing is reflected for those.
      return (HWND)lParam;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
      // wParam is the control's id (0 for menus).
      return wParam ? GetDlgItem(parent, (int)wParam) : NULL;
    case WM_NOTIFY: {
      return lParam ? reinterpret_cast<const NotifyHeader*>(lParam)->hwndFrom : NULL;
    }
    default:
      return NULL;
  }
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The control gets the first chance at its own notification; only if it declines does the
  // message go on to this window's handlers.
  if (HWND child = NotifyingChild(m_hWnd, message, wParam, lParam)) {
    CWnd* control = FromHandlePermanent(child);
    // A command the control handles itself answers 1, as one its parent handles.
    LRESULT r = message == WM_COMMAND ? 1 : 0;
    // For some messages the handle can be this very window, as with WM_CTLCOLORDLG, where a dialog
    // is told about itself. The comparison with this keeps that from being taken for a child's
    // notification.
    if (control && control != this && control->OnChildNotify(message, wParam, lParam, &r)) {
      *pResult = r;
      return TRUE;
    }
  }
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    // OnNotify gets a local result, so *pResult stays untouched when nobody handles the
    // notification.
    if (!OnNotify(wParam, lParam, &r)) return FALSE;
    *pResult = r;
    return TRUE;
  }
  // Commands and notifications returned above, so what remains is matched by message number alone.
  // The cracker unpacks wParam and lParam for the handler.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  *pResult = e->pfnSig(this, e->pfn, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  // Menus (0) and accelerators (1) both arrive as commands.
  if (nCode == 1) nCode = CN_COMMAND;
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  const NotifyHeader* h = reinterpret_cast<const NotifyHeader*>(lParam);
  if (!h) return FALSE;
  // Bundles the result pointer with the header, so the single pExtra argument of OnCmdMsg carries
  // both to the handler. It lives on the stack and is valid only during the call.
  AFX_NOTIFY notify{pResult, (void*)lParam};
  // Only the low 16 bits of the code fit: -2 (0xFFFFFFFE) becomes 0xFFFE beside WM_NOTIFY in the
  // high word. OnCmdMsg splits the two again, so map entries must hold the 16-bit form.
  return OnCmdMsg((UINT)h->idFrom, (int)MAKELONG(h->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // WM_REFLECT_BASE moves the message into a separate number range, so a control's entries for
    // its own notifications can't be confused with entries for those of its children. The ID is 0,
    // as the control is the target itself.
    return OnCmdMsg(0, (int)MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr);
  }
  if (message == WM_NOTIFY) {
    const NotifyHeader* h = reinterpret_cast<const NotifyHeader*>(lParam);
    AFX_NOTIFY notify{pResult, (void*)lParam};
    return OnCmdMsg(0, (int)MAKELONG(h->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
  }
  // The other reflected messages carry no code to match, so the entry is called directly with the
  // original wParam and lParam, and its result is handed back.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + message, 0, 0);
  if (!e) return FALSE;
  LRESULT r = e->pfnSig(this, e->pfn, wParam, lParam);
  if (pResult) *pResult = r;
  return TRUE;
}

// Default handlers.
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// These handlers ignore their parameters because Default() takes the message from the thread's
// state. An override that calls its base version therefore runs the default processing with the
// original values.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnTimer(UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return (BOOL)Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

// Thin wrappers over the window system.
DWORD CWnd::GetStyle() const { return (DWORD)GetWindowLongA(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)GetWindowLongA(m_hWnd, GWL_EXSTYLE); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = GetStyle();
  // Bits are removed before others are added, so a bit named in both ends up set: style 0x6 with
  // remove 0x3 and add 0x1 gives 0x5.
  DWORD changed = (style & ~dwRemove) | dwAdd;
  if (changed == style) return FALSE;
  SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)changed);
  // Called without moving, sizing or reordering the window; it only applies the extra flags, such
  // as SWP_FRAMECHANGED, which makes a changed border take effect.
  if (nFlags) ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// A RECT has the layout of two POINTs, top left and bottom right, hence the cast and the count of
// 2. NULL stands for the screen.
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, NULL, (LPPOINT)lpRect, 2); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(NULL, m_hWnd, (LPPOINT)lpRect, 2); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // The pseudo windows HWND_TOP, HWND_BOTTOM ... are passed as CWnd pointers
  // holding the handle value, as the framework always allowed.
  HWND after = (HWND)pWndInsertAfter;
  // Values 0 to 2, -1 and -2 are passed on as handles and must not be dereferenced; anything else
  // is taken as a real object whose handle is read.
  if ((UINT_PTR)pWndInsertAfter > 2 && (INT_PTR)pWndInsertAfter != -1 && (INT_PTR)pWndInsertAfter != -2)
    after = pWndInsertAfter->m_hWnd;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
void CWnd::SetWindowText(LPCSTR s) { ::SetWindowTextA(m_hWnd, s); }
int CWnd::GetWindowText(LPSTR buf, int n) const { return ::GetWindowTextA(m_hWnd, buf, n); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

void CWnd::GetWindowText(CString& rString) const {
  int n = GetWindowTextLength();
  ::GetWindowTextA(m_hWnd, rString.GetBuffer(n), n + 1);
  // Cuts the string at the terminator the system wrote, since the text can be shorter than the
  // length reported beforehand.
  rString.ReleaseBuffer();
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle((HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
}

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, NULL, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
// Pairs with GetDC: each DC obtained there has to be released through the same window.
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  // Without a caption the application's name is shown.
  return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

// ---- CRect ----------------------------------------------------------------------

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }

// Swaps edges that are the wrong way round, as when a rectangle is dragged up and to the left:
// left 50 and right 20 become 20 and 50. Width and height are then never negative.
void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}
