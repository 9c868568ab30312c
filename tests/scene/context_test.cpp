// The render context: the build pass and its stopping, jobs and the work
// budget, the matrix stack, attributes, resizing and device creation, and
// inline worlds built under every use.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "SceneHost.h"

namespace {

// What the instances of a test tree report; outlives the instances.
struct Record {
    std::atomic<int> built{0};
    std::vector<std::pair<int, int>> visits;  // (id, phase) of each Build
    int postAt = -1;                          // the id that posts WM_APP
    std::set<long> threads;                   // the kernel ids of the threads that built
    HWND window = nullptr;
};

// A leaf that builds like a shape: Yield, its work, Tick, unlock.
class TestShape : public VmInstance {
public:
    TestShape(Record* record, int id) : m_record(record), m_id(id) {}
    int Build(VmRenderContext* context, VmAction* action) override
    {
        Record* record = m_record;
        int id = m_id;
        if (!action->Yield())
            return 0;  // this instance may be gone: nothing of it is touched
        ++record->built;
        record->visits.emplace_back(id, action->m_phase);
        record->threads.insert(long(syscall(SYS_gettid)));
        if (id == record->postAt)
            PostMessageA(record->window, WM_APP, 0, 0);
        action->Tick();
        context->Unlock();
        return 1;
    }

private:
    Record* m_record;
    int m_id;
};

class TestGroup : public VmGroupInstance {
public:
    TestGroup(Record* record, int id) : m_record(record), m_id(id) {}
    int Build(VmRenderContext*, VmAction* action) override
    {
        m_record->visits.emplace_back(m_id, action->m_phase);
        return 1;
    }

private:
    Record* m_record;
    int m_id;
};

// A group of count test shapes, ids 1..count; the group is id 0.
VmGroupInstance* MakeTree(VmRenderContext* context, Record* record, int count)
{
    TestGroup* group = new TestGroup(record, 0);
    group->m_context = context;
    for (int i = 1; i <= count; ++i) {
        TestShape* shape = new TestShape(record, i);
        shape->m_context = context;
        group->AddChild(shape);
    }
    return group;
}

TEST(BuildPass, VisitsChildrenThenTheGroup)
{
    SceneHost host(16, 16);
    Record record;
    VmRenderContext& context = host.Context();
    context.SetRoot(MakeTree(&context, &record, 3));
    host.progress.clear();
    ++host.m_pendingCompletes;
    context.Build(nullptr);
    host.WaitForBuild();
    std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 2}, {3, 2}, {0, 1}};
    EXPECT_EQ(record.visits, expected);
    EXPECT_EQ(host.progress, (std::vector<int>{VM_PROGRESS_COMPUTING, VM_PROGRESS_COMPLETE}));
    EXPECT_EQ(context.m_progressCount, 3);
    EXPECT_EQ(context.m_dirty, 1);
    EXPECT_EQ(context.GetBusyCount(), 0);
}

TEST(BuildPass, WithoutARootPostsAndBuildsNothing)
{
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    host.progress.clear();
    ++host.m_pendingCompletes;
    context.Build(nullptr);
    host.WaitForBuild();
    EXPECT_EQ(host.progress, (std::vector<int>{VM_PROGRESS_COMPUTING, VM_PROGRESS_COMPLETE}));
    // With the run flag clear nothing starts at all.
    Record record;
    context.SetRoot(MakeTree(&context, &record, 2));
    host.progress.clear();
    context.m_runFlag = 0;
    context.Build(nullptr);
    context.m_runFlag = 1;
    host.PumpMessages();
    EXPECT_TRUE(host.progress.empty());
    EXPECT_EQ(record.built, 0);
}

