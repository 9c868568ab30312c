// VmRenderContext: the engine side of one 3D view. It owns the engine device
// over the view's window, the viewport, the scene and camera frames, the root
// render instance of the current scene, the default property nodes, the
// caches of sphere tessellations and one-colour point textures, and the
// matrix stack used while instances are built. It also carries what the
// background threads share: the render, busy and job-list locks, the
// worker's events, the run flag, the busy count, the dirty flag and the job
// list; and it holds the queue of builds (VmBuildQueue), the question
// whether the view is to close (VmCloseRequest) and the pacer of pictures
// drawn while a world is built (VmFramePacer).
//
// The host view (VmRenderHost) drives it in this order:
//   constructor (starts the worker where threads are enabled)
//   Init (through the view's InitDevice, once the window exists)
//   per scene: MakeDefaultCamera, SelectCamera(null), Reset, build-mode
//     traversal of the world, SetRoot(the state's GetRootInstance),
//     VmBBox::FromScene, SelectCamera(the world's camera), Build(null)
//   RenderFrame on every render tick, Resize on every size change,
//   HandlePaint and HandleActivate from paint and activation
//   at the end: StopJobs, SetRoot(null), release of the world's nodes,
//     Shutdown (instances go before the nodes they point to).
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/VmPtrList.h"
#include "foundation/VmSplayMap.h"
#include "rl.h"
#include "scene/VmBuildQueue.h"
#include "scene/VmCloseRequest.h"
#include "scene/VmFramePacer.h"
#include "scene/VmMatrix4.h"

class QvNode;
class QvPerspectiveCamera;
class QvTraversalState;
class VmAction;
class VmAnchor;
class VmInstance;
class VmRenderHost;
class VmSphereTessellation;
class VmTextureImage;

class VmRenderContext : private VmBuildQueue::Client {
public:
    // Number of traversal-state stacks, and of default property nodes kept.
    static constexpr int kStackCount = 15;
    static constexpr int kDefaultNodeCount = 13;
    // Sphere tessellation levels 1..10 (entry 0 unused).
    static constexpr int kSphereLevels = 11;
    // The cost a frame may spend on re-tessellation without threads.
    static constexpr int kWorkBudget = 50;
    // Back clip distance of a new viewport.
    static constexpr float kInitialBack = 5000.0f;

    VmRenderContext();
    virtual ~VmRenderContext();
    VmRenderContext(const VmRenderContext&) = delete;
    VmRenderContext& operator=(const VmRenderContext&) = delete;

    // ---- lifetime and scene ----
    // First-time set-up for the view's window. A failed device creation is
    // retried by the next Init for the device and viewport only.
    void Init(VmRenderHost* view);
    // Prepares for a new scene: jobs stopped, instance tree deleted, device,
    // frames and viewport made anew.
    void Reset();
    // The new root instance; a different previous root is deleted with its
    // subtree. SetRoot(null) only deletes.
    void SetRoot(VmInstance* instance);
    // Builds the engine objects of an instance tree (null: the root) on a
    // build thread where threads are enabled, else at once; a group with
    // nothing in it is built at once either way.
    void Build(VmInstance* instance);
    void BuildNow(VmInstance* instance, bool postStartAndEnd = true);
    // Ends the worker and frees every engine and owned object.
    void Shutdown();
    // The part of the view's SetScene that is the renderer's, after the
    // scan: the view's device prepared, a fresh default camera selected,
    // Reset, the build-mode traversal of root, SetRoot(its root instance),
    // the view's scene box made if need be and measured, and the world's
    // camera chosen (the last perspective camera the query pass reaches,
    // else the last orthographic one, else the default). The caller then
    // places the default camera and calls Build(null). Returns the root
    // instance (null for a world without one).
    VmInstance* AttachScene(QvNode* root);
    // The same with the world's camera already known (the scene scan's
    // GetWorldCamera): no query passes.
    VmInstance* AttachScene(QvNode* root, QvNode* camera);

    // ---- worker and jobs ----
    void StopJobs();
    // Waits until every build asked for so far has ended (UI thread).
    void WaitForBuilds();
    // No build asked for is queued or running, and the end of the last run
    // of builds has been posted to the view.
    bool BuildsIdle() { return m_builds.IsIdle(); }
    int QueueJob(VmInstance* instance);
    VmInstance* TakeJob(int remove);
    void RemoveJob(VmInstance* instance);
    void FlushJobs();
    void LockJobs();
    void UnlockJobs();
    int SpendBudget(int cost);
    void IncrementBusy();
    void DecrementBusy();
    int GetBusyCount();

    // ---- rendering and window ----
    void RenderFrame();
    void InvalidateViewport();
    void Resize(int width, int height);
    // The view's paint and activation handlers (under the render lock).
    void HandlePaint(HDC dc);
    void HandleActivate(int state);

