// World load requests: a load thread for large files where threads run, at
// once otherwise; missing and empty files; cancellation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "SceneHost.h"

namespace {

std::string WriteWorld(const std::string& name, size_t size)
{
    const char* dir = std::getenv("PALIX_TEST_OUT");
    std::string path = std::string(dir ? dir : ".") + "/" + std::to_string(getpid()) + "-" + name;
    std::string text = "#VRML V1.0 ascii\nSeparator { Info { } }\n";
    if (size == 0)
        text.clear();
    std::string pad = "#";
    while (size > 0 && text.size() + pad.size() + 1 < size)
        pad += "y";
    if (size > 0)
        text = (text + pad + "\n").substr(0, size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// The load request a WM_USER+0x195 carries, taken off the queue.
VmLoadRequest* TakeLoaded()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_VM_SCENE_LOADED)
            return reinterpret_cast<VmLoadRequest*>(msg.lParam);
        DispatchMessageA(&msg);
    }
    return nullptr;
}

struct SizeRow {
    size_t size;
    bool threadedWithThreads;
};

TEST(LoadRequest, ThreadForLargeFilesOnly)
{
    const SizeRow rows[] = {{2047, false}, {2048, true}, {100000, true}};
    SceneHost host(16, 16);
    if (host.Threads())
        host.m_loadDoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (const SizeRow& row : rows) {
        std::string path = WriteWorld("load_size.wrl", row.size);
        VmLoadRequest* request = new VmLoadRequest(&host, "file:load_size.wrl", path.c_str());
        ASSERT_EQ(request->Start(1), 1);
        EXPECT_EQ(request->IsThreaded(), host.Threads() && row.threadedWithThreads) << row.size;
        EXPECT_EQ(TakeLoaded(), request) << row.size;
        if (host.m_loadDoneEvent) {
            EXPECT_EQ(WaitForSingleObject(host.m_loadDoneEvent, INFINITE), WAIT_OBJECT_0);
        }
        EXPECT_EQ(request->GetState(), VmLoadRequest::STATE_POSTED);
        EXPECT_EQ(request->m_parseOk, 1);
        VmReleaseTree(&host, request->m_root);
        delete request;
        std::remove(path.c_str());
    }
}

TEST(LoadRequest, MissingAndEmptyFiles)
{
    SceneHost host(16, 16);
    VmLoadRequest* missing = new VmLoadRequest(&host, "x", "/nonexistent/world.wrl");
    EXPECT_EQ(missing->Start(1), 0);
    EXPECT_EQ(missing->GetState(), VmLoadRequest::STATE_MADE);
    delete missing;
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_VM_SCENE_LOADED, WM_VM_SCENE_LOADED, PM_NOREMOVE));

    std::string path = WriteWorld("load_empty.wrl", 0);
    VmLoadRequest* empty = new VmLoadRequest(&host, "x", path.c_str());
    EXPECT_EQ(empty->Start(1), 1);
    EXPECT_EQ(TakeLoaded(), empty);
    EXPECT_EQ(empty->m_parseOk, 0);
    EXPECT_EQ(empty->m_root, nullptr);
    delete empty;
    std::remove(path.c_str());
    // The view keeps its scene when a load fails.
    ASSERT_TRUE(host.LoadText("Separator { }"));
    QvNode* root = host.m_root;
    EXPECT_FALSE(host.LoadFile("/nonexistent/world.wrl"));
    EXPECT_EQ(host.m_root, root);
    EXPECT_EQ(host.m_sceneGeneration, 1);
}

TEST(LoadRequest, CancelledParseEndsWithoutAMessage)
{
    SceneHost host(16, 16);
    if (!host.Threads())
        GTEST_SKIP() << "every world is parsed at once on Win32s";
    host.m_loadDoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::string path = WriteWorld("load_cancel.wrl", 4000000);
    VmLoadRequest* request = new VmLoadRequest(&host, "x", path.c_str());
    ASSERT_EQ(request->Start(1), 1);
    request->Cancel();
    WaitForSingleObject(host.m_loadDoneEvent, INFINITE);
    int32_t state = request->GetState();
    // Cancelled before the parse ended: state 4 and nothing posted; a parse
    // that won the race posted as usual.
    MSG msg;
    bool posted = PeekMessageA(&msg, nullptr, WM_VM_SCENE_LOADED, WM_VM_SCENE_LOADED, PM_REMOVE);
    EXPECT_EQ(posted, state == VmLoadRequest::STATE_POSTED);
    EXPECT_TRUE(state == VmLoadRequest::STATE_CANCELLED || state == VmLoadRequest::STATE_POSTED);
    VmReleaseTree(&host, request->m_root);
    delete request;
    std::remove(path.c_str());
}

TEST(LoadRequest, DeletingWaitsForTheLoadThread)
{
    SceneHost host(16, 16);
    // A large world of nothing but a comment: whatever the parse reaches,
    // it gives no tree, so the request can be deleted while it runs.
    const char* dir = std::getenv("PALIX_TEST_OUT");
    std::string path = std::string(dir ? dir : ".") + "/" + std::to_string(getpid()) + "-load_delete.wrl";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "#VRML V1.0 ascii\n#" << std::string(200000, 'z') << "\n";
    VmLoadRequest* request = new VmLoadRequest(&host, "x", path.c_str());
    ASSERT_EQ(request->Start(1), 1);
    // The destructor joins the load thread before anything goes.
    delete request;
    // A message the parse posted meanwhile is the deleter's to drop.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_VM_SCENE_LOADED, WM_VM_SCENE_LOADED, PM_REMOVE)) {
    }
    std::remove(path.c_str());
}

}  // namespace
