/*
 * Connects the 3D view to the browser plug-in around it. LoadWorldFile takes a delivered world,
 * unpacks it if needed and hands it to LoadScene; the build then reports through OnProgress,
 * OnWorldLimit and OnSceneSet, which become status line texts and panel updates. m_limitNote
 * carries a problem met on the way to the end of the build, where it takes the place of the
 * completion text. The plug-in window is looked up from the window parent at each use and may be
 * absent.
 */
#include "shell/VmPlugInMazeWnd.h"

#include "shell/VmBrowserLoader.h"
#include "shell/VmCommands.h"
#include "shell/VmPlugIn.h"
#include "shell/VmPlugInInstance.h"
#include "shell/VmPlugInWnd.h"
#include "shell/VmUnpack.h"

namespace {

// Tooltip delays, in milliseconds.
constexpr int kTipAutoPop = 5000;
constexpr int kTipInitial = 10;
constexpr int kTipReshow = 10;

}  // namespace

BEGIN_MESSAGE_MAP(VmPlugInMazeWnd, VmMazeWnd)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

VmPlugInMazeWnd::VmPlugInMazeWnd(VmBrowserLoader* loader) {
  m_settings.Load(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection);
  // SetHost gets the address of the member record, not of a copy, so it is loaded first and the
  // menu commands later change the same object.
  SetHost(loader, &m_settings);
}

VmPlugInMazeWnd::~VmPlugInMazeWnd() { delete m_pToolTip; }

BOOL VmPlugInMazeWnd::Create(const RECT& rect, CWnd* parent, DWORD style, UINT) {
  if (!VmMazeWnd::Create(rect, parent, style, 0)) return FALSE;
  m_pToolTip = new CToolTipCtrl;
  if (!m_pToolTip->Create(this, TTS_ALWAYSTIP)) {
    // The view works without tips.
    delete m_pToolTip;
    m_pToolTip = nullptr;
    return TRUE;
  }
  RECT client;
  GetClientRect(&client);
  // Tool 1 covers the client area with a blank text for now; ShowStatusText replaces the text
  // under the same id and switches the tip on.
  m_pToolTip->AddTool(this, " ", &client, 1);
  m_pToolTip->Activate(FALSE);
  m_pToolTip->SetDelayTime(TTDT_AUTOPOP, kTipAutoPop);
  m_pToolTip->SetDelayTime(TTDT_INITIAL, kTipInitial);
  m_pToolTip->SetDelayTime(TTDT_RESHOW, kTipReshow);
  return TRUE;
}

VmPlugInWnd* VmPlugInMazeWnd::GetPlugInWnd() const {
  // FromHandlePermanent finds only CWnd objects already attached to the handle and makes no
  // temporary one; the cast then gives null for a parent of another class.
  CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
  return dynamic_cast<VmPlugInWnd*>(parent);
}

NPP VmPlugInMazeWnd::GetBrowserInstance() const {
  VmPlugInWnd* wnd = GetPlugInWnd();
  return wnd && wnd->m_pInstance ? wnd->m_pInstance->m_pInstance : nullptr;
}

void VmPlugInMazeWnd::ShowStatusText(int, const CString& text) {
  // A repeated text ends here, before it can touch the tooltip or the browser again.
  if (text == m_lastStatus) return;
  m_lastStatus = text;
  if (m_pToolTip && m_pToolTip->m_hWnd) {
    m_pToolTip->Activate(!text.IsEmpty());
    m_pToolTip->UpdateTipText(text, this, 1);
  }
  // The world's text is handed over as a plain string.
  NPN_Status(GetBrowserInstance(), text);
}

// Divides n by a doubling p until the quotient is at most p, so the dots grow, fall back and grow
// again. For n = 19, 19/2 = 9 is above 2 but 19/4 = 4 is not above 4, giving 4 dots; n = 20 gives
// 5 at p = 4 and so moves on to 20/8 = 2.
int VmPlugInMazeWnd::ProgressDots(int n) {
  if (n <= 2) return 0;
  for (int p = 2;; p *= 2) {
    if (n / p <= p) return n / p;
  }
}

