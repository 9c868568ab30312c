// Read errors of a source with an error window are posted to that window as
// texts it shows and deletes; without a window they are message boxes.
#include <gtest/gtest.h>

#include <thread>

#include "vrml_test_util.h"
#include "windows.h"

using namespace vrmltest;

namespace {

HWND makeViewWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "VrmlErrorView";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "VrmlErrorView", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(ErrorWindow, ReportsArePostedFromTheLoadThread)
{
    HWND view = makeViewWindow();
    ASSERT_NE(view, nullptr);
    takeReports();
    bool ok = true;
    // A load thread reads; the window's thread receives the reports.
    std::thread load([&] {
        QvNode::initNameDictionary();
        std::istringstream in(std::string(kHeader) + "Cube {\n size 2 }\n");
        VmStreamSource source(&in);
        source.setErrorWindow(view);
        QvNode* root = nullptr;
        ok = QvReadScene(&source, root);
        QvReleaseTree(root);
    });
    load.join();
    EXPECT_FALSE(ok);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, view, WM_VRML_READ_ERROR, WM_VRML_READ_ERROR, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 0x196));
    EXPECT_EQ(m.wParam, WPARAM(0));
    char* text = reinterpret_cast<char*>(m.lParam);
    EXPECT_EQ(std::string(text), report("Unknown field \"size\"", 3));
    delete[] text;
    EXPECT_FALSE(PeekMessageA(&m, view, WM_VRML_READ_ERROR, WM_VRML_READ_ERROR, PM_REMOVE));
    // Nothing went to a message box.
    EXPECT_TRUE(takeReports().empty());
    DestroyWindow(view);
}

TEST(ErrorWindow, WithoutAWindowAMessageBoxWithoutOwner)
{
    ReadResult r = readBody("Cube { size 2 }");
    EXPECT_EQ(r.reports, std::vector<std::string>{report("Unknown field \"size\"", 2)});
}

}  // namespace