    // ---- engine lock ----
    // Lock waits its turn: a thread that finds the lock taken is let in
    // before a build thread's next shape (see StepAsideForFrame).
    void Lock();
    void Unlock();
    // For the user-interface thread's frames and paints: while a build
    // thread runs, a shape it is making may hold the lock for a long time,
    // and waiting for it would stop the whole user interface (busy meter,
    // status line, input) until the shape is done. Then the lock is only
    // tried, and false means the caller leaves its work for a later tick.
    bool LockUnlessBuilding();
    // Called by a build thread before it takes the lock for its next shape:
    // when a frame found the lock taken, or a thread waits for it in Lock,
    // the build thread waits (a little while at most) for that frame to be
    // drawn or that thread to get the lock, so frames and camera moves still
    // come between shapes.
    void StepAsideForFrame();
    // A build pass or a frame ran out of memory (any thread): marks it and
    // posts VM_PROGRESS_OUT_OF_MEMORY to the view, which refuses the world
    // when the mark is still there (Reset clears it, so a pass of a world
    // already replaced refuses nothing).
    void OnOutOfMemory();
    // Takes the mark (user-interface thread).
    bool TakeOutOfMemory() { return m_outOfMemory.exchange(0) != 0; }

    // ---- traversal support ----
    // The node on top of a state stack, or the default node of that stack
    // (null for cameras and lights).
    QvNode* GetAttribute(QvTraversalState* state, int stack) const;
    QvNode* GetDefaultNode(int stack) const
    {
        if (!m_defaultNodes || stack < 0 || stack >= kStackCount)
            return nullptr;
        return m_defaultNodes[stack];
    }
    void ResetMatrixStack();
    void PushMatrix();
    void PopMatrix();
    // The top becomes m x top: m acts before what is on the stack already.
    void MultMatrix(const VmMatrix4& m);
    VmMatrix4 GetMatrix() const;
    void SetMatrix(const VmMatrix4& m);
    int GetMatrixDepth() const { return m_matrixStack ? int(m_matrixStack->size()) : 0; }
    // The tessellation of the unit sphere at a level clamped to 1..10, made
    // on first request (the caller holds the render lock); null when memory
    // runs out.
    VmSphereTessellation* GetSphereTessellation(int level);

    // ---- cameras and lights ----
    void MakeDefaultCamera();
    // null selects the default camera.
    void SelectCamera(QvNode* node);
    void GetCameraPosition(float position[3]) const;
    // 0 walk, 1 fly, 2 examine.
    int GetMovementMode() const;
    void CreateHeadlight();
    void UpdateHeadlight();
    static void OnHeadlightDestroyed(RLObject object, void* context);

    // ---- picking ----
    int PickAnchor(int x, int y, VmAnchor** anchor);
    float GetDistanceAhead();

    // Long work (the passes over a world, the builds, the files that arrive
    // for it) asks between its steps, as it asks the world's budget, whether
    // the view's window is to close (VmCloseRequest); once it is, the work
    // stops, so that the close is answered at once. CloseRequested is for
    // the steps of the user-interface thread's work, CloseRequestedNow looks
    // at the queue at once (user-interface thread; both run no message);
    // IsClosing only reads what was seen (any thread). A close that was
    // refused clears it: the view lives on.
    bool CloseRequested() { return m_close.Poll(m_view); }
    bool CloseRequestedNow() { return m_close.Look(m_view); }
    bool IsClosing() const { return m_close.IsWanted(); }
    // Work that stopped short for a close says so: the scene's own traversal
    // (STOPPED_SCENE) or a build pass (STOPPED_BUILD). TakeStoppedForClose
    // gives and clears the marks, for a view whose close was refused to do
    // that work again.
    enum : int { STOPPED_SCENE = 1, STOPPED_BUILD = 2 };
    // For a long step of any thread (a shape of many parts): whether it is
    // to end part way, its pass stopped or its window to close (the
    // user-interface thread looks at its queue, other threads read
    // what it saw). A close marks STOPPED_SCENE.
    bool StepStopped();
    void NoteStoppedForClose(int what) { m_stoppedForClose.fetch_or(what); }
    int TakeStoppedForClose() { return m_stoppedForClose.exchange(0); }

    // The user moved the view: its next picture is not held back as long
    // as a picture of a world being built would be.
    void PromptNextPicture() { m_pacer.Prompt(); }

    // The scene must be drawn on the next render tick.
    void MarkDirty() { m_dirty.store(1); }
    // MarkDirty and the view's window invalidated without erasing (what
    // QvNode::markViewDirty does).
    void MarkViewDirty();

    // ---- thread procedures ----
    static DWORD WINAPI WorkerThreadProc(LPVOID context);

    // ---- fields ----
    RLDevice m_device = 0;
    // The device has been drawn into: it holds the engine's framebuffer.
    // One that has not is kept when a world is attached.
    bool m_deviceUsed = false;
    RLFrame m_sceneFrame = 0;      // scale (1, 1, -1); the scene background
    RLFrame m_cameraFrame = 0;     // child of the scene frame; the viewport's camera
    RLFrame m_headlightFrame = 0;  // child of the camera frame
    RLViewport m_viewport = 0;

