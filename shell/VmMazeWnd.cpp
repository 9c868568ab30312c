#include "shell/VmMazeWnd.h"

#include <cmath>
#include <new>

#include "foundation/VmPlatform.h"
#include "scene/VmScene.h"
#include "shell/VmAnchorText.h"
#include "shell/VmBrowserLoader.h"
#include "shell/VmCommands.h"
#include "scene/VmMazeSettings.h"
#include "vrml/QvNodes.h"
#include "vrml/QvReader.h"

// ---- VmPaletteWnd ----------------------------------------------------------

VmPaletteWnd::~VmPaletteWnd() { delete m_pPalette; }

BOOL VmPaletteWnd::Create(const RECT& rect, CWnd* parent, DWORD style, UINT id) {
  // The class comes from PreCreateWindow.
  return CWnd::Create(NULL, "", style, rect, parent, id, NULL);
}

// ---- VmMazeWnd -------------------------------------------------------------

BEGIN_MESSAGE_MAP(VmMazeWnd, VmPaletteWnd)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_SETCURSOR()
  ON_WM_DESTROY()
  ON_WM_PALETTECHANGED()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_WM_CAPTURECHANGED()
  ON_MESSAGE(kVmMsgHeadlight, OnHeadlightMessage)
  ON_MESSAGE(kVmMsgProgress, OnProgressMessage)
  ON_MESSAGE(kVmMsgSceneLoaded, OnSceneLoaded)
  ON_MESSAGE(kVmMsgShowMessage, OnShowMessage)
END_MESSAGE_MAP()

VmMazeWnd::VmMazeWnd() : m_pNavigator(new VmCameraNavigator(this)) {
  m_keyMap.SetDefaultBindings();
  const bool win32s = (VmGetPlatformFeatures() & VM_FEATURE_THREADS) == 0;
  m_hAnchorCursor = ::LoadCursorA(AfxGetResourceHandle(),
                                  MAKEINTRESOURCE(win32s ? kVmCursorAnchorWin32s : kVmCursorAnchor));
  m_hCursor = ::LoadCursorA(NULL, IDC_ARROW);
  if (!m_hAnchorCursor) m_hAnchorCursor = ::LoadCursorA(NULL, IDC_HAND);
}

VmMazeWnd::~VmMazeWnd() {
  delete m_pNavigator;
  delete m_sceneBox;
  m_sceneBox = nullptr;
  // Cancel, wait for the parses still running, then let go of every
  // request, and only then close the event their threads signal.
  POSITION pos = m_pendingLoads.GetHeadPosition();
  while (pos) m_pendingLoads.GetNext(pos)->Cancel();
  for (VmTypedPtrList<VmLoadRequest>* list : {&m_pendingLoads, &m_postedLoads}) {
    while (!list->IsEmpty()) {
      VmLoadRequest* request = list->RemoveHead();
      request->WaitForParse();
      if (request->m_root) VmReleaseTree(this, request->m_root);
      delete request;
    }
  }
  if (m_loadDoneEvent) {
    ::CloseHandle(m_loadDoneEvent);
    m_loadDoneEvent = nullptr;
  }
}

void VmMazeWnd::SetHost(VmURLLoader* loader, VmMazeSettings* settings) {
  m_pLoader = loader;
  m_settings = settings;
}

BOOL VmMazeWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CWnd::PreCreateWindow(cs)) return FALSE;
  cs.lpszClass = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW),
                                     (HBRUSH)(COLOR_BTNFACE + 1), NULL);
  return TRUE;
}

BOOL VmMazeWnd::Create(const RECT& rect, CWnd* parent, DWORD style, UINT id) {
  if (!VmPaletteWnd::Create(rect, parent, style, id)) return FALSE;
  if (m_hWnd) InitDevice();
  return TRUE;
}

void VmMazeWnd::InitDevice() {
  if (m_renderContext.m_device) return;
  m_renderContext.Init(this);
}

