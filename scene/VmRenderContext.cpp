#include "scene/VmRenderContext.h"

#include <afxwin.h>

#include <chrono>
#include <new>

#include "foundation/VmPlatform.h"
#include "scene/VmAction.h"
#include "scene/VmAnchor.h"
#include "scene/VmBBox.h"
#include "scene/VmCameraData.h"
#include "scene/VmInstance.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTraversalState.h"
#include "scene/VmMazeSettings.h"
#include "vrml/QvNodes.h"

namespace {

// Rendering quality and driver mode every device gets.
constexpr int kQuality = 3;
constexpr int kDriverMode = 0;

// Colour resources by display depth; 0 leaves the engine's default.
struct DepthSetup {
    int bitsPerPixel;
    int shades;
    int textureColors;
    int textureShades;
    int dither;  // -1: not set
};
constexpr DepthSetup kDepthSetups[] = {
    {1, 4, 0, 4, -1},
    {16, 32, 64, 32, 0},
    {24, 256, 64, 256, 0},
};

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The point a pick at (x, y) hit on frame, in the coordinates of reference
// (0: the frame itself), or the frame's position there when the exact pick
// reports another frame or nothing.
void PickedPoint(RLViewport viewport, int x, int y, RLFrame frame, RLFrame fallbackReference, bool local,
                 float point[3])
{
    RLFrame hitFrame = 0;
    RLVector position{};
    RLVector result{};
    if (rl_viewport_pick(viewport, x, y, &hitFrame, &position) != RLERR_NONE || hitFrame != frame) {
        rl_frame_get_position(frame, fallbackReference, &result);
    } else {
        RLVector4d screen{position.x, position.y, position.z, 1.0f};
        RLVector world{};
        rl_viewport_inverse_transform(viewport, &world, &screen);
        if (local)
            rl_frame_inverse_transform(frame, &result, &world);
        else
            result = world;
    }
    point[0] = result.x;
    point[1] = result.y;
    point[2] = result.z;
}

}  // namespace

VmRenderContext::VmRenderContext()
{
    QvNode::setViewDirtyHandler([](VmRenderContext* context) { context->MarkViewDirty(); });
    m_threads = (VmGetPlatformFeatures() & VM_FEATURE_THREADS) ? 1 : 0;
    if (!m_threads)
        return;
    InitializeCriticalSection(&m_renderLock);
    InitializeCriticalSection(&m_busyLock);
    InitializeCriticalSection(&m_jobLock);
    m_workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_flushEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_quitEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Made before the worker starts, so that the worker never sees it missing.
    m_doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD id = 0;
    m_workerThread = CreateThread(nullptr, 0, WorkerThreadProc, this, 0, &id);
    if (m_workerThread)
        SetThreadPriority(m_workerThread, THREAD_PRIORITY_BELOW_NORMAL);
}

VmRenderContext::~VmRenderContext()
{
    // A context destroyed without Shutdown still ends its threads (the
    // builders' among them) and frees what it owns before its events and
    // locks go.
    if (m_threads || m_defaultNodes || m_root || m_matrixStack || m_sceneFrame ||
        m_defaultCamera)
        Shutdown();
    if (m_threads) {
        CloseHandle(m_workEvent);
        CloseHandle(m_flushEvent);
        CloseHandle(m_quitEvent);
        CloseHandle(m_doneEvent);
        DeleteCriticalSection(&m_renderLock);
        DeleteCriticalSection(&m_busyLock);
        DeleteCriticalSection(&m_jobLock);
    }
    m_jobs.RemoveAll();
    FreePointTextures();
}

// ---- lifetime and scene ----

void VmRenderContext::Init(VmRenderHost* view)
{
    if (m_device == 0) {
        m_view = view;
        Lock();
        CreateDevice();
        Unlock();
        if (!m_matrixStack) {
            m_matrixStack = new std::vector<VmMatrix4>;
            ResetMatrixStack();
        }
    }
    // The default nodes are made once; a retried Init (after a failed
    // device creation) leaves them as they are.
    if (!m_defaultNodes)
        CreateDefaultNodes();
}

