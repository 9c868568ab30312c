// SceneHost: a small 3D view for tests. It implements the render host over
// a real window of the window system (headless display), drives the render
// context with the real engine kit, and loads real world files through the
// reader the way the 3D view does.
//
//   SceneHost host(64, 48);                     // window, device (Init)
//   ASSERT_TRUE(host.LoadText("#VRML V1.0 ascii\nSeparator { Cube {} }"));
//   host.Render();                              // one render tick, pixels read
//   EXPECT_EQ(host.Pixel(32, 24), 0xFF0000u);   // 0xRRGGBB of the window
//
// LoadFile/LoadText: a VmLoadRequest (a load thread for 2048 bytes or more
// where threads are enabled), the WM_USER+0x195 handler, SetScene in the
// view's order (scan, default camera, Reset, build traversal, SetRoot,
// scene box, camera choice, Build) and the wait for the build (progress 1).
// SetScene(root) does the same for a tree made by the test. Progress codes
// received are in progress; URLs asked for in openedUrls. Link the target
// scenetesthost. Run with PALIX_WINDOWS=win32s for the path without threads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/VmScene.h"
#include "scene/VmMazeSettings.h"

class QvNode;

class SceneHost : public VmRenderHost {
public:
    SceneHost(int width = 64, int height = 64);
    ~SceneHost() override;

    HWND GetHostWindow() const override { return m_window; }
    void PostProgress(int code) override;
    int OpenURL(const CString& url, VmUrlRequest* request, const char* baseUrl) override;
    void InitDevice() override;

    // Parses a world file and sets it as the scene; false when the file
    // cannot be opened or the parse gave no root (the scene stays).
    bool LoadFile(const std::string& path);
    // The same for a world written by the test (kept in a temporary file).
    bool LoadText(const std::string& text);
    // Attaches a parsed tree as the 3D view does, waits for its build, then
    // releases the previous tree.
    void SetScene(QvNode* root);
    // Releases and deletes the current tree and its instances.
    void ClearScene();
    // Pumps messages until the build started last has posted progress 1
    // and no build thread runs.
    void WaitForBuild();
    // Dispatches every message waiting now.
    void PumpMessages();

    // Marks the scene dirty, runs one render tick and reads the window.
    void Render();
    uint32_t Pixel(int x, int y) const { return m_pixels[size_t(y) * m_width + x] & 0xFFFFFFu; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    // Writes the last picture as <PALIX_TEST_OUT or .>/<name>.png.
    void Save(const std::string& name) const;
    // The engine frames under the scene frame, one line per frame: depth,
    // the node class of its instance, its lights, its mesh's counts and its
    // local transform (rounded), in child order.
    std::string FrameTree() const;
    // Resizes the window (WM_SIZE reaches the context's Resize).
    void ResizeWindow(int width, int height);

    VmRenderContext& Context() { return m_renderContext; }
    VmCameraData* CurrentCamera() const;
    bool Threads() const { return m_renderContext.m_threads != 0; }

    // The window procedure's part: the private messages of the 3D view.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    QvNode* m_root = nullptr;       // the attached world (owned)
    VmInstance* m_rootInstance = nullptr;
    VmMazeSettings m_settingsRecord;
    std::vector<int> progress;      // WM_USER+0x194 codes, in order
    std::vector<std::string> openedUrls;
    // Called for messages from WM_APP on that reach the window.
    std::function<void(UINT, WPARAM, LPARAM)> onAppMessage;
    int m_loadedMessages = 0;       // WM_USER+0x195 handled
    int m_pendingCompletes = 0;     // builds whose progress 1 is awaited
    int m_lightOn = 0;              // the last scan's light-on flag

private:
    void OnSceneLoaded(VmLoadRequest* request);
    HWND m_window = nullptr;
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
    std::vector<VmLoadRequest*> m_pending;
    std::string m_tempFile;
};

// Parses VRML text ("#VRML V1.0 ascii" is put in front when missing); null
// when the reader finds no node.
QvNode* ParseWorld(const std::string& text);
// A named node of a parsed tree (the last one named so).
QvNode* FindNamed(const char* name);

// Compares text with the reference file tests/data/scene/<name>; with
// PALIX_SCENE_REGENERATE=1 in the environment the file is written instead.
// Empty when they agree, else a description of the first difference.
std::string CompareWithReference(const std::string& name, const std::string& text);
// The pixels as text, one row of hex words per line.
std::string PixelText(const std::vector<uint32_t>& pixels, int width);

// The path of a world under tests/data/scene.
std::string SceneData(const std::string& name);