// The world's hints are in effect from now on (its movement mode, and the
// headlight a world without lights switches on): the panel shows them.
// Nothing else recomposes it once the world is built, unless the busy
// meter happened to run.
int VmPlugInMazeWnd::OnSceneSet() {
  if (VmPlugInWnd* wnd = GetPlugInWnd()) wnd->RefreshPanel();
  return 1;
}

void VmPlugInMazeWnd::OnProgress(int kind) {
  CString text;
  VmPlugInWnd* wnd = GetPlugInWnd();
  if (kind == kVmProgressComputing) {
    text = kVmTextComputing;
    text += CString('.', ProgressDots(m_renderContext.m_progressCount.load()));
    if (wnd) wnd->SetBusy(1);
  } else if (kind == kVmProgressComplete) {
    text = m_limitNote.IsEmpty() ? CString(kVmTextComplete) : m_limitNote;
    if (wnd) wnd->SetBusy(0);
  }
  // For a kind other than these two the text is still empty, which blanks the status line.
  NPN_Status(GetBrowserInstance(), text);
}

int VmPlugInMazeWnd::LoadWorldFile(LPCSTR fileName, LPCSTR url) {
  CString world = fileName, why;
  const VmUnpackResult unpack = VmUnpackWorld(fileName, world, VmWorldBudget::kMaxUnpackedBytes, NULL, &why);
  if (unpack == kVmUnpackFailed || unpack == kVmUnpackTooLarge) {
    const CString text =
        unpack == kVmUnpackTooLarge ? CString(kVmTextUnpackedTooLarge) : CString(kVmTextCannotUnpack) + why + ".";
    AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
    // The 0 makes VmPlugInWnd::DispatchFile note the world as missing.
    return 0;
  }
  // Unpacked whole but not as its trailer says: shown, and the status line
  // keeps saying what was wrong.
  const CString note = why.IsEmpty() ? CString() : CString(kVmTextUnpackedDamaged) + why;
  // An unpacked world is the load's own: it goes once it has been read.
  return LoadScene(url, world, unpack == kVmUnpacked, note);
}

void VmPlugInMazeWnd::NoteInlineUnpack(LPCSTR url, bool shown, const CString& why) {
  // The inline's file name is enough to tell which; the URL is the
  // browser's text, shown as it is.
  CString name = url ? url : "";
  const int slash = name.ReverseFind('/');
  if (slash >= 0) name = name.Mid(slash + 1);
  m_limitNote = CString(kVmTextInline) + name + (shown ? kVmTextInlineDamaged : kVmTextInlineCannotUnpack) + why;
  NPN_Status(GetBrowserInstance(), m_limitNote);
}

void VmPlugInMazeWnd::OnWorldLimit(int limit) {
  // Also the text for a value without a case of its own below.
  const char* text = kVmTextLimitInstances;
  switch (limit) {
    case VmWorldBudget::LIMIT_INLINES: text = kVmTextLimitInlines; break;
    case VmWorldBudget::LIMIT_UNPACKED: text = kVmTextLimitUnpacked; break;
    case VmWorldBudget::LIMIT_MEMORY: text = kVmTextLimitMemory; break;
    case VmWorldBudget::LIMIT_FRAMES: text = kVmTextLimitFrames; break;
    case VmWorldBudget::LIMIT_GEOMETRY: text = kVmTextLimitGeometry; break;
    case VmWorldBudget::LIMIT_TEXELS: text = kVmTextLimitTexels; break;
    case VmWorldBudget::LIMIT_NODES: text = kVmTextLimitNodes; break;
    case VmWorldBudget::LIMIT_VALUES: text = kVmTextLimitValues; break;
    case VmWorldBudget::LIMIT_DEPTH: text = kVmTextLimitDepth; break;
    default: break;
  }
  // Said once per bound and world; the status line keeps it when the
  // geometry is complete.
  m_limitNote = text;
  NPN_Status(GetBrowserInstance(), m_limitNote);
}

// ---- Messages --------------------------------------------------------------