    CRITICAL_SECTION m_renderLock{};
    CRITICAL_SECTION m_busyLock{};
    CRITICAL_SECTION m_jobLock{};
    HANDLE m_workEvent = nullptr;
    HANDLE m_flushEvent = nullptr;
    HANDLE m_quitEvent = nullptr;
    // Set by the worker only, after a flush or a quit (the build threads
    // are waited for through the build queue).
    HANDLE m_doneEvent = nullptr;
    HANDLE m_workerThread = nullptr;

    std::atomic<int32_t> m_busyCount{0};
    std::atomic<int32_t> m_runFlag{1};
    int32_t m_threads = 0;  // worker, build and load threads are used

    VmRenderHost* m_view = nullptr;
    QvNode** m_defaultNodes = nullptr;  // kStackCount entries, owned
    std::atomic<int32_t> m_dirty{0};
    // A paint found the lock taken by a build: the next frame redraws the
    // whole viewport.
    bool m_paintOwed = false;
    // A frame is waiting for the lock that a build thread holds.
    std::atomic<int32_t> m_frameWaiting{0};
    // Threads waiting in Lock.
    std::atomic<int32_t> m_lockWaiting{0};
    // A world is attached and none of it drawn yet; when its build began
    // (steady clock, milliseconds).
    bool m_firstPictureOwed = false;
    std::atomic<int64_t> m_worldBuildBegan{0};
    std::mutex m_frameMutex;
    std::condition_variable m_frameDrawn;
    std::atomic<int32_t> m_progressCount{0};
    std::atomic<int32_t> m_outOfMemory{0};
    VmInstance* m_root = nullptr;  // owned
    QvNode* m_currentCamera = nullptr;
    QvPerspectiveCamera* m_defaultCamera = nullptr;  // owned
    VmSphereTessellation* m_sphereCache[kSphereLevels] = {};
    // One-colour point textures by colour word. The images belong to the
    // cache and are freed once the frames holding their textures are gone.
    VmTypedSplayMap<VmTextureImage> m_pointTextures;
    VmTypedPtrList<VmInstance> m_jobs;  // not owned
    int32_t m_workBudget = 0;
    std::vector<VmMatrix4>* m_matrixStack = nullptr;  // owned; back() is the top

private:
    // A group without children: nothing of it to build.
    static bool IsEmptyGroup(const VmInstance* instance);

    // RenderFrame's work, under the render lock.
    void RenderFrameLocked();
    // Over the view's window: the engine device at the client area's size
    // (one of another size is made anew), its shades, texture colours,
    // dither, driver mode and quality by the display's depth, the scene
    // frame (z mirrored, the scene's background) with the camera frame
    // under it, and the viewport through that camera. What exists already
    // is kept.
    void CreateDevice();
    // Viewport, scene frame, then device.
    void DestroyDevice();
    // Viewport and scene frame only.
    void DestroyFrames();
    void FreePointTextures();
    void CreateDefaultNodes();
    void DeleteDefaultNodes();
    void WaitForWorker();
    VmInstance* AttachScene(QvNode* root, bool cameraKnown, QvNode* camera);

    // The passes running now; StopJobs marks them abandoned, so that a pass
    // stops at its next Yield without touching what was freed meanwhile
    // (without threads a pass runs inside a message dispatch of its own
    // Yield, which may reset the context or destroy the view).
    void AddPass(VmAction* action);
    void RemovePass(VmAction* action);
    void AbandonPasses();
    VmTypedPtrList<VmAction> m_passes;  // under the busy lock

    // The build queue's client: a queued build runs with the run flag
    // still up, and a run of them says "computing" and "complete" once.
    void RunBuild(VmInstance* instance) override;
    void BuildsBegun() override;
    void BuildsEnded() override;
    VmBuildQueue m_builds{this};
    // How often pictures come while a world is built (user-interface thread).
    VmFramePacer m_pacer;
    VmCloseRequest m_close;
    DWORD m_uiThread = GetCurrentThreadId();  // that made the context
    std::atomic<int> m_stoppedForClose{0};
    // Whether the worker can still answer (false when it failed to start or
    // has ended).
    bool WorkerAlive() const;
};

// The sphere tessellation of one level and its deletion (defined with the
// sphere shape); the maker returns null when memory runs out.
VmSphereTessellation* VmNewSphereTessellation(int level);
void VmDeleteSphereTessellation(VmSphereTessellation* tessellation);
// Frees a one-colour point-texture image of the cache (defined with the
// texture images).
void VmDeleteTextureImage(VmTextureImage* image);

// Holds a render context's render lock for a scope, and gives it back
// however the scope ends.
class VmRenderLock {
public:
    explicit VmRenderLock(VmRenderContext* context) : m_context(context)
    {
        if (m_context)
            m_context->Lock();
    }
    ~VmRenderLock()
    {
        if (m_context)
            m_context->Unlock();
    }
    VmRenderLock(const VmRenderLock&) = delete;
    VmRenderLock& operator=(const VmRenderLock&) = delete;

private:
    VmRenderContext* m_context;
};
