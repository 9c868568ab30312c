// Fuzz target of the scene renderer: any text is read into a tree, scanned,
// built into render instances and engine meshes, measured, drawn once into
// a headless window, and released with its instances.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/VmScene.h"
#include "scene/VmMazeSettings.h"
#include "vrml/Vrml.h"
#include "windows.h"

namespace {

class FuzzView : public VmRenderHost {
public:
    FuzzView()
    {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SceneFuzzView";
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, "SceneFuzzView", "fuzz", WS_POPUP | WS_VISIBLE, 0, 0, 48, 32, nullptr, nullptr,
                                   nullptr, nullptr);
        m_settings = &m_record;
        InitDevice();
    }
    HWND GetHostWindow() const override { return m_window; }
    void PostProgress(int) override {}
    int OpenURL(const CString&, VmUrlRequest* request, const char*) override
    {
        delete request;
        return 0;
    }
    void InitDevice() override
    {
        if (!m_renderContext.m_device)
            m_renderContext.Init(this);
    }

    HWND m_window;
    VmMazeSettings m_record;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzView* view = new FuzzView;
    // Every input is a world of its own, with a budget of its own.
    view->m_worldBudget.Reset();
    QvNode::initNameDictionary();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    VmStreamSource source(&in);
    QvNode* root = nullptr;
    QvReadScene(&source, root);
    if (root) {
        VmSceneScanState scan(view);
        root->traverse(&scan);
        view->m_backgroundColor = scan.m_backgroundColor;
        view->m_sceneMovementMode = scan.m_viewerHint;
        VmRenderContext& context = view->m_renderContext;
        context.AttachScene(root);
        context.Build(nullptr);
        context.WaitForBuilds();
        context.MarkDirty();
        context.RenderFrame();
        VmFetchState fetch(view, "file:fuzz.wrl");
        root->traverse(&fetch);
        // The view's order: instances first, then the nodes they point to.
        context.StopJobs();
        context.SetRoot(nullptr);
    }
    VmReleaseTree(view, root);
    // What the build posted goes unhandled. A paint is not taken off the
    // queue (it stands for the window's update region until the window is
    // painted): a window the world made out of date is called painted here,
    // or the paint would come back for ever.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT)
            ValidateRect(msg.hwnd, nullptr);
    }
    PalixClearMessageLog();
    return 0;
}