void VmMazeWnd::ActivateDevice(int state, CWnd*, BOOL minimized) {
  if (!m_renderContext.m_device) return;
  m_renderContext.HandleActivate((state & 0xFF) | ((minimized ? 1 : 0) << 8));
}

void VmMazeWnd::ModuleCleanup() { QvReaderCleanup(); }

// ---- World loading ---------------------------------------------------------

void VmMazeWnd::CancelPendingLoads() {
  POSITION pos = m_pendingLoads.GetHeadPosition();
  while (pos) m_pendingLoads.GetNext(pos)->Cancel();
  while (!m_pendingLoads.IsEmpty()) {
    VmLoadRequest* request = m_pendingLoads.RemoveHead();
    // Only a parse still running on a load thread is waited for; a cancelled
    // one stops at its next character. A parse done on this thread has
    // already posted its result, so nothing here can wait on a message box
    // this thread is showing.
    if (request->GetState() == VmLoadRequest::STATE_PARSING) request->WaitForParse();
    if (request->GetState() == VmLoadRequest::STATE_POSTED) {
      // Its WM_USER+0x195 is on its way; that handler frees it.
      m_postedLoads.AddTail(request);
    } else {
      if (request->m_root) VmReleaseTree(this, request->m_root);
      delete request;
    }
  }
}

int VmMazeWnd::LoadScene(const CString& url, const char* file, bool temporary, const CString& note) {
  CancelPendingLoads();
  // Only the newest load can be attached: the others were just cancelled.
  m_loadNote = note;
  if (m_renderContext.m_threads && !m_loadDoneEvent) m_loadDoneEvent = ::CreateEventA(NULL, FALSE, FALSE, NULL);
  VmLoadRequest* request = new VmLoadRequest(this, url, file);
  if (temporary) request->m_temporary.path = file;
  m_pendingLoads.AddTail(request);
  if (!request->Start(1)) {
    m_pendingLoads.RemoveTail();
    delete request;
    m_worldMissing = true;
  }
  return 1;
}

LRESULT VmMazeWnd::OnSceneLoaded(WPARAM, LPARAM lParam) {
  VmLoadRequest* request = reinterpret_cast<VmLoadRequest*>(lParam);
  if (!request) return 1;
  POSITION pos = m_pendingLoads.Find(request);
  const bool pending = pos != nullptr;
  if (pending) {
    m_pendingLoads.RemoveAt(pos);
  } else if ((pos = m_postedLoads.Find(request))) {
    m_postedLoads.RemoveAt(pos);
  } else {
    // Not one of this view's requests (any more): nothing to free.
    return 1;
  }
  request->WaitForParse();
  // A world of only its header is shown as the empty group it is, so that
  // its page is drawn in the background colour as any world's is, rather
  // than left as the window was.
  if (pending && request->m_parseOk && !request->m_root) request->m_root = new (std::nothrow) QvSeparator;
  // A read that failed shows nothing.
  if (pending) m_worldMissing = !request->m_parseOk;
  if (pending && request->m_parseOk && request->m_root) {
    QvNode* previous = m_pScene;
    m_pScene = request->m_root;
    request->m_root = nullptr;
    m_worldURL = request->m_url;
    m_sceneGeneration = ++m_nLoadCounter;
    try {
      SetScene(m_pScene);
      // The world's own nodes count toward what its inlines may still read.
      m_worldBudget.AddNodes(request->m_source.nodesRead);
      m_worldBudget.AddValueBytes(request->m_source.valueBytes);
      InvalidateRect(NULL, FALSE);
      // The heap the old world leaves is the host's to hand back: a plug-in
      // leaves the allocator of the process it lives in alone.
      if (previous) VmReleaseTree(this, previous);
      previous = nullptr;
      StartFetches(m_worldURL);
    } catch (const std::bad_alloc&) {
      RefuseScene(previous);
    }
  } else if (request->m_root) {
    InitDevice();
    VmReleaseTree(this, request->m_root);
    request->m_root = nullptr;
  }
  delete request;
  return 1;
}

