/*
 * Runs the plug-in window of one instance: builds the view and, on a full page, the panel, and
 * carries out their commands. The view exists from Attach to DestroyChildren; outside that span
 * the handlers find a null m_pView and do without it. The settings live in the view's record, so a
 * settings command changes that record first and refreshes the panel last. Delivered files enter
 * through OnStreamFile, which owns the request, and DispatchFile sorts them by kind and scene
 * generation.
 */
#include "shell/VmPlugInWnd.h"

#include <afxctrls.h>

#include <new>

#include "foundation/VmPlatform.h"
#include "foundation/VmRegistry.h"
#include "foundation/VmTempFile.h"
#include "scene/VmInlineRequest.h"
#include "scene/VmUrlRequest.h"
#include "shell/VmAbout.h"
#include "shell/VmBrowserLoader.h"
#include "shell/VmCommands.h"
#include "shell/VmControlPanel.h"
#include "scene/VmMazeSettings.h"
#include "shell/VmMimeTypes.h"
#include "shell/VmPlugIn.h"
#include "shell/VmPlugInInstance.h"
#include "shell/VmPlugInMazeWnd.h"
#include "shell/VmPrefs.h"
#include "shell/VmUnpack.h"

namespace {

constexpr UINT kPanelId = 100;
constexpr float kBrightnessStep = 0.05f;

}  // namespace

BEGIN_MESSAGE_MAP(VmPlugInWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
  ON_WM_RBUTTONDOWN()
  ON_WM_INITMENUPOPUP()
  ON_WM_ERASEBKGND()
  ON_COMMAND(kVmMenuWalk, OnWalk)
  ON_COMMAND(kVmMenuFly, OnFly)
  ON_COMMAND(kVmMenuExamine, OnExamine)
  ON_COMMAND(kVmMenuRefresh, OnRefresh)
  ON_COMMAND(kVmMenuResetCamera, OnResetCamera)
  ON_COMMAND(kVmMenuHeadlight, OnHeadlight)
  ON_COMMAND(kVmMenuBrighter, OnBrighter)
  ON_COMMAND(kVmMenuDimmer, OnDimmer)
  ON_COMMAND(kVmMenuPreferences, OnPreferences)
  ON_COMMAND(kVmMenuHelpIndex, OnHelpIndex)
  ON_COMMAND(kVmMenuAbout, OnAbout)
  ON_COMMAND(kVmMenuMakersPage, OnMakersPage)
END_MESSAGE_MAP()

VmPlugInWnd::VmPlugInWnd() {
  VmRegistry store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, "1.2");
  // Left empty when no path is found, which makes OnHelpIndex do nothing.
  if (!store.GetHelpFilesPath(m_helpDirectory)) m_helpDirectory.Empty();
}

VmPlugInWnd::~VmPlugInWnd() {
  delete m_pPopupMenu;
  delete m_pPanel;
  delete m_pView;
}

void VmPlugInWnd::Attach(VmPlugInInstance* instance) {
  m_pInstance = instance;
  m_pView = new VmPlugInMazeWnd(instance->m_pLoader);
  CRect rect;
  GetClientRect(&rect);
  if (instance->m_nMode == NP_FULL) {
    VmPlugInMazeWnd* view = m_pView;
    // The panel gets a pointer to the headlight switch and a function for the mode instead of
    // copies, so a refresh shows the values the view holds at that moment.
    VmPanelSettings shown{nullptr, &view->m_settings.m_headlightOn, [view] { return view->GetMovementMode(); }};
    m_pPanel = new VmControlPanel(this, shown);
    m_nPanelHeight = m_pPanel->GetSize().cy;
    // The panel's height is taken off before the view is created. With a client area 400 high and
    // a panel of 60, the view gets 0 to 340 and the strip below runs from 340 to 400. An embedded
    // world leaves m_nPanelHeight at 0, so OnSize works for both.
    rect.bottom -= m_nPanelHeight;
  }
  m_pView->Create(rect, this, WS_CHILD | WS_VISIBLE, 0);
  if (m_pPanel) {
    CRect client;
    GetClientRect(&client);
    CRect strip(0, rect.bottom, client.right, rect.bottom + m_nPanelHeight);
    m_pPanel->Create(NULL, "", WS_CHILD | WS_VISIBLE, strip, this, kPanelId);
    m_pView->SetFocus();
  }
}

