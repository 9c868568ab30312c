#include "shell/VmPlugInInstance.h"

#include <afxwin.h>

#include "shell/VmBrowserLoader.h"
#include "shell/VmPlugInMazeWnd.h"
#include "shell/VmPlugInWnd.h"
#include "shell/VmCommands.h"

VmPlugInInstance::VmPlugInInstance(NPP instance, short mode)
    : m_nMode(mode), m_pInstance(instance), m_pLoader(new VmBrowserLoader) {
  m_pLoader->SetInstance(instance);
}

VmPlugInInstance::~VmPlugInInstance() { delete m_pLoader; }

NPError VmPlugInInstance::AttachWindow(HWND browserWindow) {
  HWND parent = ::GetParent(browserWindow);
  DWORD style = parent ? (DWORD)::GetWindowLongA(parent, GWL_STYLE) : 0;
  if (parent && !(style & WS_CLIPCHILDREN)) {
    m_dwSavedParentStyle = style;
    m_hSavedParent = parent;
    ::SetWindowLongA(parent, GWL_STYLE, (LONG)(style | WS_CLIPCHILDREN));
  }
  m_pWnd = new VmPlugInWnd;
  if (!m_pWnd->SubclassWindow(browserWindow)) {
    // Nothing of the plug-in stays on a window it could not take over.
    delete m_pWnd;
    m_pWnd = nullptr;
    RestoreParent();
    return NPERR_GENERIC_ERROR;
  }
  m_pWnd->Attach(this);
  m_pWnd->InvalidateRect(NULL, TRUE);
  m_pWnd->UpdateWindow();
  return NPERR_NO_ERROR;
}

void VmPlugInInstance::DestroyPlugInWnd() {
  if (!m_pWnd) return;
  // Files still on their way for the view that is going are dropped with it.
  m_pLoader->DropRequests();
  m_pWnd->DestroyChildren(this);
  HWND parent = m_pWnd->m_hWnd ? ::GetParent(m_pWnd->m_hWnd) : NULL;
  RestoreParent();
  m_pWnd->Detach();
  delete m_pWnd;
  m_pWnd = nullptr;
  if (parent) ::SetFocus(parent);
}

void VmPlugInInstance::RestoreParent() {
  if (m_dwSavedParentStyle && m_hSavedParent && ::IsWindow(m_hSavedParent))
    ::SetWindowLongA(m_hSavedParent, GWL_STYLE, (LONG)m_dwSavedParentStyle);
  // Restored once: a later attach saves the style anew.
  m_dwSavedParentStyle = 0;
  m_hSavedParent = NULL;
  if (m_pWnd && m_pWnd->m_hWnd) {
    WNDPROC super = *m_pWnd->GetSuperWndProcAddr();
    if (super) ::SetWindowLongPtrA(m_pWnd->m_hWnd, GWLP_WNDPROC, (LONG_PTR)super);
    *m_pWnd->GetSuperWndProcAddr() = nullptr;
  }
}

void VmPlugInInstance::OnNewStream(LPCSTR mimeType, LPCSTR url) { m_pLoader->SetStreamMimeType(url, mimeType); }

void VmPlugInInstance::OnStreamAsFile(LPCSTR fileName, LPCSTR url) {
  // Before the first window the delivery is not processed; its entry stays.
  if (!m_pWnd) return;
  CString mimeType;
  VmUrlRequest* requester = nullptr;
  BOOL dropped = FALSE;
  m_pLoader->TakeStreamRequest(url, mimeType, requester, &dropped);
  if (dropped) return;
  m_pWnd->OnStreamFile(fileName ? fileName : "", url, mimeType, requester);
}

void VmPlugInInstance::OnDestroyStream(LPCSTR url, NPReason reason) {
  if (!m_pWnd) return;
  BOOL delivered = m_pLoader->RemoveURL(url);
  if (!delivered && reason == NPRES_DONE) {
    // The URL is the browser's text: it is shown, never used as a format.
    CString text = CString(kVmTextFailedToGetUrl) + (url ? url : "");
    AfxMessageBox(text, MB_ICONINFORMATION | MB_OK);
  }
}

BOOL VmPlugInInstance::IsBusy() const { return m_pWnd && m_pWnd->IsBusy(); }

BOOL VmPlugInInstance::IsWorldMissing() const { return m_pWnd && m_pWnd->IsWorldMissing(); }