VmMazeWnd* VmMazeWnd::SetScene(QvNode* root) {
  m_pScene = root;
  // A new world: nothing of its budget is spent yet (and no build of the
  // old one draws on it any more).
  m_renderContext.StopJobs();
  m_worldBudget.Reset();
  m_limitNote = m_loadNote;
  m_loadNote.Empty();
  // Anchor records of the old scene go with its instances.
  ClearAnchorState();
  ScanScene();
  // Default camera, reset, build pass, root instance, scene box and the
  // world's own camera, in that order.
  m_renderContext.AttachScene(root, m_worldCamera);
  m_pNavigator->ResetOrientation();
  m_renderContext.Build(nullptr);
  if (!m_nRenderTimer) m_nRenderTimer = SetTimer(kVmTimerRender, kVmTickMs, NULL);
  m_renderContext.MarkDirty();
  InvalidateRect(NULL, FALSE);
  OnSceneSet();
  return this;
}

void VmMazeWnd::ResumeAfterRefusedClose() {
  const int stopped = m_renderContext.TakeStoppedForClose();
  if (!stopped || !m_pScene) return;
  if (stopped & VmRenderContext::STOPPED_SCENE) {
    // The world's instances were made only in part: made again, whole.
    SetScene(m_pScene);
  } else {
    m_renderContext.Build(nullptr);
  }
}

void VmMazeWnd::ScanScene() {
  VmSceneScanState scan(this);
  InitDevice();
  if (m_pScene) m_pScene->traverse(&scan);
  m_backgroundColor = scan.m_backgroundColor;
  m_sceneMovementMode = scan.m_viewerHint;
  m_sceneCollisionMode = scan.m_collisionHint;
  m_worldCamera = scan.GetWorldCamera();
  if (!scan.m_lightOn && m_settings && !m_settings->m_headlightOn) SetHeadlight(1);
}

void VmMazeWnd::StartFetches(const CString& baseURL) {
  if (!m_pScene) return;
  VmFetchState fetch(this, baseURL);
  m_pScene->traverse(&fetch);
}

VmMazeWnd* VmMazeWnd::ResetCamera() {
  m_pNavigator->Restore();
  return this;
}

VmMazeWnd* VmMazeWnd::SetHeadlight(int on) {
  if (m_settings) m_settings->SetHeadlightOn(on);
  m_renderContext.UpdateHeadlight();
  return this;
}

void VmMazeWnd::PostProgress(int code) {
  if (!m_hWnd) return;
  const bool buildProgress = code == kVmProgressComputing || code == kVmProgressComplete;
  if (buildProgress) {
    m_buildProgress = code;
    if (m_buildProgressQueued.exchange(true)) return;
  }
  // A build notice that could not be queued will not come: the next post
  // tries again, and the view is not kept busy waiting for it.
  if (!::PostMessageA(m_hWnd, kVmMsgProgress, (WPARAM)code, 0) && buildProgress) m_buildProgressQueued = false;
}

bool VmMazeWnd::IsCloseRequested() {
  HWND top = m_hWnd;
  for (HWND up = top ? ::GetParent(top) : NULL; up; up = ::GetParent(up)) top = up;
  // Posted messages only: a peek that ran the messages other threads send
  // (a resize from the display's thread) would run them in the middle of
  // the work that asks.
  MSG msg;
  const UINT kinds = PM_NOREMOVE | PM_QS_POSTMESSAGE;
  return (top && ::PeekMessageA(&msg, top, WM_CLOSE, WM_CLOSE, kinds)) ||
         ::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, kinds);
}

int VmMazeWnd::OpenURL(const CString& url, VmUrlRequest* request, const char* baseUrl) {
  // The loader takes the request: it deletes one it does not ask for.
  if (m_pLoader)
    m_pLoader->RequestURL(url, request, baseUrl, 4);
  else
    delete request;
  return 0;
}