// A scene replaced while its build is under way: the pass stops at its next
// shape and nothing of the freed tree is touched (AddressSanitizer watches).
TEST(BuildPass, SceneReplacedMidPass)
{
    constexpr int kCount = 3000;
    constexpr int kPostAt = 5;
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    Record record;
    record.postAt = kPostAt;
    record.window = host.GetHostWindow();
    bool replaced = false;
    host.onAppMessage = [&](UINT, WPARAM, LPARAM) {
        // The view's SetScene: the old instances go.
        context.Reset();
        replaced = true;
    };
    context.SetRoot(MakeTree(&context, &record, kCount));
    ++host.m_pendingCompletes;
    context.Build(nullptr);
    MSG msg;
    while (!replaced && GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
    host.WaitForBuild();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(context.m_root, nullptr);
    EXPECT_EQ(context.GetBusyCount(), 0);
    EXPECT_GE(record.built, kPostAt);
    if (!host.Threads()) {
        // The message is dispatched in the next shape's Yield.
        EXPECT_EQ(record.built, kPostAt);
    }
    EXPECT_LE(record.built, kCount);
    // The context still works: a new tree builds in full.
    Record next;
    context.SetRoot(MakeTree(&context, &next, 3));
    ++host.m_pendingCompletes;
    context.Build(nullptr);
    host.WaitForBuild();
    EXPECT_EQ(next.built, 3);
}

// A world of many inline uses asks for a build per use: the builds share a
// few threads instead of starting one each (kernel thread ids, which are not
// reused as quickly as a finished thread's handle), and their progress still
// begins with "computing" and ends with "complete".
TEST(BuildPass, ManyBuildsShareAFewThreads)
{
    constexpr int kCount = 2000;
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    Record record;
    VmGroupInstance* root = MakeTree(&context, &record, kCount);
    context.SetRoot(root);
    host.WaitForBuild();
    record.threads.clear();
    host.progress.clear();
    for (int i = 0; i < kCount; ++i)
        context.Build(root->GetChild(i));
    host.WaitForBuild();
    EXPECT_EQ(record.built, kCount);
    EXPECT_EQ(context.GetBusyCount(), 0);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), VM_PROGRESS_COMPUTING);
    EXPECT_EQ(host.progress.back(), VM_PROGRESS_COMPLETE);
    if (host.Threads()) {
        EXPECT_LE(record.threads.size(), 4u);
    }
}

TEST(BuildPass, ALoadedWorldStopsAPassWithoutThreads)
{
    SceneHost host(16, 16);
    if (host.Threads())
        GTEST_SKIP() << "Win32s only";
    VmRenderContext& context = host.Context();
    Record record;
    context.SetRoot(MakeTree(&context, &record, 3));
    PostMessageA(host.GetHostWindow(), WM_VM_SCENE_LOADED, 0, 0);
    context.Build(nullptr);
    EXPECT_EQ(record.built, 0);
    // The message stays queued for the view.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_VM_SCENE_LOADED));
}

// A job that says when it runs and can be held.
class TestJob : public VmInstance {
public:
    TestJob() : started(CreateEventA(nullptr, FALSE, FALSE, nullptr)), go(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}
    ~TestJob() override
    {
        CloseHandle(started);
        CloseHandle(go);
    }
    int RunJob(VmRenderContext*) override
    {
        SetEvent(started);
        WaitForSingleObject(go, INFINITE);
        ++runs;
        return 1;
    }
    HANDLE started;
    HANDLE go;
    std::atomic<int> runs{0};
};

TEST(Jobs, QueueWakesTheWorkerAndStopWaitsForTheJob)
{
    SceneHost host(16, 16);
    if (!host.Threads())
        GTEST_SKIP() << "no worker on Win32s";
    VmRenderContext& context = host.Context();
    TestJob job;
    ResetEvent(job.go);
    EXPECT_EQ(context.QueueJob(&job), 1);
    // The worker takes it at once, without a frame.
    WaitForSingleObject(job.started, INFINITE);
    EXPECT_EQ(context.QueueJob(&job), 1);  // taken off the list while it runs
    EXPECT_EQ(context.QueueJob(&job), 0);
    SetEvent(job.go);
    context.StopJobs();
    // Stopping waited for the running job and dropped the queued one.
    EXPECT_GE(job.runs, 1);
    EXPECT_EQ(context.TakeJob(0), nullptr);
    // An empty queue and no build: StopJobs returns once the worker answers.
    context.StopJobs();
    EXPECT_EQ(context.m_runFlag, 1);
}

TEST(Jobs, WorkBudgetOfAFrame)
{
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    context.m_workBudget = 0;
    EXPECT_EQ(context.SpendBudget(60), 1);
    EXPECT_EQ(context.SpendBudget(1), 0);
    // RenderFrame without the dirty flag leaves the budget alone.
    context.m_dirty = 0;
    context.RenderFrame();
    EXPECT_EQ(context.m_workBudget, 60);
    context.MarkDirty();
    context.RenderFrame();
    EXPECT_EQ(context.SpendBudget(30), 1);
    EXPECT_EQ(context.SpendBudget(30), 0);
}

