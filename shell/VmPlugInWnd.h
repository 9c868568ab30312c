// VmPlugInWnd: the plug-in's hold on the window the browser gives an
// instance. It subclasses that window, creates the 3D view as a child
// filling it and, on a full page, the control panel along its bottom, keeps
// them laid out, shows the right-button popup menu and carries out every
// menu and panel command, writing a changed setting at once. It also routes
// each delivered file by its request's kind: world, texture or inline world.
#pragma once

#include <afxwin.h>

class CMenu;
class VmControlPanel;
class VmPlugInInstance;
class VmPlugInMazeWnd;
class VmUrlRequest;

class VmPlugInWnd : public CWnd {
 public:
  VmPlugInWnd();
  ~VmPlugInWnd() override;

  WNDPROC* GetSuperWndProcAddr() override { return &m_pfnSaved; }

  // Once the browser's window is subclassed: the view and, on a full page,
  // the panel.
  void Attach(VmPlugInInstance* instance);
  void DestroyChildren(VmPlugInInstance* instance);
  // One delivered file; the requester (or NULL for a world nobody asked
  // for) is deleted here in every case.
  void OnStreamFile(LPCSTR fileName, LPCSTR url, LPCSTR mimeType, VmUrlRequest* requester);
  void SetBusy(int on);
  void RefreshPanel();
  BOOL IsBusy() const;
  // The view was given a world and shows none (VmMazeWnd::IsWorldMissing).
  BOOL IsWorldMissing() const;

  VmPlugInMazeWnd* GetView() const { return m_pView; }
  VmControlPanel* GetPanel() const { return m_pPanel; }
  int GetPanelHeight() const { return m_nPanelHeight; }

  // The menu commands.
  afx_msg void OnWalk();
  afx_msg void OnFly();
  afx_msg void OnExamine();
  afx_msg void OnRefresh();
  afx_msg void OnResetCamera();
  afx_msg void OnHeadlight();
  afx_msg void OnBrighter();
  afx_msg void OnDimmer();
  afx_msg void OnPreferences();
  afx_msg void OnHelpIndex();
  afx_msg void OnAbout();
  afx_msg void OnMakersPage();

  WNDPROC m_pfnSaved = nullptr;  // the browser window's own procedure
  VmPlugInMazeWnd* m_pView = nullptr;  // owned
  VmPlugInInstance* m_pInstance = nullptr;
  CMenu* m_pPopupMenu = nullptr;  // owned; loaded at the first right-button press
  VmControlPanel* m_pPanel = nullptr;  // owned; full page only
  int m_nPanelHeight = 0;
  CString m_helpDirectory;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* focusWnd);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  // The delivery itself: the world loaded, the texture or inline world
  // handed to its request. OnStreamFile deletes the request.
  void DispatchFile(LPCSTR fileName, LPCSTR url, LPCSTR mimeType, VmUrlRequest* requester);
  DECLARE_MESSAGE_MAP()

  void SetViewerMode(int mode);
  void SetBrightness(float brightness);
};