BOOL VmMazeWnd::IsBusy() {
  if (!m_pendingLoads.IsEmpty() || !m_postedLoads.IsEmpty()) return TRUE;
  if (m_renderContext.GetBusyCount() > 0) return TRUE;
  // A build thread lowers the busy count before it posts the end of its
  // run of builds, and that message says "complete" (or the bound that
  // cut the world) and stops the panel's meter: until it has been handled
  // the page is not what it will be.
  if (!m_renderContext.BuildsIdle() || m_buildProgressQueued.load()) return TRUE;
  // Sphere meshes the worker still has to make finer are part of the picture.
  m_renderContext.LockJobs();
  const bool jobs = !m_renderContext.m_jobs.IsEmpty();
  m_renderContext.UnlockJobs();
  if (jobs) return TRUE;
  // A frame is owed once a scene is attached and marked dirty.
  return m_pScene && m_nRenderTimer && m_renderContext.m_dirty.load() != 0;
}

BOOL VmMazeWnd::IsWorldMissing() const {
  return m_worldMissing && !m_pScene && m_pendingLoads.IsEmpty() && m_postedLoads.IsEmpty();
}

// ---- Private messages ------------------------------------------------------

LRESULT VmMazeWnd::OnHeadlightMessage(WPARAM, LPARAM) {
  m_renderContext.UpdateHeadlight();
  return 1;
}

LRESULT VmMazeWnd::OnProgressMessage(WPARAM wParam, LPARAM) {
  if ((int)wParam == kVmProgressComputing || (int)wParam == kVmProgressComplete) {
    // Cleared before the state is read: a post after this read sends a
    // message of its own.
    m_buildProgressQueued = false;
    wParam = (WPARAM)m_buildProgress.load();
  }
  // Bounds the build threads reached are said here, on this thread.
  m_worldBudget.ReportReached(this);
  if ((int)wParam == VM_PROGRESS_OUT_OF_MEMORY) {
    // Still this world's (Reset clears the mark of one that was replaced).
    if (m_renderContext.TakeOutOfMemory()) RefuseScene();
    return 1;
  }
  // A build that ends while others still run (or are queued) completes
  // nothing yet: the last one's end says it.
  if ((int)wParam == kVmProgressComplete && m_renderContext.GetBusyCount() != 0) return 1;
  // A large world takes a while to draw: once its build has ended, the
  // frame it built is drawn before "complete" is said, so the text and the
  // picture come together. (A build still finishing marks the scene dirty
  // itself, for the next tick.)
  // A paint the view still owes (the scene's own invalidation, which waits
  // behind posted messages such as this one) is taken first: it marks the
  // scene dirty, and taken after this frame it would owe the next tick a
  // second frame of the same picture.
  if ((int)wParam == kVmProgressComplete && m_pScene && m_renderContext.GetBusyCount() == 0) {
    UpdateWindow();
    m_renderContext.RenderFrame();
  }
  OnProgress((int)wParam);
  return 1;
}

void VmMazeWnd::RefuseScene(QvNode* previous) {
  QvNode* refused = m_pScene;
  m_pScene = nullptr;
  m_worldMissing = true;
  ClearAnchorState();
  // The passes stop and the instances go before the nodes they stand for;
  // with them gone there is memory again for the empty scene.
  m_renderContext.Reset();
  for (QvNode* tree : {refused, previous})
    if (tree) VmReleaseTree(this, tree);
  try {
    m_renderContext.AttachScene(nullptr);
  } catch (const std::bad_alloc&) {
  }
  m_worldBudget.Reset();
  m_renderContext.MarkDirty();
  InvalidateRect(NULL, FALSE);
  OnProgress(VM_PROGRESS_CLEAR);
  AfxMessageBox(kVmTextOutOfMemory, MB_ICONEXCLAMATION | MB_OK);
}

LRESULT VmMazeWnd::OnShowMessage(WPARAM, LPARAM lParam) {
  char* text = reinterpret_cast<char*>(lParam);
  if (text) {
    // The reader's text is shown as it is, never used as a format.
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    delete[] text;
  }
  return 1;
}

