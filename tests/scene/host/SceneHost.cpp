/*
 * Gives tests a real window, a render context and a way to load worlds, all driven by the caller's
 * message loop. A load starts a request and dispatches messages until its result arrives; the
 * handler then passes the parsed tree to SetScene, which scans it, attaches it, waits for the
 * build and only then releases the previous tree. Progress codes take the same route through the
 * window procedure. Render fills the pixel buffer, so it has to run before pixels are read or
 * saved. The remaining helpers turn frames and pixels into text and compare it with reference
 * files.
 */
#include "SceneHost.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "PalixPng.h"
#include "rl_test_mesh.h"
#include "vrml/QvNodes.h"
#include "vrml/QvReader.h"
#include "vrml/VmStreamSource.h"

namespace {

const char kClassName[] = "SceneHostView";

// The host pointer is null until the constructor stores it and again once the destructor clears
// it, so messages sent while the window is created or destroyed get the default handling.
LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SceneHost* host = reinterpret_cast<SceneHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (host) {
        if (msg == WM_VM_PROGRESS || msg == WM_VM_SCENE_LOADED || msg == WM_VM_SHOW_MESSAGE)
            return host->OnMessage(msg, wParam, lParam);
        if (msg >= WM_APP && host->onAppMessage) {
            host->onAppMessage(msg, wParam, lParam);
            return 0;
        }
        if (msg == WM_SIZE) {
            host->Context().Resize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterHostClass()
{
    // A window class can be registered under one name only once per process, while a test program
    // makes many hosts.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    registered = true;
}

}  // namespace

QvNode* ParseWorld(const std::string& text)
{
    // rfind with position 0 matches only at the very start, so a header further down in the text
    // does not count.
    std::string full = text.rfind("#VRML", 0) == 0 ? text : "#VRML V1.0 ascii\n" + text;
    std::istringstream stream(full);
    VmStreamSource source(&stream);
    QvNode::initNameDictionary();
    // Stays null unless the reader stores a node, which is how a caller sees that nothing was
    // parsed.
    QvNode* root = nullptr;
    QvReadScene(&source, root);
    return root;
}

QvNode* FindNamed(const char* name)
{
    // Room for 64 nodes sharing the name; the last one filled in is returned, so a later DEF wins
    // over an earlier one.
    QvNode* nodes[64];
    int32_t count = QvNode::findNodesByName(QvNameRef(name), nodes, 64);
    return count > 0 ? nodes[count - 1] : nullptr;
}

std::string SceneData(const std::string& name)
{
    // The environment variable overrides the directory compiled in as the macro of the same name.
    // With /data as the root, "a.txt" gives /data/scene/a.txt.
    const char* root = std::getenv("PALIX_TEST_DATA");
    return std::string(root ? root : PALIX_TEST_DATA) + "/scene/" + name;
}

SceneHost::SceneHost(int width, int height) : m_width(width), m_height(height)
{
    // The base class sees the settings through this pointer, so it is set before InitDevice hands
    // the host to the context.
    m_settings = &m_settingsRecord;
    RegisterHostClass();
    m_window = CreateWindowExA(0, kClassName, "scene", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                               nullptr, nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    InitDevice();
}

SceneHost::~SceneHost()
{
    // The 3D view's destruction: loads let go, jobs stopped, scene
    // released, context shut down, then the window.
    for (VmLoadRequest* request : m_pending)
        request->Cancel();
    // A second loop, so that every request has been cancelled before the first wait. A tree may be
    // released only after its parse has ended.
    for (VmLoadRequest* request : m_pending) {
        request->WaitForParse();
        VmReleaseTree(this, request->m_root);
        delete request;
    }
    m_pending.clear();
    m_renderContext.StopJobs();
    PumpMessages();
    ClearScene();
    m_renderContext.Shutdown();
    delete m_sceneBox;
    m_sceneBox = nullptr;
    // Cut the link first: DestroyWindow sends messages synchronously, and they must not reach a
    // host that is being torn down.
    SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
    if (m_loadDoneEvent)
        CloseHandle(m_loadDoneEvent);
    if (!m_tempFile.empty())
        std::remove(m_tempFile.c_str());
}

// Posting only queues the code; progress and the pending count change later, when the window's
// thread dispatches the message.
void SceneHost::PostProgress(int code) { PostMessageA(m_window, WM_VM_PROGRESS, WPARAM(code), 0); }

// Nothing is fetched: the URL is recorded for the test, and the request, owned by this call, is
// deleted.
int SceneHost::OpenURL(const CString& url, VmUrlRequest* request, const char*)
{
    openedUrls.push_back(std::string(url));
    delete request;
    return 0;
}

void SceneHost::InitDevice()
{
    // Makes repeated calls harmless, which SetScene and OnSceneLoaded rely on when they call this
    // again.
    if (m_renderContext.m_device == 0)
        m_renderContext.Init(this);
}

LRESULT SceneHost::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_VM_PROGRESS:
        progress.push_back(int(wParam));
        // The test against zero keeps a completion nobody waits for from driving the count
        // negative.
        if (wParam == VM_PROGRESS_COMPLETE && m_pendingCompletes > 0)
            --m_pendingCompletes;
        return 1;
    case WM_VM_SCENE_LOADED:
        OnSceneLoaded(reinterpret_cast<VmLoadRequest*>(lParam));
        return 1;
    case WM_VM_SHOW_MESSAGE:
        // The message passes ownership of a new[] character array; the text is dropped unread.
        delete[] reinterpret_cast<char*>(lParam);
        return 1;
    }
    return 0;
}

bool SceneHost::LoadFile(const std::string& path)
{
    if (Threads() && !m_loadDoneEvent)
        m_loadDoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    VmLoadRequest* request = new VmLoadRequest(this, path.c_str(), path.c_str());
    // Listed before it starts, because OnSceneLoaded accepts a tree only from a request it finds
    // here. If the start fails, it is still the last entry, so pop_back removes the right one.
    m_pending.push_back(request);
    if (!request->Start(1)) {
        m_pending.pop_back();
        delete request;
        return false;
    }
    int before = m_loadedMessages;
    QvNode* rootBefore = m_root;
    MSG msg;
    // GetMessageA blocks until something arrives. OnSceneLoaded raises the counter, say from 2 to
    // 3, and that ends the loop; WM_QUIT ends it too.
    while (m_loadedMessages == before && GetMessageA(&msg, nullptr, 0, 0))
        DispatchMessageA(&msg);
    // The old tree is still alive while the new one is parsed, so the two roots cannot share an
    // address and a changed pointer means a new scene.
    return m_root != rootBefore;
}

bool SceneHost::LoadText(const std::string& text)
{
    if (m_tempFile.empty()) {
        const char* dir = std::getenv("PALIX_TEST_OUT");
        char name[64];
        // Process id and object address keep hosts that run at the same time from sharing a file.
        // One host reuses its name, and each load overwrites the text.
        std::snprintf(name, sizeof name, "/scenehost-%d-%p.wrl", int(getpid()), static_cast<void*>(this));
        m_tempFile = std::string(dir ? dir : ".") + name;
    }
    {
        // The inner scope closes the stream, so the whole text is in the file before LoadFile
        // opens it.
        std::ofstream out(m_tempFile, std::ios::binary | std::ios::trunc);
        if (text.rfind("#VRML", 0) != 0)
            out << "#VRML V1.0 ascii\n";
        out << text;
    }
    return LoadFile(m_tempFile);
}

void SceneHost::OnSceneLoaded(VmLoadRequest* request)
{
    if (!request)
        return;
    ++m_loadedMessages;
    bool found = false;
    for (size_t i = 0; i < m_pending.size(); ++i)
        if (m_pending[i] == request) {
            m_pending.erase(m_pending.begin() + ptrdiff_t(i));
            found = true;
            break;
        }
    // The result fields and the delete below need the parse to be over.
    request->WaitForParse();
    if (found && request->m_parseOk) {
        ++m_sceneGeneration;
        SetScene(request->m_root);
    } else if (request->m_root) {
        // A tree that will not be shown, from a failed parse or an unlisted request, is still
        // owned here and has to be released.
        InitDevice();
        VmReleaseTree(this, request->m_root);
    }
    delete request;
}

void SceneHost::SetScene(QvNode* root)
{
    QvNode* previous = m_root;
    m_root = root;
    // A new world, with a budget of its own, as in the 3D view.
    m_worldBudget.Reset();
    // Scan: hints and lights.
    {
        VmSceneScanState scan(this);
        InitDevice();
        if (root)
            root->traverse(&scan);
        m_backgroundColor = scan.m_backgroundColor;
        m_sceneMovementMode = scan.m_viewerHint;
        m_sceneCollisionMode = scan.m_collisionHint;
        m_lightOn = scan.m_lightOn;
        // With no light switched on by the scan, the headlight is forced on. The setting is not
        // put back, so it stays on for later worlds.
        if (!scan.m_lightOn && !m_settingsRecord.m_headlightOn)
            m_settingsRecord.m_headlightOn = 1;
    }
    m_rootInstance = m_renderContext.AttachScene(root);
    // Raised before the build can report, since OnMessage lowers the count only while it is above
    // zero.
    ++m_pendingCompletes;
    m_renderContext.Build(nullptr);
    m_renderContext.MarkDirty();
    WaitForBuild();
    // The old world goes once the new one is set.
    if (previous != root)
        VmReleaseTree(this, previous);
}

void SceneHost::ClearScene()
{
    m_renderContext.StopJobs();
    // The context lets go of the root before the tree and its instances are deleted, so it keeps
    // no pointer to freed instances.
    m_renderContext.SetRoot(nullptr);
    m_rootInstance = nullptr;
    VmReleaseTree(this, m_root);
    m_root = nullptr;
}

void SceneHost::WaitForBuild()
{
    // Without threads a build posts progress 1 at its end, at once; the
    // build threads say it once for a run of queued builds, so with them
    // the wait is for their queue to run dry.
    MSG msg;
    while (!Threads() && m_pendingCompletes > 0) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            break;  // nothing was built (no root, stopped)
        DispatchMessageA(&msg);
    }
    m_renderContext.WaitForBuilds();
    PumpMessages();
    // Build threads may report once for several builds: three queued and one report would leave 2,
    // which must not carry over to the next wait.
    m_pendingCompletes = 0;
}