void VmPlugInWnd::DestroyChildren(VmPlugInInstance*) {
  if (m_pView) {
    // The window goes before the object: WM_DESTROY then still reaches VmPlugInMazeWnd::OnDestroy,
    // which could not run once the derived part is destructed. The pointers are cleared because
    // messages can still arrive here afterwards.
    if (m_pView->m_hWnd) m_pView->DestroyWindow();
    delete m_pView;
    m_pView = nullptr;
  }
  if (m_pPanel) {
    if (m_pPanel->m_hWnd) m_pPanel->DestroyWindow();
    delete m_pPanel;
    m_pPanel = nullptr;
  }
  delete m_pPopupMenu;
  m_pPopupMenu = nullptr;
}

void VmPlugInWnd::SetBusy(int on) {
  if (m_pPanel) m_pPanel->SetBusy(on);
}

void VmPlugInWnd::RefreshPanel() {
  if (m_pPanel) m_pPanel->Refresh();
}

BOOL VmPlugInWnd::IsBusy() const { return m_pView && m_pView->IsBusy(); }

BOOL VmPlugInWnd::IsWorldMissing() const { return m_pView && m_pView->IsWorldMissing(); }

// ---- Delivered files -------------------------------------------------------

void VmPlugInWnd::OnStreamFile(LPCSTR fileName, LPCSTR url, LPCSTR mimeType, VmUrlRequest* requester) {
  if (!m_pView) {
    delete requester;
    return;
  }
  try {
    DispatchFile(fileName, url, mimeType, requester);
  } catch (const std::bad_alloc&) {
    // A file too large for memory: a world is refused with a box, a texture
    // or an inline world is left out, and the status line says so.
    const int kind = requester ? requester->m_kind : kVmKindWorld;
    if (kind == kVmKindWorld) {
      m_pView->NoteWorldMissing();
      AfxMessageBox(kVmTextOutOfMemory, MB_ICONEXCLAMATION | MB_OK);
    } else {
      m_pView->m_worldBudget.Reached(m_pView, VmWorldBudget::LIMIT_MEMORY);
    }
  }
  delete requester;
}

void VmPlugInWnd::DispatchFile(LPCSTR fileName, LPCSTR url, LPCSTR mimeType, VmUrlRequest* requester) {
  // A window about to close reads no more files: the close is answered
  // first, however many files are still queued.
  if (m_pView->m_renderContext.CloseRequestedNow()) return;
  const int kind = requester ? requester->m_kind : kVmKindWorld;
  // A texture or inline world counts only for the scene that asked for it: a request with another
  // generation is dropped below without a call to OnFile. A delivered world is not checked against
  // it.
  const int current = m_pView->m_sceneGeneration;
  if (kind == kVmKindWorld) {
    // A world of another MIME type is passed over without being noted as missing.
    if (VmGetMimeTypeCode(mimeType) == kVmMimeVrml && !m_pView->LoadWorldFile(fileName, url))
      m_pView->NoteWorldMissing();
  } else if (kind == kVmKindTexture) {
    int code = VmGetMimeTypeCode(mimeType);
    if (code == kVmMimeVrml) {
      // The browser labelled the texture with the world's type: the
      // delivered file's extension decides.
      CString byExtension;
      VmGetMimeTypeForFile(fileName, byExtension);
      code = VmGetMimeTypeCode(byExtension);
    }
    if (requester->m_sceneGeneration == current) {
      requester->m_mimeType = code;
      requester->OnFile(fileName, url);
    }
  } else if (kind == kVmKindInline && requester->m_sceneGeneration == current) {
    requester->m_mimeType = VmGetMimeTypeCode(mimeType);
    VmInlineRequest* inlineRequest = dynamic_cast<VmInlineRequest*>(requester);
    // A file read already at this depth, under another name, is not read
    // (nor unpacked) again.
    if (inlineRequest && inlineRequest->ShowReadFile(fileName)) return;
    // What the world's inlines take, unpacked or read as they are, is
    // bounded all together, and each unpacked file goes as soon as it has
    // been read.
    VmWorldBudget& budget = m_pView->m_worldBudget;
    CString world = fileName, why;
    uint64_t unpacked = 0;
    VmUnpackResult unpack = VmUnpackWorld(fileName, world, budget.UnpackAllowance(), &unpacked, &why);
    // A reason on a failed file means it is not shown; a reason on an unpacked one means it is
    // shown though damaged, which the second argument tells.
    if ((unpack == kVmUnpackFailed || unpack == kVmUnpacked) && !why.IsEmpty())
      m_pView->NoteInlineUnpack(url, unpack == kVmUnpacked, why);
    // A plain VRML file costs its own size. With 10 MB left, one of 12 MB is refused as too large
    // and charged the 10 MB, while one of 4 MB is charged 4 MB and read.
    if (unpack == kVmPlainFile && requester->m_mimeType == kVmMimeVrml) {
      unpacked = VmFileBytes(fileName);
      if (unpacked > budget.UnpackAllowance()) unpack = kVmUnpackTooLarge;
    }
    // One that did not fit has used up what was left.
    budget.AddUnpacked(unpack == kVmUnpackTooLarge ? budget.UnpackAllowance() : unpacked);
    if (unpack == kVmPlainFile || unpack == kVmUnpacked) {
      requester->OnFile(world, url);
    } else {
      if (unpack == kVmUnpackTooLarge) budget.Reached(m_pView, VmWorldBudget::LIMIT_UNPACKED);
      // A refused file does not reach OnFile, so this call is how the request learns that nothing
      // will come.
      if (inlineRequest) inlineRequest->OnRefused();
    }
    // Only now, because OnFile above needs the copy. For a plain file nothing was unpacked, so
    // there is no copy to delete.
    if (unpack == kVmUnpacked) VmDeleteFileNow(world);
  }
}