// ---- Window messages -------------------------------------------------------

void VmMazeWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  m_renderContext.Resize(cx, cy);
  m_renderContext.MarkDirty();
  InvalidateRect(NULL, FALSE);
}

void VmMazeWnd::OnPaint() {
  m_renderContext.MarkDirty();
  RECT update;
  if (!GetUpdateRect(&update, FALSE)) return;
  PAINTSTRUCT ps;
  CDC* dc = BeginPaint(&ps);
  if (m_renderContext.m_device && dc) m_renderContext.HandlePaint(dc->m_hDC);
  EndPaint(&ps);
}

void VmMazeWnd::OnTimer(UINT id) {
  if (m_nDragTimer && id == m_nDragTimer) {
    POINT p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    DoDrag(p.x, p.y);
  } else if (m_nRenderTimer && id == m_nRenderTimer) {
    // Between messages: a close that was asked for and refused meanwhile
    // stopped work that is done again now.
    if (!m_renderContext.CloseRequestedNow()) ResumeAfterRefusedClose();
    const bool drew = m_renderContext.m_dirty.load() != 0;
    m_renderContext.RenderFrame();
    if (drew && m_bDragging) DrawOverlayNow();
  } else {
    CWnd::OnTimer(id);
  }
}

BOOL VmMazeWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest == HTCLIENT) {
    ::SetCursor(m_hCursor);
    return TRUE;
  }
  return CWnd::OnSetCursor(wnd, hitTest, message);
}

void VmMazeWnd::OnDestroy() {
  // Loads still running end while the window they report to exists.
  POSITION pos = m_pendingLoads.GetHeadPosition();
  while (pos) m_pendingLoads.GetNext(pos)->Cancel();
  pos = m_pendingLoads.GetHeadPosition();
  while (pos) m_pendingLoads.GetNext(pos)->WaitForParse();
  m_renderContext.StopJobs();
  if (m_nRenderTimer) KillTimer(m_nRenderTimer);
  m_nRenderTimer = 0;
  if (m_nDragTimer) KillTimer(m_nDragTimer);
  m_nDragTimer = 0;
  CWnd::OnDestroy();
  ClearAnchorState();
  if (m_pScene) {
    VmReleaseTree(this, m_pScene);
    m_pScene = nullptr;
  }
  m_worldBudget.Reset();
  m_renderContext.Shutdown();
}

void VmMazeWnd::OnPaletteChanged(CWnd* focusWnd) {
  if (focusWnd && focusWnd->m_hWnd == m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  if (dc) {
    ::RealizePalette(dc);
    ::ReleaseDC(m_hWnd, dc);
  }
  m_renderContext.MarkDirty();
  InvalidateRect(NULL, FALSE);
}

BOOL VmMazeWnd::OnQueryNewPalette() { return 0; }

// ---- Keys ------------------------------------------------------------------

void VmMazeWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  int mask = 0;
  if (::GetKeyState(VK_SHIFT) & 0x8000) mask |= 1;
  if (::GetKeyState(VK_CONTROL) & 0x8000) mask |= 2;
  POSITION pos = m_keyMap.FindByKey((int)key, mask);
  VmKeyBinding* binding = pos ? m_keyMap.GetAt(pos) : nullptr;
  if (!binding || binding->m_id < kVmFirstKeyCommand || binding->m_id > kVmLastKeyCommand) {
    CWnd::OnKeyDown(key, repeat, flags);
    return;
  }
  m_pNavigator->RunAction(binding->m_id);
}

// ---- Navigation host -------------------------------------------------------

VmCameraData* VmMazeWnd::CurrentCameraData() const {
  QvNode* camera = m_renderContext.m_currentCamera;
  return camera ? static_cast<VmCameraData*>(camera->getNodeData()) : nullptr;
}

bool VmMazeWnd::GetCameraPose(VmCameraPose& pose) {
  VmCameraData* data = CurrentCameraData();
  if (!data) return false;
  pose.position = data->m_position;
  pose.direction = data->m_direction;
  pose.up = data->m_up;
  return true;
}