void SceneHost::PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void SceneHost::Render()
{
    m_renderContext.MarkDirty();
    m_renderContext.RenderFrame();
    // Sized from the current width and height, so the buffer follows ResizeWindow only at the next
    // Render.
    m_pixels.assign(size_t(m_width) * m_height, 0);
    PalixReadWindowPixels(m_window, 0, 0, m_width, m_height, reinterpret_cast<DWORD*>(m_pixels.data()));
}

void SceneHost::Save(const std::string& name) const
{
    const char* dir = std::getenv("PALIX_TEST_OUT");
    std::string path = std::string(dir ? dir : ".") + "/" + name + ".png";
    std::string error;
    WritePng(path, m_width, m_height, m_pixels.data(), m_width * 4, error);
}

void SceneHost::ResizeWindow(int width, int height)
{
    m_width = width;
    m_height = height;
    SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
}

// Null when no camera is current or when its node data is of another type.
VmCameraData* SceneHost::CurrentCamera() const
{
    QvNode* camera = m_renderContext.m_currentCamera;
    return camera ? dynamic_cast<VmCameraData*>(camera->getNodeData()) : nullptr;
}

namespace {

// Writes one line for the frame, then recurses into its children in order. A frame without an
// instance and with an identity transform at depth 1 starts "1 - lights 0 [1.000 0.000".
void DumpFrame(RLFrame frame, int depth, std::ostringstream& out)
{
    VmInstance* instance = static_cast<VmInstance*>(rl_object_get_app_data(frame));
    out << depth << " ";
    if (instance && instance->GetNode()) {
        QvText name;
        instance->GetNode()->getNodeType(name);
        out << name.getString();
    } else {
        out << "-";
    }
    int lightCount = 0;
    RLLight* lights = nullptr;
    rl_frame_get_lights(frame, &lightCount, &lights);
    rl_free(lights);
    out << " lights " << lightCount;
    if (VmShape* shape = dynamic_cast<VmShape*>(instance)) {
        RLTestMeshInfo info{};
        if (shape->m_mesh && rl_test_mesh_get_info(shape->m_mesh, &info) == 0)
            out << " mesh " << info.vertices << "/" << info.normals << "/" << info.faces;
    }
    RLMatrix4d m;
    rl_frame_get_transform(frame, m);
    char number[32];
    out << " [";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = m[r][c];
            // Values that round to zero are printed as plain 0, because -0.0003 would otherwise
            // come out as "-0.000" and upset the text comparison.
            std::snprintf(number, sizeof number, "%.3f", (v > -0.0005f && v < 0.0005f) ? 0.0f : v);
            out << (r || c ? " " : "") << number;
        }
    out << "]\n";
    int count = 0;
    RLFrame* children = nullptr;
    rl_frame_get_children(frame, &count, &children);
    for (int i = 0; i < count; ++i)
        DumpFrame(children[i], depth + 1, out);
    rl_free(children);
}

}  // namespace