TEST(Context, MatrixStack)
{
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    context.ResetMatrixStack();
    EXPECT_EQ(context.GetMatrixDepth(), 1);
    float translate[16];
    VmTranslationMatrix(1, 0, 0, translate);
    context.MultMatrix(VmMatrix4(translate));
    context.PushMatrix();
    EXPECT_EQ(context.GetMatrixDepth(), 2);
    // m acts before what is on the stack: scale first, then translate.
    float scale[16];
    VmScaleMatrix(2, 2, 2, scale);
    context.MultMatrix(VmMatrix4(scale));
    VmVec3 p;
    context.GetMatrix().TransformPoint(p, VmVec3(1, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    context.PopMatrix();
    context.GetMatrix().TransformPoint(p, VmVec3(1, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    context.ResetMatrixStack();
    context.GetMatrix().TransformPoint(p, VmVec3(1, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 1.0f);
}

TEST(Context, AttributesOfEmptyStacks)
{
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    VmBuildState state(&host);
    EXPECT_EQ(context.GetAttribute(&state, QvTraversalState::CAMERA), nullptr);
    EXPECT_EQ(context.GetAttribute(&state, QvTraversalState::LIGHTS), nullptr);
    const int types[] = {QV_BASE_COLOR, QV_COORDINATE3, QV_FONT_STYLE, QV_INFO, QV_MATERIAL_BINDING, QV_MATERIAL,
                         QV_NORMAL_BINDING, QV_NORMAL, QV_SHAPE_HINTS, QV_TEXTURE2, QV_TEXTURE2_TRANSFORM,
                         QV_TEXTURE_COORDINATE2, QV_SCALE};
    const int stacks[] = {13, 1, 12, 14, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 13; ++i) {
        QvNode* node = context.GetAttribute(&state, stacks[i]);
        ASSERT_NE(node, nullptr) << stacks[i];
        EXPECT_EQ(VmNodeType(node), types[i]) << stacks[i];
        // BaseColor does nothing in any pass, so it has no data.
        if (types[i] != QV_BASE_COLOR) {
            EXPECT_NE(node->getNodeData(), nullptr) << stacks[i];
        }
    }
    // A pushed element wins over the default.
    QvMaterial material;
    state.Push(QvTraversalState::MATERIAL, &material);
    EXPECT_EQ(context.GetAttribute(&state, QvTraversalState::MATERIAL), &material);
}

TEST(Context, ResizeKeepsALargerDevice)
{
    SceneHost host(64, 48);
    VmRenderContext& context = host.Context();
    ASSERT_NE(context.m_device, 0);
    // Resize(0, 0) takes the client size.
    context.Resize(0, 0);
    EXPECT_EQ(rl_viewport_get_width(context.m_viewport), 64);
    EXPECT_EQ(rl_viewport_get_height(context.m_viewport), 48);
    RLDevice device = context.m_device;
    host.ResizeWindow(32, 16);
    EXPECT_EQ(context.m_device, device);
    EXPECT_EQ(rl_viewport_get_width(context.m_viewport), 32);
    EXPECT_EQ(rl_viewport_get_height(context.m_viewport), 16);
    host.ResizeWindow(80, 48);
    EXPECT_NE(context.m_device, device);
    EXPECT_EQ(rl_device_get_width(context.m_device), 80);
    // A client area of nothing gives a 10 x 10 viewport.
    host.ResizeWindow(0, 0);
    EXPECT_EQ(rl_viewport_get_width(context.m_viewport), 10);
    EXPECT_EQ(rl_viewport_get_height(context.m_viewport), 10);
}

TEST(Context, FailedDeviceIsRetriedAlone)
{
    SceneHost host(5000, 8);
    VmRenderContext& context = host.Context();
    // Beyond the engine's limit: no device, but frames and default nodes.
    EXPECT_EQ(context.m_device, 0);
    EXPECT_EQ(context.m_viewport, 0);
    ASSERT_NE(context.m_sceneFrame, 0);
    QvNode** defaults = context.m_defaultNodes;
    RLFrame scene = context.m_sceneFrame;
    ASSERT_NE(defaults, nullptr);
    QvNode* material = defaults[QvTraversalState::MATERIAL];
    host.InitDevice();
    EXPECT_EQ(context.m_defaultNodes, defaults);
    EXPECT_EQ(defaults[QvTraversalState::MATERIAL], material);
    EXPECT_EQ(context.m_sceneFrame, scene);
    EXPECT_EQ(context.GetMatrixDepth(), 1);
    // Back under the limit, the view gets its device again.
    host.ResizeWindow(40, 30);
    EXPECT_NE(context.m_device, 0);
    ASSERT_NE(context.m_viewport, 0);
    EXPECT_EQ(rl_viewport_get_width(context.m_viewport), 40);
    ASSERT_TRUE(host.LoadText("Separator { PerspectiveCamera { position 0 0 5 } Material { diffuseColor 1 0 0 } Cube { } }"));
    host.Render();
    EXPECT_NE(host.Pixel(20, 15), 0u);
}

TEST(Context, InlineWorldBuiltOnceUnderEachUse)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText(
        "Separator { Separator { Translation { translation -2 0 0 } DEF W WWWInline { name \"a.wrl\" } } "
        "Translation { translation 2 0 0 } USE W }"));
    VmRenderContext& context = host.Context();
    QvWWWInline* node = static_cast<QvWWWInline*>(FindNamed("W"));
    ASSERT_NE(node, nullptr);
    VmInlineData* data = dynamic_cast<VmInlineData*>(node->getNodeData());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->instances.GetCount(), 2);
    // What the matrix stack holds now is back after the arrival.
    float shift[16];
    VmTranslationMatrix(7, 0, 0, shift);
    context.SetMatrix(VmMatrix4(shift));
    int depth = context.GetMatrixDepth();
    QvNode* world = ParseWorld("DEF Inner Cube { }");
    ASSERT_NE(world, nullptr);
    node->getChildList()->append(world);
    ++host.m_pendingCompletes;
    ++host.m_pendingCompletes;
    data->BuildArrivedWorld(&host, world);
    host.WaitForBuild();
    EXPECT_EQ(context.GetMatrixDepth(), depth);
    VmVec3 p;
    context.GetMatrix().TransformPoint(p, VmVec3(0, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    // One cube under each use, at that use's place.
    VmNodeData* cubeData = world->getNodeData();
    ASSERT_NE(cubeData, nullptr);
    ASSERT_EQ(cubeData->instances.GetCount(), 2);
    const float expectedX[2] = {-2.0f, 2.0f};
    POSITION pos = cubeData->instances.GetHeadPosition();
    for (int i = 0; pos; ++i) {
        VmShape* cube = dynamic_cast<VmShape*>(cubeData->instances.GetNext(pos));
        ASSERT_NE(cube, nullptr);
        cube->GetTransform().TransformPoint(p, VmVec3(0, 0, 0));
        EXPECT_FLOAT_EQ(p.x, expectedX[i]);
        EXPECT_NE(cube->m_mesh, 0);
        VmInlineInstance* parent = nullptr;
        POSITION at = data->instances.FindIndex(i);
        parent = dynamic_cast<VmInlineInstance*>(data->instances.GetAt(at));
        EXPECT_EQ(cube->GetParent(), parent);
    }
}

}  // namespace

namespace {

// An inline world arriving while a build thread walks the tree that holds
// the inline instance (ThreadSanitizer watches the child lists).
TEST(Context, InlineWorldArrivingDuringABuild)
{
    SceneHost host(16, 16);
    std::string world = "Separator { DEF W WWWInline { } ";
    for (int i = 0; i < 400; ++i)
        world += "Cube { } ";
    world += "USE W }";
    ASSERT_TRUE(host.LoadText(world));
    VmRenderContext& context = host.Context();
    QvWWWInline* node = static_cast<QvWWWInline*>(FindNamed("W"));
    VmInlineData* data = dynamic_cast<VmInlineData*>(node->getNodeData());
    ASSERT_NE(data, nullptr);
    // A second pass over the whole tree (every shape built already) runs
    // while the inline world is hung under both uses.
    ++host.m_pendingCompletes;
    context.Build(nullptr);
    QvNode* arrived = ParseWorld("Separator { Cube { } Cube { } }");
    ASSERT_NE(arrived, nullptr);
    node->getChildList()->append(arrived);
    host.m_pendingCompletes += 2;
    data->BuildArrivedWorld(&host, arrived);
    host.WaitForBuild();
    POSITION pos = data->instances.GetHeadPosition();
    while (pos) {
        VmGroupInstance* instance = dynamic_cast<VmGroupInstance*>(data->instances.GetNext(pos));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetChildCount(), 1);
    }
}

}  // namespace
