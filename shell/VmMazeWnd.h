// VmMazeWnd: the child window in which a world is shown. It hosts the scene
// renderer (VmRenderHost: the embedded render context and the fields the
// renderer reads), owns the root of the parsed world, starts world loads and
// receives their results, attaches a parsed world as the scene, drives the
// 33 ms render tick and drag step, and turns mouse and keys into camera
// moves through its navigator (VmNavigatorHost). The plug-in's own view
// (VmPlugInMazeWnd) supplies the settings record and the URL loader and
// shows status texts.
//
// Everything here runs on the browser's user-interface thread; load threads
// and build threads reach the view only through posted messages and the
// load-done event.
#pragma once

#include <atomic>

#include <afxwin.h>

#include "foundation/VmPtrList.h"
#include "scene/VmRenderHost.h"
#include "shell/VmCameraNavigator.h"
#include "shell/VmKeyMap.h"

class QvNode;
class VmAnchor;
class VmLoadRequest;
class VmMazeSettings;
class VmURLLoader;

// The palette-aware window base. Its palette is never set in this program.
class VmPaletteWnd : public CWnd {
 public:
  VmPaletteWnd() = default;
  ~VmPaletteWnd() override;
  virtual BOOL Create(const RECT& rect, CWnd* parent, DWORD style, UINT id);
  virtual void DrawOverlay(CDC*, int) {}
  virtual BOOL IsPaletteEnabled() { return TRUE; }

 protected:
  CPalette* m_pPalette = nullptr;  // owned
};

class VmMazeWnd : public VmPaletteWnd, public VmRenderHost, public VmNavigatorHost {
 public:
  VmMazeWnd();
  ~VmMazeWnd() override;

  // Host links, set by the derived view before the window exists.
  virtual void SetHost(VmURLLoader* loader, VmMazeSettings* settings);
  // The int is not used.
  virtual void ShowStatusText(int, const CString&) {}
  virtual void OnProgress(int) {}
  virtual int OnSceneSet() { return 1; }

  BOOL Create(const RECT& rect, CWnd* parent, DWORD style, UINT id) override;
  void ActivateDevice(int state, CWnd* other, BOOL minimized);
  static void ModuleCleanup();

  // World and scene.
  // `temporary`: the file is the load's own (unpacked), deleted once read.
  // `note`: what the status line says about the world once it is shown
  // (empty for nothing).
  int LoadScene(const CString& url, const char* file, bool temporary = false, const CString& note = CString());
  VmMazeWnd* SetScene(QvNode* root);
  void ScanScene();
  void StartFetches(const CString& baseURL);
  VmMazeWnd* ResetCamera();
  VmMazeWnd* SetHeadlight(int on);
  // The user chose a movement mode by hand (menu, keys or panel): from now
  // on the settings' mode is the one in effect for this world, whatever its
  // "Viewer" hint said. The next world's hint applies again.
  void FollowChosenMovementMode();

  // The renderer's host operations.
  HWND GetHostWindow() const override { return m_hWnd; }
  void PostProgress(int code) override;
  int OpenURL(const CString& url, VmUrlRequest* request, const char* baseUrl) override;
  void InitDevice() override;
  bool IsCloseRequested() override;
  // Does again what a close that was then refused stopped (render ticks).
  void ResumeAfterRefusedClose();

  // Navigation (the navigator's host).
  bool GetCameraPose(VmCameraPose& pose) override;
  void SetCameraPose(const VmCameraPose& pose, int apply) override;
  void RestoreCameraPose() override;
  bool IsDefaultCameraCurrent() override;
  void SetDefaultCameraPose(const VmCameraPose& pose) override;
  // The movement mode in effect (the world's hint unless absent, overridden
  // or set aside by a choice by hand; else the settings' mode): what the
  // navigator moves by and what the menu and the panel show.
  int GetMovementMode() override;
  bool IsExamineSelected() override;
  int GetCollisionMode() override;
  bool IsCollisionAlarmOn() override;
  float GetDistanceAhead() override;
  bool GetSceneBounds(VmVec3& minimum, VmVec3& maximum) override;
  float GetKeyStep() override;
  float GetDragStep(float ratio) override;
  float GetTurnStep() override;
  void ChangeSpeed(int faster) override;

