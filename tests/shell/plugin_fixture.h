// A browser of the test's own around the plug-in's functions: a headless
// page window given to one instance, the world and every file the plug-in
// asks for streamed back as local files, on the manual clock. The plug-in's
// objects (window, view, settings) are reachable from the test.
#pragma once

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../host/temp_dir.h"
#include "scene/VmScene.h"
#include "shell/VmBrowserLoader.h"
#include "shell/VmPlugIn.h"
#include "shell/VmPlugInInstance.h"
#include "shell/VmPlugInMazeWnd.h"
#include "shell/VmPlugInWnd.h"

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs);
NP_EXPORT(NPError) NP_Shutdown(void);

class PlugInTest : public testing::Test {
 public:
  struct Get {
    std::string url, target;
  };

 protected:
  void SetUp() override {
    m_dir = MakeTestTempDir("palix_shell");
    ASSERT_FALSE(m_dir.empty());
    // Settings of their own for every test.
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    PalixUseManualClock();
    PalixClearMessageLog();
    PalixScriptReset();
    s_self = this;
    m_browser.size = (uint16)NP_NETSCAPEFUNCS_SIZE;
    m_browser.version = 6;
    m_browser.geturl = GetURL;
    m_browser.status = Status;
    ASSERT_EQ(NP_Initialize(&m_browser), NPERR_NO_ERROR);
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "ShellTestPage";
      wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
      RegisterClassA(&wc);
      registered = true;
    }
  }

  void TearDown() override {
    Destroy();
    if (m_frame) DestroyWindow(m_frame);
    m_frame = NULL;
    NP_Shutdown();
    s_self = nullptr;
    PalixScriptReset();
    std::string cmd = "rm -rf '" + m_dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Url(const std::string& name) const { return "file://" + m_dir + "/" + name; }

  // An instance in a page window of the given size with the window given.
  void Open(uint16 mode = NP_FULL, int width = 640, int height = 480) {
    m_frame = CreateWindowExA(0, "ShellTestPage", "page", WS_OVERLAPPEDWINDOW, 0, 0, width + 40, height + 40, NULL,
                              NULL, NULL, NULL);
    ASSERT_NE(m_frame, (HWND)NULL);
    m_window = CreateWindowExA(0, "ShellTestPage", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, m_frame, NULL,
                               NULL, NULL);
    ShowWindow(m_frame, SW_SHOW);
    ASSERT_EQ(NPP_New(nullptr, &m_npp, mode, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    m_npWindow.window = m_window;
    m_npWindow.width = (uint32)width;
    m_npWindow.height = (uint32)height;
    ASSERT_EQ(NPP_SetWindow(&m_npp, &m_npWindow), NPERR_NO_ERROR);
    Settle();
  }

  void Destroy() {
    if (m_npp.pdata) NPP_Destroy(&m_npp, nullptr);
    m_queue.clear();
    if (m_window) DestroyWindow(m_window);
    m_window = NULL;
  }

  VmPlugInInstance* Instance() const { return static_cast<VmPlugInInstance*>(m_npp.pdata); }
  VmPlugInWnd* Wnd() const { return Instance() ? Instance()->m_pWnd : nullptr; }
  VmPlugInMazeWnd* View() const { return Wnd() ? Wnd()->GetView() : nullptr; }

  // One stream as the browser delivers it: new-stream, the file, destroy.
  void Stream(const std::string& url, const std::string& path, const char* type, bool deliver = true,
              NPReason reason = NPRES_DONE) {
    NPStream stream{};
    stream.url = url.c_str();
    uint16 stype = NP_NORMAL;
    NPP_NewStream(&m_npp, const_cast<char*>(type), &stream, FALSE, &stype);
    if (deliver) NPP_StreamAsFile(&m_npp, &stream, path.c_str());
    NPP_DestroyStream(&m_npp, &stream, reason);
  }

  // The page's own world.
  void LoadWorld(const std::string& name, const std::string& text) {
    std::string path = Write(name, text);
    Stream(Url(name), path, "x-world/x-vrml");
    Settle();
  }

  // Files asked for without a target come back like the browser's: those
  // that exist, by their extension's type; others end in a network error.
  void DeliverRequested() {
    while (!m_queue.empty()) {
      Get g = m_queue.front();
      m_queue.pop_front();
      std::string path = g.url.rfind("file://", 0) == 0 ? g.url.substr(7) : g.url;
      bool exists = access(path.c_str(), R_OK) == 0;
      std::string ext = path.substr(path.rfind('.') + 1);
      const char* type = ext == "gif" ? "image/gif" : ext == "jpg" ? "image/jpeg" : ext == "bmp" ? "image/x-bmp"
                                                                                   : "x-world/x-vrml";
      Stream(g.url, path, type, exists, exists ? NPRES_DONE : NPRES_NETWORK_ERR);
    }
  }

  // Runs what is waiting and render ticks until the view is idle. A build
  // thread may still run meanwhile: its end is waited for by yielding (the
  // view posts its progress when it is done), for at most `seconds` (a
  // minute unless a test builds far more).
  void Settle(int seconds = 60) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
      PalixPumpMessages();
      VmPlugInWnd* wnd = Wnd();
      if (!wnd || !wnd->IsBusy()) {
        PalixPumpMessages();
        return;
      }
      if (View()->m_renderContext.GetBusyCount() > 0 && View()->GetPendingLoadCount() == 0)
        std::this_thread::yield();
      else
        PalixAdvanceClock(33);
    }
    VmPlugInMazeWnd* view = View();
    ADD_FAILURE() << "the view did not settle: loads " << (view ? view->GetPendingLoadCount() : -1) << ", builds "
                  << (view ? view->m_renderContext.GetBusyCount() : -1) << ", dirty "
                  << (view ? view->m_renderContext.m_dirty.load() : -1);
  }
  // Everything the world asks for arrives, until nothing more is asked.
  void SettleWithFiles(int seconds = 60) {
    for (int i = 0; i < 50; ++i) {
      Settle(seconds);
      if (m_queue.empty()) return;
      DeliverRequested();
    }
  }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      PalixAdvanceClock(33);
      PalixPumpMessages();
    }
  }

  // Pixel of the view's client area as 0xRRGGBB.
  DWORD Pixel(int x, int y) {
    DWORD p = 0;
    PalixReadWindowPixels(View()->m_hWnd, x, y, 1, 1, &p);
    return p & 0xFFFFFF;
  }

  std::vector<std::string> StatusTexts() const { return m_status; }

  static NPError GetURL(NPP, const char* url, const char* target) {
    if (!s_self) return NPERR_GENERIC_ERROR;
    s_self->m_gets.push_back({url ? url : "", target ? target : ""});
    if (!target) s_self->m_queue.push_back({url ? url : "", ""});
    return NPERR_NO_ERROR;
  }
  static void Status(NPP, const char* text) {
    if (s_self) s_self->m_status.push_back(text ? text : "");
  }

  static inline PlugInTest* s_self = nullptr;
  std::string m_dir;
  NPNetscapeFuncs m_browser{};
  NPP_t m_npp{};
  NPWindow m_npWindow{};
  HWND m_frame = NULL, m_window = NULL;
  std::vector<Get> m_gets;
  std::deque<Get> m_queue;
  std::vector<std::string> m_status;
};

// This process's processor time so far, all its threads together.
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Worlds shown one after another, each in a fresh instance so that none is
// seen through another, with a temporary folder (TMPDIR) of the test's own,
// to see what is left in it: the boxes each world brought, and the files.
class FreshInstanceTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    m_temp = m_dir + "/tmp";
    std::filesystem::create_directories(m_temp);
    setenv("TMPDIR", m_temp.c_str(), 1);
  }
  void TearDown() override {
    PlugInTest::TearDown();
    unsetenv("TMPDIR");
  }

  // The instance and its page go.
  void Close() {
    Destroy();
    if (m_frame) DestroyWindow(m_frame);
    m_frame = NULL;
  }
  void Reopen(uint16 mode, int width, int height) {
    Close();
    PalixClearMessageLog();
    m_status.clear();
    Open(mode, width, height);
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const PalixMessageRecord& m : PalixGetMessageLog())
      if (m.kind == PalixMessageRecord::kMessageBox) out.push_back(m.text);
    return out;
  }
  size_t FilesLeft() const {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(m_temp); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  }

  std::string m_temp;
};
