// VmPlugInMazeWnd: the 3D view as the plug-in uses it. It embeds the view
// settings record (loaded at construction), shows anchor texts in a tooltip
// and the browser's status line, turns build progress into status texts and
// the control panel's busy meter, passes the right button and the Ctrl+Shift
// accelerators to the plug-in window, and loads delivered world files,
// unpacking gzip and zip worlds into temporary ".wrl" files first.
#pragma once

#include <afxcmn.h>
#include <npapi.h>

#include "scene/VmMazeSettings.h"
#include "shell/VmMazeWnd.h"

class VmBrowserLoader;
class VmPlugInWnd;

class VmPlugInMazeWnd : public VmMazeWnd {
 public:
  explicit VmPlugInMazeWnd(VmBrowserLoader* loader);
  ~VmPlugInMazeWnd() override;

  BOOL Create(const RECT& rect, CWnd* parent, DWORD style, UINT id) override;
  void ShowStatusText(int, const CString& text) override;
  void OnProgress(int kind) override;
  int OnSceneSet() override;
  // The world's URL (the browser's) is the base of every reference in it,
  // also when the file read is an unpacked temporary copy.
  // A compressed world that cannot be unpacked whole is refused with a box
  // that says why, and the page stays without a world, as after a read
  // error.
  int LoadWorldFile(LPCSTR fileName, LPCSTR url);
  // An inline world that could not be unpacked whole (or that unpacked
  // whole though its check did not match): the status line says so.
  void NoteInlineUnpack(LPCSTR url, bool shown, const CString& why);
  // A bound of the world's budget stopped some of its work: the status line
  // says which.
  void OnWorldLimit(int limit) override;

  // The number of dots after "Computing scene geometry " for a progress
  // count of n.
  static int ProgressDots(int n);
  // The Ctrl+Shift accelerator of a virtual key: its menu command, or 0.
  static UINT AcceleratorCommand(UINT key);

  VmMazeSettings m_settings;
  CToolTipCtrl* m_pToolTip = nullptr;  // owned
  CString m_lastStatus;

 protected:
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnDestroy();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

  VmPlugInWnd* GetPlugInWnd() const;
  void Relay(UINT message, UINT flags, CPoint point);
  NPP GetBrowserInstance() const;
};