void VmPlugInMazeWnd::Relay(UINT message, UINT flags, CPoint point) {
  // The tooltip does not subclass the view, so it learns of the mouse only through the messages
  // relayed here, rebuilt as the MSG that RelayEvent takes.
  if (!m_pToolTip || !m_pToolTip->m_hWnd) return;
  MSG msg{};
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.wParam = flags;
  msg.lParam = MAKELPARAM(point.x, point.y);
  m_pToolTip->RelayEvent(&msg);
}

void VmPlugInMazeWnd::OnSetFocus(CWnd* oldWnd) {
  CWnd::OnSetFocus(oldWnd);
  // A child window gets no WM_ACTIVATE, so focus changes drive ActivateDevice: a gain passes 2, a
  // loss 0.
  ActivateDevice(2, oldWnd, IsIconic());
}

void VmPlugInMazeWnd::OnKillFocus(CWnd* newWnd) {
  CWnd::OnKillFocus(newWnd);
  ActivateDevice(0, newWnd, IsIconic());
}

void VmPlugInMazeWnd::OnDestroy() {
  VmMazeWnd::OnDestroy();
  if (m_pToolTip) {
    if (m_pToolTip->m_hWnd) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
    m_pToolTip = nullptr;
  }
}

void VmPlugInMazeWnd::OnLButtonDown(UINT flags, CPoint point) {
  // A click does not by itself give a child window the focus, and without it the keys would not
  // reach OnKeyDown.
  if (::GetFocus() != m_hWnd) SetFocus();
  Relay(WM_LBUTTONDOWN, flags, point);
  VmMazeWnd::OnLButtonDown(flags, point);
}

void VmPlugInMazeWnd::OnLButtonUp(UINT flags, CPoint point) {
  Relay(WM_LBUTTONUP, flags, point);
  VmMazeWnd::OnLButtonUp(flags, point);
}

void VmPlugInMazeWnd::OnMouseMove(UINT flags, CPoint point) {
  Relay(WM_MOUSEMOVE, flags, point);
  VmMazeWnd::OnMouseMove(flags, point);
}

void VmPlugInMazeWnd::OnRButtonDown(UINT flags, CPoint point) {
  Relay(WM_RBUTTONDOWN, flags, point);
  // The plug-in window shows its menu inside this call, which returns once the menu is closed. It
  // places the menu by the cursor, so the point may stay in view coordinates.
  if (VmPlugInWnd* wnd = GetPlugInWnd()) wnd->SendMessage(WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void VmPlugInMazeWnd::OnRButtonUp(UINT flags, CPoint point) {
  Relay(WM_RBUTTONUP, flags, point);
  CWnd::OnRButtonUp(flags, point);
}

UINT VmPlugInMazeWnd::AcceleratorCommand(UINT key) {
  switch (key) {
    case 'B': case 0x62: return kVmMenuBrighter;
    case 'D': case 0x64: return kVmMenuDimmer;
    case 'E': case 0x65: return kVmMenuExamine;
    case 'F': case 0x66: return kVmMenuFly;
    case 'W': case 0x77: return kVmMenuWalk;
    default: return 0;
  }
}

void VmPlugInMazeWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if ((::GetKeyState(VK_CONTROL) & 0x8000) && (::GetKeyState(VK_SHIFT) & 0x8000)) {
    UINT command = AcceleratorCommand(key);
    VmPlugInWnd* wnd = GetPlugInWnd();
    if (command && wnd) {
      // Sent as the same WM_COMMAND a menu choice makes, so both run one handler. The key then
      // does not go on to the view.
      wnd->SendMessage(WM_COMMAND, command, 0);
      return;
    }
  }
  VmMazeWnd::OnKeyDown(key, repeat, flags);
}

BOOL VmPlugInMazeWnd::OnEraseBkgnd(CDC* dc) {
  if (GetWorldURL().IsEmpty()) return CWnd::OnEraseBkgnd(dc);
  // With a world the view is marked for redrawing and the background left alone, which avoids a
  // flash.
  m_renderContext.InvalidateViewport();
  return TRUE;
}
