// The browser stand-in: a frame window with a page area and a status line,
// one plug-in instance in the page, the world streamed to it as a local
// file, and the browser's side of the plug-in interface (get-URL, status).
//
// Everything runs on the thread that made the browser; streams are
// delivered one per posted message, so a plug-in's requests are answered
// asynchronously through the message loop, as a browser does.
#pragma once

#include "PalixModule.h"
#include "PalixOptions.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class PalixBrowser {
 public:
  explicit PalixBrowser(PalixOptions options);
  ~PalixBrowser();
  PalixBrowser(const PalixBrowser&) = delete;
  PalixBrowser& operator=(const PalixBrowser&) = delete;

  // Loads the module, hands tables over, opens the windows, makes the
  // instance, gives it its window and queues the world's stream. False with
  // a message for the user when any of it fails.
  bool Start(std::string& error);

  // Message loop until the frame window is closed; the exit code.
  int Run();
  // Dispatches what is waiting (messages, due timers, streams) until
  // nothing is left; for tests on the manual clock.
  void RunUntilIdle();
  // Dispatches until the page is ready: no stream pending, nothing waiting
  // in the queue, and the module says its instance is no longer busy
  // (Palix_IsInstanceBusy). For a module that cannot say, until for
  // `quietMs` of real time no message but timers and paints has come.
  // Gives up after `limitMs`; false when it gave up.
  bool RunUntilSettled(DWORD quietMs, DWORD limitMs);

  // Destroys the instance, calls NP_Shutdown, unloads the module and closes
  // the windows. Safe to call twice.
  void Shutdown();

  // Writes the page area's pixels as PNG.
  bool WriteSnapshot(const std::string& path, std::string& error);

  HWND FrameWindow() const { return m_frame; }
  HWND PageWindow() const { return m_page; }
  HWND StatusWindow() const { return m_status; }
  // The window the current instance was given (NULL without one).
  HWND PluginWindow() const;
  const std::string& StatusText() const { return m_statusText; }
  bool HasPendingStreams() const { return !m_jobs.empty(); }
  // No stream pending and the module reports its instance idle.
  bool IsPageReady() const;
  // Once the page is ready: it shows no world, because the world given is
  // no VRML world or the module could not show it (the reason has been
  // said: on the status line and standard error, or in the module's box).
  bool IsWorldMissing() const;
  // One line per thing the browser did or was asked: "geturl URL TARGET",
  // "status TEXT", "stream URL TYPE", "missing URL", "replace URL",
  // "cannot show URL", "no such file URL", "refused URL". The latest
  // kEventsKept lines at least, and at most twice as many, oldest first.
  const std::vector<std::string>& Events() const { return m_events; }
  // The URL the browser gives the world it was started with.
  const std::string& WorldUrl() const { return m_worldUrl; }

  static constexpr size_t kEventsKept = 1024;
  static constexpr int kStatusHeight = 20;
  static constexpr int kEmbedMargin = 8;

 private:
  struct Instance;
  struct Job {
    Instance* instance;  // NULL for a page replacement
    std::string url;     // as the plug-in asked for it (or the world's URL)
    std::string path;    // the local file; empty when the URL names none
  };

  bool CreateWindows(std::string& error);
  // `name` is the world as the frame's title shows it.
  bool NewInstance(const std::string& worldPath, const std::string& name, std::string& error);
  void DestroyInstance();
  void GiveWindow(Instance& instance);
  void Layout();
  void Queue(Job job);
  void RunNextJob();
  // Posts the message that runs the next job, unless one waits already.
  void PostJobMessage();
  void DeliverStream(const Job& job);
  void ReplacePage(const Job& job);
  // Says on the status line and standard error that `url` is nothing the
  // browser can show.
  void CannotShow(const std::string& url);
  // Says so when `url` names a local file that does not exist.
  void NoSuchFile(const std::string& url);
  // Hands the heap back once a replaced page's new world is ready.
  void TrimWhenReady();
  void SetStatus(const std::string& text);
  void PaintStatus();
  // Adds a line to Events().
  void Note(std::string line);
  void Report(const std::string& line);

  static PalixBrowser* FromInstance(NPP npp);
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // The browser's table.
  static NPError NpnGetURL(NPP npp, const char* url, const char* target);
  static NPError NpnPostURL(NPP, const char*, const char*, uint32, const char*, NPBool);
  static NPError NpnRequestRead(NPStream*, NPByteRange*);
  static NPError NpnNewStream(NPP, NPMIMEType, const char*, NPStream**);
  static int32 NpnWrite(NPP, NPStream*, int32, void*);
  static NPError NpnDestroyStream(NPP, NPStream*, NPReason);
  static void NpnStatus(NPP npp, const char* message);
  static const char* NpnUserAgent(NPP);
  static void* NpnMemAlloc(uint32 size);
  static void NpnMemFree(void* ptr);
  static uint32 NpnMemFlush(uint32);

  PalixOptions m_options;
  PalixModule m_module;
  NPPluginFuncs m_plugin{};
  NPNetscapeFuncs m_browser{};
  bool m_initialized = false;  // NP_Initialize succeeded: NP_Shutdown is owed
  HWND m_frame = NULL;
  HWND m_page = NULL;
  HWND m_status = NULL;
  std::unique_ptr<Instance> m_instance;
  std::deque<Job> m_jobs;
  // One job message is in the queue at a time, however many jobs wait: a
  // page that asks for a hundred thousand files would otherwise fill the
  // queue, and every filtered look at it (the plug-in asks whether a close
  // waits, once per file) would walk them all.
  bool m_jobMessagePosted = false;
  std::string m_statusText;
  std::string m_worldUrl;
  std::vector<std::string> m_events;
  bool m_quit = false;
  bool m_cannotShow = false;  // the world given is no VRML world
  bool m_trimOwed = false;    // a page was replaced since the heap was last trimmed
};