// ---- Layout, palette, background -------------------------------------------

void VmPlugInWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // WM_SIZE can come before Attach or after the children are gone, hence the tests on object and
  // window.
  if (m_pView && m_pView->m_hWnd)
    m_pView->SetWindowPos(NULL, 0, 0, cx, cy - m_nPanelHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_pPanel && m_pPanel->m_hWnd) {
    CRect client;
    GetClientRect(&client);
    m_pPanel->SetWindowPos(NULL, 0, client.bottom - m_nPanelHeight, cx, m_nPanelHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL VmPlugInWnd::OnQueryNewPalette() {
  if (m_pView && m_pView->m_hWnd) return (BOOL)m_pView->SendMessage(WM_QUERYNEWPALETTE);
  return CWnd::OnQueryNewPalette();
}

void VmPlugInWnd::OnPaletteChanged(CWnd* focusWnd) {
  CWnd::OnPaletteChanged(focusWnd);
  if (!m_pView || m_pView->GetWorldURL().IsEmpty()) return;
  // When the view itself caused the change its colours are already in place, and a redraw could
  // set off another change. A null focusWnd counts as another window.
  if (!focusWnd || focusWnd->m_hWnd != m_pView->m_hWnd) m_pView->m_renderContext.InvalidateViewport();
  if (m_pPanel && m_pPanel->m_hWnd) m_pPanel->InvalidateRect(NULL, FALSE);
}

BOOL VmPlugInWnd::OnEraseBkgnd(CDC* dc) {
  // The view and the panel cover the window, so erasing beneath a shown world would only flicker.
  if (m_pView && !m_pView->GetWorldURL().IsEmpty()) return TRUE;
  return CWnd::OnEraseBkgnd(dc);
}

// ---- Popup menu ------------------------------------------------------------

void VmPlugInWnd::OnRButtonDown(UINT, CPoint) {
  if (!m_pPopupMenu) {
    m_pPopupMenu = new CMenu;
    if (!m_pPopupMenu->LoadMenu(kVmMenuResource)) {
      delete m_pPopupMenu;
      // Cleared so that the next press tries to load the menu again.
      m_pPopupMenu = nullptr;
      return;
    }
  }
  // A loaded menu is a bar, which cannot be tracked; its first popup can. The popup belongs to
  // m_pPopupMenu, and the choice comes back here as WM_COMMAND.
  CMenu* popup = m_pPopupMenu->GetSubMenu(0);
  if (!popup) return;
  POINT cursor;
  ::GetCursorPos(&cursor);
  popup->TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void VmPlugInWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CWnd::OnInitMenuPopup(popup, index, sysMenu);
  if (index != 0 || !popup || !m_pView) return;
  const VmMazeSettings& s = m_pView->m_settings;
  // The mode in effect carries the check mark, as the panel shows it.
  const int mode = m_pView->GetMovementMode();
  popup->CheckMenuItem(kVmMenuWalk, MF_BYCOMMAND | (mode == kVmMoveWalk ? MF_CHECKED : MF_UNCHECKED));
  popup->CheckMenuItem(kVmMenuFly, MF_BYCOMMAND | (mode == kVmMoveFly ? MF_CHECKED : MF_UNCHECKED));
  popup->CheckMenuItem(kVmMenuExamine, MF_BYCOMMAND | (mode == kVmMoveExamine ? MF_CHECKED : MF_UNCHECKED));
  popup->EnableMenuItem(kVmMenuBrighter, MF_BYCOMMAND | (s.m_headlightBrightness >= 1.0f ? MF_GRAYED : MF_ENABLED));
  popup->EnableMenuItem(kVmMenuDimmer, MF_BYCOMMAND | (s.m_headlightBrightness <= 0.0f ? MF_GRAYED : MF_ENABLED));
  CString text;
  if (s.m_headlightOn) {
    // The cast below cuts the fraction: a brightness of 0.729 shows as 72 percent.
    float percent = s.m_headlightBrightness * 100.0f;
    text.Format(kVmTextHeadlightPercent, (int)percent);
  } else if (!text.LoadString(kVmStrHeadlight)) {
    text = "Headlight";
  }
  popup->ModifyMenu(kVmMenuHeadlight, MF_BYCOMMAND | MF_STRING, kVmMenuHeadlight, text);
  // After ModifyMenu, since that replaces the item's flags and would wipe a check mark set
  // earlier.
  popup->CheckMenuItem(kVmMenuHeadlight, MF_BYCOMMAND | (s.m_headlightOn ? MF_CHECKED : MF_UNCHECKED));
  RefreshPanel();
}

// ---- Commands --------------------------------------------------------------

void VmPlugInWnd::SetViewerMode(int mode) {
  if (!m_pView) return;
  VmRegistry store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, NULL);
  // The record has to hold the new mode before the view is told to follow it, and the panel reads
  // the result last.
  m_pView->m_settings.SetViewerMode(store, mode);
  // A mode chosen by hand wins over the world's hint at once.
  m_pView->FollowChosenMovementMode();
  RefreshPanel();
}

void VmPlugInWnd::OnWalk() { SetViewerMode(kVmMoveWalk); }
void VmPlugInWnd::OnFly() { SetViewerMode(kVmMoveFly); }
void VmPlugInWnd::OnExamine() { SetViewerMode(kVmMoveExamine); }

void VmPlugInWnd::OnRefresh() {
  if (!m_pView) return;
  m_pView->InvalidateRect(NULL, FALSE);
  m_pView->UpdateWindow();
}

void VmPlugInWnd::OnResetCamera() {
  if (!m_pView) return;
  m_pView->ResetCamera();
  m_pView->InvalidateRect(NULL, FALSE);
}

void VmPlugInWnd::OnHeadlight() {
  if (!m_pView) return;
  // SetHeadlight writes "Headlight On" through the settings record.
  m_pView->SetHeadlight(!m_pView->m_settings.m_headlightOn);
  m_pView->InvalidateRect(NULL, FALSE);
  RefreshPanel();
}

void VmPlugInWnd::SetBrightness(float brightness) {
  if (!m_pView) return;
  VmRegistry store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, NULL);
  m_pView->m_settings.SetHeadlightBrightness(store, brightness);
  m_pView->InvalidateRect(NULL, FALSE);
  RefreshPanel();
}