void VmMazeWnd::SetCameraPose(const VmCameraPose& pose, int apply) {
  VmCameraData* data = CurrentCameraData();
  if (!data) return;
  data->m_position = pose.position;
  data->m_direction = pose.direction;
  data->m_up = pose.up;
  m_renderContext.Lock();
  data->Update();
  m_renderContext.Unlock();
  if (apply) {
    m_renderContext.PromptNextPicture();
    m_renderContext.MarkDirty();
    m_renderContext.m_currentCamera->markViewDirty(&m_renderContext);
    InvalidateRect(NULL, FALSE);
  }
}

void VmMazeWnd::RestoreCameraPose() {
  VmCameraData* data = CurrentCameraData();
  if (!data) return;
  data->Restore();
  m_renderContext.Lock();
  data->Update();
  m_renderContext.Unlock();
}

bool VmMazeWnd::IsDefaultCameraCurrent() {
  return m_pScene && m_renderContext.m_currentCamera &&
         m_renderContext.m_currentCamera == (QvNode*)m_renderContext.m_defaultCamera;
}

void VmMazeWnd::SetDefaultCameraPose(const VmCameraPose& pose) {
  VmCameraData* data = CurrentCameraData();
  if (!data) return;
  data->m_position = data->m_initialPosition = pose.position;
  data->m_direction = data->m_initialDirection = pose.direction;
  data->m_up = data->m_initialUp = pose.up;
  m_renderContext.Lock();
  data->Update();
  m_renderContext.Unlock();
}

int VmMazeWnd::GetMovementMode() { return m_renderContext.GetMovementMode(); }

// Examine is selected when it is the mode in effect: with a world's walk or
// fly hint in force the keys and the mouse walk or fly, as the menu and the
// panel then show.
bool VmMazeWnd::IsExamineSelected() { return GetMovementMode() == kVmMoveExamine; }

void VmMazeWnd::FollowChosenMovementMode() { m_sceneMovementMode = -1; }

int VmMazeWnd::GetCollisionMode() {
  if (!m_settings) return m_sceneCollisionMode == -1 ? 0 : m_sceneCollisionMode;
  if (m_settings->m_collisionOverride || m_sceneCollisionMode == -1) return m_settings->m_collisionMode;
  return m_sceneCollisionMode;
}

bool VmMazeWnd::IsCollisionAlarmOn() { return m_settings && m_settings->m_collisionAlarm; }

float VmMazeWnd::GetDistanceAhead() { return m_renderContext.GetDistanceAhead(); }

bool VmMazeWnd::GetSceneBounds(VmVec3& minimum, VmVec3& maximum) {
  if (!m_pScene || !m_sceneBox) return false;
  float lo[3], hi[3];
  m_sceneBox->TransformedBounds(lo, hi, m_sceneBox->m_matrix);
  minimum = VmVec3(lo[0], lo[1], lo[2]);
  maximum = VmVec3(hi[0], hi[1], hi[2]);
  return true;
}

float VmMazeWnd::GetDiagonal() {
  VmVec3 lo, hi;
  if (!GetSceneBounds(lo, hi) || !(hi.x > lo.x || hi.y > lo.y || hi.z > lo.z)) return 1.0f;
  VmVec3 d(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
  return d.Length();
}

float VmMazeWnd::GetKeyStep() { return (float)m_nSpeed * GetDiagonal() * 2.0f * 0.01f; }

float VmMazeWnd::GetDragStep(float ratio) { return (float)m_nSpeed * GetDiagonal() * ratio * 0.01f; }

float VmMazeWnd::GetTurnStep() { return (float)m_nSpeed; }

void VmMazeWnd::ChangeSpeed(int faster) {
  if (faster) {
    if (m_nSpeed < 20) ++m_nSpeed;
  } else if (m_nSpeed > 1) {
    --m_nSpeed;
  }
}