void VmRenderContext::CreateDevice()
{
    if (!m_view)
        return;
    HWND window = m_view->GetHostWindow();
    RECT client{};
    GetClientRect(window, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (m_device && (rl_device_get_width(m_device) != width || rl_device_get_height(m_device) != height))
        DestroyDevice();
    if (!m_device) {
        m_device = rl_create_window_device(window, 0, width, height);
        m_deviceUsed = false;
    }
    if (m_device && !m_viewport) {
        HDC dc = GetDC(window);
        int bits = GetDeviceCaps(dc, BITSPIXEL);
        ReleaseDC(window, dc);
        bool matched = false;
        for (const DepthSetup& setup : kDepthSetups) {
            if (setup.bitsPerPixel != bits)
                continue;
            matched = true;
            rl_device_set_shades(m_device, setup.shades);
            if (setup.textureColors)
                rl_set_default_texture_colors(setup.textureColors);
            rl_set_default_texture_shades(setup.textureShades);
            if (setup.dither >= 0)
                rl_device_set_dither(m_device, setup.dither);
        }
        if (!matched)
            rl_device_set_dither(m_device, 1);
        rl_device_set_driver_mode(m_device, kDriverMode);
        rl_device_set_quality(m_device, kQuality);
    }
    if (!m_sceneFrame) {
        m_sceneFrame = rl_create_frame(0);
        m_cameraFrame = rl_create_frame(m_sceneFrame);
        rl_frame_add_scale(m_sceneFrame, RL_COMBINE_BEFORE, 1.0f, 1.0f, -1.0f);
        rl_frame_set_scene_background(m_sceneFrame, m_view->m_backgroundColor);
    }
    if (m_device && !m_viewport) {
        m_viewport = rl_create_viewport(m_device, m_cameraFrame, 0, 0, rl_device_get_width(m_device),
                                        rl_device_get_height(m_device));
        rl_viewport_set_back(m_viewport, kInitialBack);
    }
}

void VmRenderContext::DestroyFrames()
{
    if (m_viewport)
        rl_object_destroy(m_viewport);
    if (m_sceneFrame)
        rl_object_destroy(m_sceneFrame);
    m_viewport = 0;
    m_sceneFrame = 0;
    m_cameraFrame = 0;
    m_headlightFrame = 0;
}

void VmRenderContext::DestroyDevice()
{
    DestroyFrames();
    if (m_device)
        rl_object_destroy(m_device);
    m_device = 0;
    m_deviceUsed = false;
}

void VmRenderContext::FreePointTextures()
{
    while (!m_pointTextures.IsEmpty()) {
        DWORD key = m_pointTextures.GetRootKey();
        VmTextureImage* image = m_pointTextures.Lookup(key);
        m_pointTextures.Remove(key);
        if (image)
            VmDeleteTextureImage(image);
    }
}

void VmRenderContext::CreateDefaultNodes()
{
    m_defaultNodes = new QvNode*[kStackCount]();
    struct Entry {
        int stack;
        QvNode* (*make)();
    };
    static const Entry kEntries[kDefaultNodeCount] = {
        {QvTraversalState::BASE_COLOR, [] { return static_cast<QvNode*>(new QvBaseColor); }},
        {QvTraversalState::COORDINATES, [] { return static_cast<QvNode*>(new QvCoordinate3); }},
        {QvTraversalState::FONT_STYLE, [] { return static_cast<QvNode*>(new QvFontStyle); }},
        {QvTraversalState::SHADING_HINT, [] { return static_cast<QvNode*>(new QvInfo); }},
        {QvTraversalState::MATERIAL_BINDING, [] { return static_cast<QvNode*>(new QvMaterialBinding); }},
        {QvTraversalState::MATERIAL, [] { return static_cast<QvNode*>(new QvMaterial); }},
        {QvTraversalState::NORMAL_BINDING, [] { return static_cast<QvNode*>(new QvNormalBinding); }},
        {QvTraversalState::NORMALS, [] { return static_cast<QvNode*>(new QvNormal); }},
        {QvTraversalState::SHAPE_HINTS, [] { return static_cast<QvNode*>(new QvShapeHints); }},
        {QvTraversalState::TEXTURE, [] { return static_cast<QvNode*>(new QvTexture2); }},
        {QvTraversalState::TEXTURE_TRANSFORM, [] { return static_cast<QvNode*>(new QvTexture2Transform); }},
        {QvTraversalState::TEXTURE_COORDINATES, [] { return static_cast<QvNode*>(new QvTextureCoordinate2); }},
        {QvTraversalState::TRANSFORMATION, [] { return static_cast<QvNode*>(new QvScale); }},
    };
    for (const Entry& entry : kEntries)
        m_defaultNodes[entry.stack] = entry.make();
    // Each gets its per-node data; the Scale gets the identity transform
    // instance that every instance without a transformation above it uses.
    // They are built with an identity matrix whatever the stack holds.
    std::vector<VmMatrix4>* saved = m_matrixStack;
    std::vector<VmMatrix4> identity(1);
    m_matrixStack = &identity;
    {
        VmBuildState state(m_view);
        for (const Entry& entry : kEntries)
            m_defaultNodes[entry.stack]->traverse(&state);
    }
    m_matrixStack = saved;
}

void VmRenderContext::DeleteDefaultNodes()
{
    if (!m_defaultNodes)
        return;
    for (int i = 0; i < kStackCount; ++i)
        delete m_defaultNodes[i];
    delete[] m_defaultNodes;
    m_defaultNodes = nullptr;
}

void VmRenderContext::Reset()
{
    StopJobs();
    // No pass of the old world runs any more: its lack of memory is no
    // concern of the next.
    m_outOfMemory = 0;
    SetRoot(nullptr);
    m_progressCount = 0;
    if (!m_sceneFrame) {
        FreePointTextures();
        return;
    }
    Lock();
    // A device not yet drawn into is as good as a new one, and destroying
    // it would wait for the engine's start-up, still under way when the
    // first world arrives soon after the window.
    if (m_deviceUsed)
        DestroyDevice();
    else
        DestroyFrames();
    // The frames that held the point textures are gone with the scene frame.
    FreePointTextures();
    CreateDevice();
    ResetMatrixStack();
    if (m_viewport)
        rl_viewport_force_update(m_viewport, 0, 0, rl_device_get_width(m_device), rl_device_get_height(m_device));
    Unlock();
}

VmInstance* VmRenderContext::AttachScene(QvNode* root) { return AttachScene(root, false, nullptr); }

VmInstance* VmRenderContext::AttachScene(QvNode* root, QvNode* camera) { return AttachScene(root, true, camera); }

VmInstance* VmRenderContext::AttachScene(QvNode* root, bool cameraKnown, QvNode* camera)
{
    if (m_view)
        m_view->InitDevice();
    MakeDefaultCamera();
    SelectCamera(nullptr);
    Reset();
    VmInstance* rootInstance = nullptr;
    if (root) {
        VmBuildState state(m_view);
        try {
            root->traverse(&state);
        } catch (...) {
            // Out of memory part way: every instance made so far hangs below
            // the first one; they go, and the caller refuses the world.
            VmRenderLock lock(this);
            delete state.m_topInstance;
            throw;
        }
        rootInstance = state.GetRootInstance();
    }
    SetRoot(rootInstance);
    m_firstPictureOwed = rootInstance != nullptr;
    m_pacer.Reset();
    if (m_view) {
        if (!m_view->m_sceneBox)
            m_view->m_sceneBox = new VmBBox;
        m_view->m_sceneBox->FromScene(rootInstance, this);
    }
    if (!cameraKnown) {
        VmNodeQuery perspective(m_view, "QvPerspectiveCamera");
        perspective.Run(root);
        camera = perspective.m_found;
        if (!camera) {
            VmNodeQuery orthographic(m_view, "QvOrthographicCamera");
            orthographic.Run(root);
            camera = orthographic.m_found;
        }
    }
    SelectCamera(camera);
    return rootInstance;
}

void VmRenderContext::SetRoot(VmInstance* instance)
{
    if (m_root && m_root != instance) {
        Lock();
        delete m_root;
        Unlock();
    }
    m_root = instance;
}

void VmRenderContext::Shutdown()
{
    StopJobs();
    if (m_threads && m_workerThread) {
        SetEvent(m_quitEvent);
        WaitForWorker();
        // The worker has answered or ended: join it.
        WaitForSingleObject(m_workerThread, INFINITE);
        CloseHandle(m_workerThread);
        m_workerThread = nullptr;
    }
    m_builds.EndThreads();

    m_currentCamera = nullptr;
    if (m_defaultCamera) {
        m_defaultCamera->removeReference();
        m_defaultCamera = nullptr;
    }
    // The instances leave the default nodes' lists before those go.
    delete m_root;
    m_root = nullptr;
    DeleteDefaultNodes();

    Lock();
    DestroyDevice();
    Unlock();

    FreePointTextures();

    for (VmSphereTessellation*& entry : m_sphereCache) {
        if (entry)
            VmDeleteSphereTessellation(entry);
        entry = nullptr;
    }
    delete m_matrixStack;
    m_matrixStack = nullptr;
}

// ---- worker and jobs ----

bool VmRenderContext::WorkerAlive() const
{
    return m_workerThread && WaitForSingleObject(m_workerThread, 0) == WAIT_TIMEOUT;
}

void VmRenderContext::WaitForWorker()
{
    if (!m_workerThread)
        return;
    // The worker's acknowledgement, or its end: a worker that has died
    // cannot keep this wait from returning.
    HANDLE handles[2] = {m_doneEvent, m_workerThread};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

void VmRenderContext::WaitForBuilds() { m_builds.WaitUntilIdle(); }

void VmRenderContext::AddPass(VmAction* action)
{
    if (m_threads)
        EnterCriticalSection(&m_busyLock);
    m_passes.AddTail(action);
    if (m_threads)
        LeaveCriticalSection(&m_busyLock);
}

void VmRenderContext::RemovePass(VmAction* action)
{
    if (m_threads)
        EnterCriticalSection(&m_busyLock);
    POSITION pos = m_passes.Find(action);
    if (pos)
        m_passes.RemoveAt(pos);
    if (m_threads)
        LeaveCriticalSection(&m_busyLock);
}

void VmRenderContext::AbandonPasses()
{
    if (m_threads)
        EnterCriticalSection(&m_busyLock);
    while (!m_passes.IsEmpty())
        m_passes.RemoveHead()->m_abandoned = 1;
    if (m_threads)
        LeaveCriticalSection(&m_busyLock);
}

void VmRenderContext::StopJobs()
{
    AbandonPasses();
    if (!m_threads)
        return;
    m_runFlag = 0;
    if (WorkerAlive()) {
        SetEvent(m_flushEvent);
        WaitForWorker();
    } else {
        FlushJobs();
    }
    // Every build asked for so far has ended or been dropped: none of them
    // can touch the instance tree afterwards.
    WaitForBuilds();
    m_runFlag = 1;
}

int VmRenderContext::QueueJob(VmInstance* instance)
{
    int added = 0;
    LockJobs();
    if (!m_jobs.Find(instance)) {
        m_jobs.AddTail(instance);
        added = 1;
    }
    UnlockJobs();
    if (m_threads)
        SetEvent(m_workEvent);
    return added;
}

VmInstance* VmRenderContext::TakeJob(int remove)
{
    LockJobs();
    VmInstance* job = nullptr;
    if (!m_jobs.IsEmpty())
        job = remove ? m_jobs.RemoveHead() : m_jobs.GetHead();
    UnlockJobs();
    return job;
}

void VmRenderContext::RemoveJob(VmInstance* instance)
{
    LockJobs();
    POSITION pos = m_jobs.Find(instance);
    if (pos)
        m_jobs.RemoveAt(pos);
    UnlockJobs();
}

void VmRenderContext::FlushJobs()
{
    LockJobs();
    m_jobs.RemoveAll();
    UnlockJobs();
}

void VmRenderContext::LockJobs()
{
    if (m_threads)
        EnterCriticalSection(&m_jobLock);
}

void VmRenderContext::UnlockJobs()
{
    if (m_threads)
        LeaveCriticalSection(&m_jobLock);
}

int VmRenderContext::SpendBudget(int cost)
{
    if (m_workBudget > 0 && m_workBudget + cost > kWorkBudget)
        return 0;
    m_workBudget += cost;
    return 1;
}

void VmRenderContext::IncrementBusy()
{
    if (!m_threads)
        return;
    EnterCriticalSection(&m_busyLock);
    ++m_busyCount;
    LeaveCriticalSection(&m_busyLock);
}

void VmRenderContext::DecrementBusy()
{
    if (!m_threads)
        return;
    EnterCriticalSection(&m_busyLock);
    --m_busyCount;
    LeaveCriticalSection(&m_busyLock);
}

int VmRenderContext::GetBusyCount()
{
    if (!m_threads)
        return 0;
    EnterCriticalSection(&m_busyLock);
    int count = m_busyCount;
    LeaveCriticalSection(&m_busyLock);
    return count;
}

DWORD WINAPI VmRenderContext::WorkerThreadProc(LPVOID parameter)
{
    VmRenderContext* context = static_cast<VmRenderContext*>(parameter);
    HANDLE events[3] = {context->m_workEvent, context->m_flushEvent, context->m_quitEvent};
    for (;;) {
        DWORD which = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 + 2 || (which != WAIT_OBJECT_0 && which != WAIT_OBJECT_0 + 1)) {
            if (which == WAIT_OBJECT_0 + 2)
                SetEvent(context->m_doneEvent);
            return 0;
        }
        // A flush and a quit outrank waiting work.
        if (WaitForSingleObject(context->m_quitEvent, 0) == WAIT_OBJECT_0) {
            SetEvent(context->m_doneEvent);
            return 0;
        }
        if (which == WAIT_OBJECT_0 + 1 || WaitForSingleObject(context->m_flushEvent, 0) == WAIT_OBJECT_0) {
            context->FlushJobs();
            SetEvent(context->m_doneEvent);
            continue;
        }
        while (context->m_runFlag) {
            VmInstance* job = context->TakeJob(1);
            if (!job)
                break;
            try {
                job->RunJob(context);
            } catch (const std::bad_alloc&) {
                context->OnOutOfMemory();
            }
            context->RemoveJob(job);
        }
    }
}

// A group without children (a world of only its header) has nothing to
// build, and is built at once on the caller's thread: handed to a build
// thread, it would wait for that thread to start, and starting a thread
// waits for the loader while the graphics driver is being loaded beside it,
// which for such a world is just when its page is to be drawn.
bool VmRenderContext::IsEmptyGroup(const VmInstance* instance)
{
    const VmGroupInstance* group = instance ? instance->AsGroup() : nullptr;
    return group && group->GetChildCount() == 0;
}

void VmRenderContext::Build(VmInstance* instance)
{
    if (!m_runFlag)
        return;
    if (!instance)
        instance = m_root;
    if (!m_threads || IsEmptyGroup(instance)) {
        BuildNow(instance);
        return;
    }
    if (instance == m_root)
        m_worldBuildBegan = SteadyMilliseconds();
    // The busy count covers the build from here on, so StopJobs cannot miss
    // one that no builder has taken yet.
    IncrementBusy();
    if (!m_builds.Add(instance)) {
        // No builder could start: the build runs here.
        BuildNow(instance);
        DecrementBusy();
    }
}

void VmRenderContext::RunBuild(VmInstance* instance)
{
    // A build queued before StopJobs lowered the run flag is dropped.
    if (m_runFlag)
        BuildNow(instance, false);
    DecrementBusy();
}

void VmRenderContext::BuildsBegun()
{
    if (m_view)
        m_view->PostProgress(VM_PROGRESS_COMPUTING);
}

void VmRenderContext::BuildsEnded()
{
    if (m_view)
        m_view->PostProgress(VM_PROGRESS_COMPLETE);
}

void VmRenderContext::BuildNow(VmInstance* instance, bool postStartAndEnd)
{
    VmBuildAction action(this);
    action.m_postStartAndEnd = postStartAndEnd;
    action.SetRoot(instance ? instance : m_root);
    AddPass(&action);
    action.Run();
    if (action.m_abandoned)
        return;  // the context may be gone: touch nothing
    RemovePass(&action);
    if (m_runFlag) {
        Lock();
        m_dirty = 1;
        Unlock();
    }
}

// ---- rendering and window ----

bool VmRenderContext::StepStopped()
{
    if (!m_runFlag)
        return true;
    const bool closing = GetCurrentThreadId() == m_uiThread ? CloseRequestedNow() : IsClosing();
    if (closing)
        NoteStoppedForClose(STOPPED_SCENE);
    return closing;
}

void VmRenderContext::MarkViewDirty()
{
    m_dirty = 1;
    if (m_view)
        InvalidateRect(m_view->GetHostWindow(), nullptr, FALSE);
}

void VmRenderContext::RenderFrame()
{
    if (!m_dirty)
        return;
    // A view about to close draws nothing more; the scene stays dirty for a
    // view whose close is refused.
    if (IsClosing())
        return;
    // A world's first picture waits a moment for its build: a world built
    // within that time is drawn once, whole, instead of part of it first,
    // which would hold the build up while it is drawn. Real time, as for
    // the build's stepping aside.
    constexpr int64_t kFirstPictureWait = 300;
    const bool building = GetBusyCount() != 0;
    const int64_t start = SteadyMilliseconds();
    if (m_firstPictureOwed && building && start - m_worldBuildBegan.load() < kFirstPictureWait)
        return;
    // While a build runs, pictures are paced by what they cost; the scene
    // stays dirty for a later tick.
    if (building && !m_firstPictureOwed && !m_pacer.MayDraw(start))
        return;
    // The scene stays dirty when a shape being built holds the lock: the
    // next tick tries again, and the build lets it in before its next shape.
    if (!LockUnlessBuilding()) {
        m_frameWaiting = 1;
        return;
    }
    m_workBudget = 0;
    m_firstPictureOwed = false;
    try {
        RenderFrameLocked();
    } catch (const std::bad_alloc&) {
        OnOutOfMemory();
    }
    Unlock();
    if (building)
        m_pacer.Drawn(start, SteadyMilliseconds());
    if (m_frameWaiting.exchange(0)) {
        std::lock_guard<std::mutex> guard(m_frameMutex);
        m_frameDrawn.notify_all();
    }
}

// The frame itself, with the render lock held by the caller.
void VmRenderContext::RenderFrameLocked()
{
    UpdateHeadlight();
    int dragging = m_view ? m_view->m_dragging : 0;
    if ((GetBusyCount() != 0 && !dragging) || m_paintOwed)
        InvalidateViewport();
    m_paintOwed = false;
    if (!dragging && m_device)
        rl_device_set_quality(m_device, kQuality);
    m_dirty = 0;
    if (m_sceneFrame) {
        m_deviceUsed = true;
        rl_frame_move(m_sceneFrame);
        rl_viewport_clear(m_viewport);
        rl_viewport_render(m_viewport, m_sceneFrame);
        rl_device_update(m_device);
    }
}

void VmRenderContext::InvalidateViewport()
{
    if (!m_sceneFrame || !m_viewport)
        return;
    Lock();
    rl_viewport_force_update(m_viewport, 0, 0, rl_device_get_width(m_device), rl_device_get_height(m_device));
    Unlock();
}

void VmRenderContext::HandlePaint(HDC dc)
{
    m_dirty = 1;
    if (!m_device)
        return;
    if (!LockUnlessBuilding()) {
        m_paintOwed = true;
        return;
    }
    rl_device_handle_paint(m_device, dc);
    Unlock();
}

void VmRenderContext::HandleActivate(int state)
{
    if (!m_device)
        return;
    Lock();
    rl_device_handle_activate(m_device, state);
    Unlock();
}

void VmRenderContext::Resize(int width, int height)
{
    // Without a device (its creation failed, for a window beyond the
    // engine's limit) a new size gets a new attempt.
    if (!m_view || !m_sceneFrame)
        return;
    Lock();
    if (width == 0 || height == 0) {
        RECT client{};
        GetClientRect(m_view->GetHostWindow(), &client);
        if (width == 0)
            width = client.right - client.left;
        if (height == 0)
            height = client.bottom - client.top;
    }
    float front = 0.0f;
    float back = kInitialBack;
    float field = 0.0f;
    if (m_viewport) {
        front = rl_viewport_get_front(m_viewport);
        back = rl_viewport_get_back(m_viewport);
        field = rl_viewport_get_field(m_viewport);
        rl_object_destroy(m_viewport);
        m_viewport = 0;
    }
    if (width <= 0)
        width = 10;
    if (height <= 0)
        height = 10;
    if (!m_device) {
        m_device = rl_create_window_device(m_view->GetHostWindow(), 0, width, height);
        if (m_device) {
            rl_device_set_driver_mode(m_device, kDriverMode);
            rl_device_set_quality(m_device, kQuality);
        }
    } else if (rl_device_get_width(m_device) < width || rl_device_get_height(m_device) < height) {
        int dither = rl_device_get_dither(m_device);
        int quality = rl_device_get_quality(m_device);
        int driverMode = rl_device_get_driver_mode(m_device);
        int shades = rl_device_get_shades(m_device);
        int count = 0;
        RLDestroyCallback* callbacks = nullptr;
        void** args = nullptr;
        rl_object_get_destroy_callbacks(m_device, &count, &callbacks, &args);
        for (int i = 0; i < count; ++i)
            rl_object_delete_destroy_callback(m_device, callbacks[i], args[i]);
        rl_object_destroy(m_device);
        m_device = rl_create_window_device(m_view->GetHostWindow(), 0, width, height);
        if (m_device) {
            for (int i = 0; i < count; ++i)
                rl_object_add_destroy_callback(m_device, callbacks[i], args[i]);
            rl_device_set_dither(m_device, dither);
            rl_device_set_quality(m_device, quality);
            rl_device_set_driver_mode(m_device, driverMode);
            rl_device_set_shades(m_device, shades);
        }
        rl_free(callbacks);
        rl_free(args);
    }
    if (m_device) {
        m_viewport = rl_create_viewport(m_device, m_cameraFrame, 0, 0, width, height);
        rl_viewport_set_back(m_viewport, back);
        if (front > 0.0f)
            rl_viewport_set_front(m_viewport, front);
        if (field > 0.0f)
            rl_viewport_set_field(m_viewport, field);
        // The camera's projection, clip distances and field follow the new
        // viewport at once.
        if (m_currentCamera) {
            if (VmCameraData* camera = dynamic_cast<VmCameraData*>(m_currentCamera->getNodeData()))
                if (!camera->m_needsBind)
                    camera->Apply();
        }
    }
    m_dirty = 1;
    Unlock();
}

// ---- engine lock ----

void VmRenderContext::Lock()
{
    if (!m_threads)
        return;
    if (TryEnterCriticalSection(&m_renderLock))
        return;
    // Most likely a build thread holds it for the shape it is making, and
    // it takes the lock again as soon as that shape is done: the lock is not
    // fair, so a thread waiting here (the user-interface thread moving the
    // camera for a held key) could wait for the whole build. While someone
    // waits, build threads step aside before their next shape.
    ++m_lockWaiting;
    EnterCriticalSection(&m_renderLock);
    if (--m_lockWaiting == 0) {
        std::lock_guard<std::mutex> guard(m_frameMutex);
        m_frameDrawn.notify_all();
    }
}

void VmRenderContext::Unlock()
{
    if (m_threads)
        LeaveCriticalSection(&m_renderLock);
}

void VmRenderContext::StepAsideForFrame()
{
    // Real time, not the window system's clock: the frame comes on the next
    // render tick, and a view whose ticks have stopped must not stop the
    // build.
    constexpr auto kLongestWait = std::chrono::milliseconds(100);
    if (!m_frameWaiting.load() && !m_lockWaiting.load())
        return;
    std::unique_lock<std::mutex> lock(m_frameMutex);
    m_frameDrawn.wait_for(lock, kLongestWait,
                          [this] { return m_frameWaiting.load() == 0 && m_lockWaiting.load() == 0; });
    m_frameWaiting = 0;
}

bool VmRenderContext::LockUnlessBuilding()
{
    if (!m_threads)
        return true;
    if (GetBusyCount() == 0) {
        EnterCriticalSection(&m_renderLock);
        return true;
    }
    return TryEnterCriticalSection(&m_renderLock) != FALSE;
}

void VmRenderContext::OnOutOfMemory()
{
    m_outOfMemory = 1;
    if (m_view)
        m_view->PostProgress(VM_PROGRESS_OUT_OF_MEMORY);
}

// ---- traversal support ----

QvNode* VmRenderContext::GetAttribute(QvTraversalState* state, int stack) const
{
    if (state && stack >= 0 && stack < kStackCount && state->tops[stack])
        return state->tops[stack]->node;
    return GetDefaultNode(stack);
}

void VmRenderContext::ResetMatrixStack()
{
    if (!m_matrixStack)
        return;
    m_matrixStack->clear();
    m_matrixStack->emplace_back();
}

void VmRenderContext::PushMatrix()
{
    if (!m_matrixStack)
        return;
    if (m_matrixStack->empty())
        m_matrixStack->emplace_back();
    else
        m_matrixStack->push_back(m_matrixStack->back());
}

void VmRenderContext::PopMatrix()
{
    if (m_matrixStack && !m_matrixStack->empty())
        m_matrixStack->pop_back();
}

void VmRenderContext::MultMatrix(const VmMatrix4& m)
{
    if (!m_matrixStack)
        return;
    if (m_matrixStack->empty())
        m_matrixStack->emplace_back();
    VmMatrix4 product;
    m.Multiply(product, m_matrixStack->back());
    m_matrixStack->back() = product;
}

VmMatrix4 VmRenderContext::GetMatrix() const
{
    if (!m_matrixStack || m_matrixStack->empty())
        return VmMatrix4();
    return m_matrixStack->back();
}

void VmRenderContext::SetMatrix(const VmMatrix4& m)
{
    if (!m_matrixStack)
        return;
    if (m_matrixStack->empty())
        m_matrixStack->push_back(m);
    else
        m_matrixStack->back() = m;
}

VmSphereTessellation* VmRenderContext::GetSphereTessellation(int level)
{
    if (level > 9)
        level = 10;
    if (level <= 1)
        level = 1;
    if (!m_sphereCache[level])
        m_sphereCache[level] = VmNewSphereTessellation(level);
    return m_sphereCache[level];
}

// ---- cameras ----

void VmRenderContext::MakeDefaultCamera()
{
    QvPerspectiveCamera* previous = m_defaultCamera;
    bool wasCurrent = m_currentCamera == previous;
    m_defaultCamera = new QvPerspectiveCamera;
    // The default camera stands at the top of the scene: identity matrix,
    // whatever the stack holds now.
    std::vector<VmMatrix4>* saved = m_matrixStack;
    std::vector<VmMatrix4> identity(1);
    m_matrixStack = &identity;
    {
        VmBuildState state(m_view);
        m_defaultCamera->traverse(&state);
    }
    m_matrixStack = saved;
    if (previous) {
        if (m_currentCamera == previous)
            m_currentCamera = nullptr;
        previous->removeReference();
    }
    if (wasCurrent)
        SelectCamera(m_defaultCamera);
}

void VmRenderContext::SelectCamera(QvNode* node)
{
    if (!node)
        node = m_defaultCamera;
    m_currentCamera = node;
    if (!node)
        return;
    if (VmCameraData* camera = dynamic_cast<VmCameraData*>(node->getNodeData()))
        camera->Bind();
}

void VmRenderContext::GetCameraPosition(float position[3]) const
{
    position[0] = position[1] = position[2] = 0.0f;
    if (!m_currentCamera)
        return;
    const VmCameraData* camera = dynamic_cast<const VmCameraData*>(m_currentCamera->getNodeData());
    if (!camera)
        return;
    // The camera's position in world coordinates, where the instances'
    // transforms lead.
    float local[3] = {camera->m_position.x, camera->m_position.y, camera->m_position.z};
    camera->m_world.TransformPoint(position, local);
}

int VmRenderContext::GetMovementMode() const
{
    int scene = m_view ? m_view->m_sceneMovementMode : -1;
    const VmMazeSettings* settings = m_view ? m_view->m_settings : nullptr;
    if (!settings)
        return scene < 0 ? 0 : scene;
    if (scene == -1 || settings->m_movementOverride)
        return settings->m_movementMode;
    return scene;
}

// ---- headlight ----

void VmRenderContext::CreateHeadlight()
{
    Lock();
    if (m_cameraFrame) {
        if (!m_headlightFrame) {
            m_headlightFrame = rl_create_frame(m_cameraFrame);
            rl_object_add_destroy_callback(m_headlightFrame, OnHeadlightDestroyed, this);
            static const int kTypes[] = {RL_LIGHT_DIRECTIONAL, RL_LIGHT_DIRECTIONAL, RL_LIGHT_DIRECTIONAL,
                                         RL_LIGHT_AMBIENT};
            for (int type : kTypes) {
                RLLight light = rl_create_light(type, 0.5f, 0.5f, 0.5f);
                rl_frame_add_light(m_headlightFrame, light);
            }
        }
        UpdateHeadlight();
    }
    Unlock();
}

void VmRenderContext::UpdateHeadlight()
{
    Lock();
    if (m_view && m_sceneFrame && m_headlightFrame) {
        int count = 0;
        RLLight* lights = nullptr;
        rl_frame_get_lights(m_headlightFrame, &count, &lights);
        if (count != 0) {
            const VmMazeSettings* settings = m_view->m_settings;
            float b = 1.0f;
            if (settings)
                b = settings->m_headlightOn ? settings->m_headlightBrightness : 0.0f;
            int n = count > 1 ? count - 1 : 1;
            RLColor colour = rl_create_color_rgba(b, b, b, 1.0f);
            for (int i = 0; i < n; ++i)
                rl_light_set_color_rgb(lights[i], colour);
            if (count > 1) {
                float g = float(n) * 0.21f * b;
                rl_light_set_color_rgb(lights[count - 1], rl_create_color_rgba(g, g, g, 1.0f));
            }
        }
        rl_free(lights);
    }
    Unlock();
}

void VmRenderContext::OnHeadlightDestroyed(RLObject, void* context)
{
    static_cast<VmRenderContext*>(context)->m_headlightFrame = 0;
}

// ---- picking ----

int VmRenderContext::PickAnchor(int x, int y, VmAnchor** anchor)
{
    *anchor = nullptr;
    if (!m_viewport)
        return 0;
    Lock();
    int result = 0;
    RLVisual visual = 0;
    RLFrame frame = 0;
    if (rl_viewport_pick_visual(m_viewport, x, y, &visual, &frame) == RLERR_NONE) {
        VmInstance* instance = static_cast<VmInstance*>(rl_object_get_app_data(frame));
        for (; instance; instance = instance->GetParent()) {
            QvNode* node = instance->GetNode();
            if (!node || VmNodeType(node) != QV_WWW_ANCHOR)
                continue;
            VmAnchorInstance* anchorInstance = dynamic_cast<VmAnchorInstance*>(instance);
            if (!anchorInstance)
                continue;
            result = 1;
            *anchor = anchorInstance->m_anchor;
            if (anchorInstance->IsPointMap())
                PickedPoint(m_viewport, x, y, frame, rl_frame_get_parent(frame), true, anchorInstance->m_anchor->m_point);
            break;
        }
    }
    Unlock();
    return result;
}

float VmRenderContext::GetDistanceAhead()
{
    if (!m_viewport)
        return 1000.0f;
    Lock();
    float distance = 1000.0f;
    int x = rl_viewport_get_width(m_viewport) / 2;
    int y = rl_viewport_get_height(m_viewport) / 2;
    RLVisual visual = 0;
    RLFrame frame = 0;
    if (rl_viewport_pick_visual(m_viewport, x, y, &visual, &frame) == RLERR_NONE) {
        float point[3];
        PickedPoint(m_viewport, x, y, frame, 0, false, point);  // world coordinates
        RLVector world{point[0], point[1], point[2]};
        RLVector local{};
        rl_frame_inverse_transform(m_cameraFrame, &local, &world);
        float length = VmVec3(local.x, local.y, local.z).Length();
        distance = length - rl_viewport_get_front(m_viewport);
        if (distance <= 0.0f)
            distance = 0.0f;
    }
    Unlock();
    return distance;
}