void VmPlugInWnd::OnBrighter() {
  if (!m_pView) return;
  float b = m_pView->m_settings.m_headlightBrightness + kBrightnessStep;
  // 0.98 + 0.05 gives 1.03 and becomes 1.0, the value at which the menu item is grayed. The
  // Ctrl+Shift accelerators bypass the menu, so graying alone would not hold the range.
  SetBrightness(b > 1.0f ? 1.0f : b);
}

void VmPlugInWnd::OnDimmer() {
  if (!m_pView) return;
  float b = m_pView->m_settings.m_headlightBrightness - kBrightnessStep;
  SetBrightness(b < 0.0f ? 0.0f : b);
}

void VmPlugInWnd::OnPreferences() {
  if (!m_pView) return;
  CWnd* parent = CWnd::FromHandle(::GetParent(m_hWnd));
  // Taken before the sheet opens, because EditSettings writes into the same record.
  const int modeBefore = m_pView->m_settings.m_movementMode;
  if (VmPrefs::EditSettings(parent, m_pView->m_settings)) {
    // A movement mode changed on the page is chosen by hand, as from the
    // menu or the panel, and wins over the world's hint at once.
    if (m_pView->m_settings.m_movementMode != modeBefore) m_pView->FollowChosenMovementMode();
    m_pView->InvalidateRect(NULL, FALSE);
    RefreshPanel();
  }
}

void VmPlugInWnd::OnHelpIndex() {
  if (m_helpDirectory.IsEmpty()) return;
  ::WinHelpA(m_hWnd, VmFileInFolder(m_helpDirectory, kVmHelpFileName), HELP_FINDER, 0);
}

void VmPlugInWnd::OnAbout() {
  VmAbout about(kVmStrAbout, CWnd::FromHandle(::GetParent(m_hWnd)), 0);
  about.DoModal();
}

void VmPlugInWnd::OnMakersPage() {
  // Before Attach there is no instance, and so no loader to ask for the page.
  if (!m_pInstance) return;
  CString url;
  if (!url.LoadString(kVmStrMakersUrl)) return;
  m_pInstance->m_pLoader->RequestURL(url, nullptr, nullptr, 0);
}
