// VmPlugInInstance: one embedded or full-page world, kept in the browser's
// per-instance pointer. It owns the plug-in window (from the first
// set-window with a window until teardown) and the browser loader, and
// passes the streams the browser delivers on to them.
#pragma once

#include <afx.h>
#include <npapi.h>

class VmBrowserLoader;
class VmPlugInWnd;

class VmPlugInInstance {
 public:
  VmPlugInInstance(NPP instance, short mode);
  ~VmPlugInInstance();
  VmPlugInInstance(const VmPlugInInstance&) = delete;
  VmPlugInInstance& operator=(const VmPlugInInstance&) = delete;

  // The first set-window with a window: the parent gets the clip-children
  // style, the browser's window is subclassed and the children are made.
  // NPERR_GENERIC_ERROR when the window cannot be subclassed; then nothing
  // of the plug-in is left on the window or its parent.
  NPError AttachWindow(HWND browserWindow);
  // Set-window without a window, and destroy: everything of the window goes.
  void DestroyPlugInWnd();
  // Gives the parent of the browser's window its old style and the
  // browser's window its window procedure back.
  void RestoreParent();

  void OnNewStream(LPCSTR mimeType, LPCSTR url);
  void OnStreamAsFile(LPCSTR fileName, LPCSTR url);
  void OnDestroyStream(LPCSTR url, NPReason reason);

  // Whether the instance is still at work for what it was given: a world
  // being read or built, a frame not yet drawn. The browser stand-in asks
  // before it takes a snapshot.
  BOOL IsBusy() const;
  // The world given could not be shown.
  BOOL IsWorldMissing() const;

  VmPlugInWnd* m_pWnd = nullptr;   // owned
  int m_nEmbedWidth = 0;           // EMBED "width", recorded only
  int m_nEmbedHeight = 0;          // EMBED "height", recorded only
  short m_nMode;                   // NP_EMBED or NP_FULL
  NPP m_pInstance;                 // the browser's handle of this record
  DWORD m_dwSavedParentStyle = 0;  // the parent's style before WS_CLIPCHILDREN, 0 when unchanged
  VmBrowserLoader* m_pLoader;      // owned

 private:
  HWND m_hSavedParent = NULL;  // the parent whose style was changed
};