  // Picking, dragging and anchors.
  int UpdateAnchorHover(int x, int y, VmAnchor** anchor);
  void PressAnchor(int x, int y);
  void FollowAnchor(int x, int y);
  void BeginDrag(int x, int y);
  void DoDrag(int x, int y);
  void EndDrag();
  void DrawCross(CDC* dc);
  void DrawDragLine(CDC* dc);

  // State the plug-in window, the tests and the host's idle query read.
  const CString& GetWorldURL() const { return m_worldURL; }
  QvNode* GetScene() const { return m_pScene; }
  VmMazeSettings* GetSettings() const { return m_settings; }
  VmCameraNavigator* GetNavigator() const { return m_pNavigator; }
  VmKeyMap& GetKeyMap() { return m_keyMap; }
  int GetSpeedLevel() const { return m_nSpeed; }
  int GetPendingLoadCount() const { return m_pendingLoads.GetCount(); }
  BOOL IsDragging() const { return m_bDragging; }
  // Still reading, building or with a frame to draw.
  BOOL IsBusy();
  // A world was given and none is shown (nor is one being read): it could
  // not be opened, unpacked, read or held in memory.
  BOOL IsWorldMissing() const;
  // The world just given will not be shown (it could not be unpacked).
  void NoteWorldMissing() { m_worldMissing = true; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT id);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnDestroy();
  afx_msg void OnPaletteChanged(CWnd* focusWnd);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg LRESULT OnHeadlightMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnProgressMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnSceneLoaded(WPARAM, LPARAM);
  afx_msg LRESULT OnShowMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  // Cancels every pending load, waits for the parses still running on load
  // threads, and sorts the requests out: ended ones are deleted, those whose
  // result is already posted are kept until their message comes.
  void CancelPendingLoads();
  // The world just attached does not fit in memory: it is released, the view
  // is left empty and the user is told with a box.
  void RefuseScene(QvNode* previous = nullptr);
  void ClearAnchorState();
  void DrawOverlayNow();
  float GetDiagonal();
  struct CameraDataRef;
  class VmCameraData* CurrentCameraData() const;

  QvNode* m_pScene = nullptr;  // owned
  // The camera the last scan found for the scene (not owned): what the two
  // camera queries of SetScene would answer.
  QvNode* m_worldCamera = nullptr;
  VmURLLoader* m_pLoader = nullptr;
  VmCameraNavigator* m_pNavigator;  // owned
  int m_nSpeed = 1;
  VmKeyMap m_keyMap;

  // Anchor and drag state.
  VmAnchor* m_pPressedAnchor = nullptr;
  int m_bHover = 0;
  HCURSOR m_hAnchorCursor = NULL;
  HCURSOR m_hCursor = NULL;
  int m_bPressed = 0;
  int m_bDragging = 0;
  short m_dragUnitX = 20, m_dragUnitY = 20;
  POINT m_pressPoint{0, 0};
  POINT m_currentPoint{0, 0};
  POINT m_lastPoint{0, 0};
  UINT_PTR m_nDragTimer = 0;

  int m_nLoadCounter = 0;
  UINT_PTR m_nRenderTimer = 0;
  CString m_worldURL;
  // What the status line says about the attached world's bounds (empty
  // while none stopped its work).
  CString m_limitNote;
  // The note of the world being loaded, for the status line once it is set.
  CString m_loadNote;
  VmTypedPtrList<VmLoadRequest> m_pendingLoads;  // owned
  // Loads whose WM_USER+0x195 was already posted when a newer load
  // overtook them: freed when their message comes, or with the view.
  VmTypedPtrList<VmLoadRequest> m_postedLoads;  // owned
  // The last world given ended without being shown.
  bool m_worldMissing = false;
  // Build progress ("computing", "complete") is posted as the state it
  // reports: while one such message waits in the queue, later posts only
  // change the state it will say. A world of many small inline uses would
  // otherwise queue two messages for each of its builds.
  std::atomic<int> m_buildProgress{0};
  std::atomic<bool> m_buildProgressQueued{false};
};