std::string SceneHost::FrameTree() const
{
    std::ostringstream out;
    if (m_renderContext.m_sceneFrame)
        DumpFrame(m_renderContext.m_sceneFrame, 0, out);
    return out.str();
}

std::string PixelText(const std::vector<uint32_t>& pixels, int width)
{
    std::ostringstream out;
    char word[16];
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The mask drops the top byte. With width 2, the pixels 0xFFFF0000 and 0x000000FF become
        // "ff0000 0000ff" and a line end.
        std::snprintf(word, sizeof word, "%06x", unsigned(pixels[i] & 0xFFFFFFu));
        out << word << ((int(i % size_t(width)) == width - 1) ? "\n" : " ");
    }
    return out.str();
}

std::string CompareWithReference(const std::string& name, const std::string& text)
{
    std::string path = SceneData(name);
    const char* regenerate = std::getenv("PALIX_SCENE_REGENERATE");
    // Only the exact value 1 rewrites the reference; the empty result then counts as agreement.
    if (regenerate && std::string(regenerate) == "1") {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return std::string();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "no reference " + path + " (run with PALIX_SCENE_REGENERATE=1 to make it)";
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected == text)
        return std::string();
    std::istringstream a(expected);
    std::istringstream b(text);
    std::string lineA;
    std::string lineB;
    // Runs until both texts have ended, so a missing or extra line is reported too, with "(end)"
    // on the shorter side.
    for (int line = 1;; ++line) {
        bool moreA = bool(std::getline(a, lineA));
        bool moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB)
            break;
        if (!moreA || !moreB || lineA != lineB)
            return path + " line " + std::to_string(line) + ":\n  expected: " + (moreA ? lineA : "(end)") +
                   "\n  actual:   " + (moreB ? lineB : "(end)");
    }
    // Reached when the lines agree but the bytes do not, as with "a" against "a" plus a final line
    // break, which getline reads alike.
    return path + " differs";
}
