#include "PalixBrowser.h"

#include "PalixHeap.h"
#include "PalixPng.h"
#include "PalixUrl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

// Posted to the frame window once per queued stream or page replacement.
constexpr UINT kRunJobMessage = WM_USER + 1;
// Posted to the frame window to say in a box that the world given cannot be
// shown.
constexpr UINT kCannotShowMessage = WM_USER + 2;
// Bytes handed to the plug-in's write function at a time.
constexpr int32 kWriteChunk = 16384;
// The largest file a stream can carry: its end is a uint32, and each write
// gives its offset as an int32.
constexpr uint64_t kMaxStreamEnd = UINT32_MAX;
constexpr int32 kMaxWriteOffset = INT32_MAX;

constexpr char kFrameClass[] = "PalixFrame";
constexpr char kPageClass[] = "PalixPage";
constexpr char kStatusClass[] = "PalixStatus";
constexpr char kPluginClass[] = "PalixPluginWindow";
constexpr char kUserAgent[] = "palix/1.0";
constexpr char kWorldType[] = "x-world/x-vrml";

PalixBrowser* g_browser = nullptr;  // the one browser of the process


// A URL as it may be shown: control characters as %XX escapes.
std::string Printable(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// False only when nothing is there by that name (a file that cannot be
// looked at for another reason still exists).
bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

// One plug-in instance: the handle the plug-in knows it by, its window and
// the EMBED arguments (kept alive for the instance's life).
struct PalixBrowser::Instance {
  NPP_t npp{};
  HWND window = NULL;
  NPWindow npWindow{};
  uint16 mode = NP_FULL;
  std::string worldPath;
  std::string worldDir;
  std::string name;  // the world as the title names it
  std::vector<std::string> argNames, argValues;
  std::vector<char*> argn, argv;
};

PalixBrowser::PalixBrowser(PalixOptions options) : m_options(std::move(options)) {}

PalixBrowser::~PalixBrowser() { Shutdown(); }

PalixBrowser* PalixBrowser::FromInstance(NPP npp) {
  if (!g_browser || !npp || !g_browser->m_instance || npp != &g_browser->m_instance->npp) return nullptr;
  return g_browser;
}

bool PalixBrowser::Start(std::string& error) {
  if (g_browser) {
    error = "only one browser at a time";
    return false;
  }
  std::string worldPath;
  if (!WorldPathForArgument(m_options.world, worldPath, error)) return false;
  std::string modulePath = m_options.module.empty() ? DefaultModulePath() : m_options.module;
  // The status line's font, read beside the module's loading and the
  // world's start instead of before the first paint.
  PalixPrepareFonts();
  // The module shares the browser's heap, on the browser's terms.
  static const bool policySet = (UseViewerHeapPolicy(), true);
  (void)policySet;
  if (!m_module.Load(modulePath, error)) return false;
  RegisterHelpFolder(AbsolutePath(modulePath));
  g_browser = this;

  m_plugin.size = (uint16)sizeof m_plugin;
  NPError e = m_module.GetEntryPoints(&m_plugin);
  if (e != NPERR_NO_ERROR) {
    error = "NP_GetEntryPoints of " + modulePath + " failed with error " + std::to_string(e);
    return false;
  }
  m_browser.size = (uint16)sizeof m_browser;
  m_browser.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  m_browser.geturl = NpnGetURL;
  m_browser.posturl = NpnPostURL;
  m_browser.requestread = NpnRequestRead;
  m_browser.newstream = NpnNewStream;
  m_browser.write = NpnWrite;
  m_browser.destroystream = NpnDestroyStream;
  m_browser.status = NpnStatus;
  m_browser.uagent = NpnUserAgent;
  m_browser.memalloc = NpnMemAlloc;
  m_browser.memfree = NpnMemFree;
  m_browser.memflush = NpnMemFlush;
  e = m_module.Initialize(&m_browser);
  if (e != NPERR_NO_ERROR) {
    error = "NP_Initialize of " + modulePath + " failed with error " + std::to_string(e);
    return false;
  }
  m_initialized = true;
  if (!m_plugin.newp || !m_plugin.destroy || !m_plugin.setwindow || !m_plugin.newstream || !m_plugin.destroystream) {
    error = "plug-in module " + modulePath + " left entries of its function table empty";
    return false;
  }
  if (!CreateWindows(error)) return false;
  if (MimeTypeForPath(worldPath) != kWorldType) {
    // Nothing for the plug-in: the page stays empty, and says why.
    m_cannotShow = true;
    CannotShow(m_options.world);
    if (!m_options.headless) PostMessageA(m_frame, kCannotShowMessage, 0, 0);
    return true;
  }
  return NewInstance(worldPath, m_options.world, error);
}

bool PalixBrowser::CreateWindows(std::string& error) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = PageProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kPageClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = StatusProc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kStatusClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = NULL;
    wc.lpszClassName = kPluginClass;
    RegisterClassA(&wc);
    registered = true;
  }
  const int width = m_options.width, height = m_options.height;
  RECT frame{0, 0, width, height + kStatusHeight};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  std::string title = "palix - " + m_options.world;
  m_frame = CreateWindowExA(0, kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, NULL, NULL, NULL, NULL);
  if (!m_frame) {
    error = "cannot create the browser's window";
    return false;
  }
  m_page = CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, m_frame, NULL, NULL, NULL);
  m_status = CreateWindowExA(0, kStatusClass, "", WS_CHILD | WS_VISIBLE, 0, height, width, kStatusHeight, m_frame,
                             NULL, NULL, NULL);
  if (!m_page || !m_status) {
    error = "cannot create the browser's page";
    return false;
  }
  Layout();
  // Painted from the message loop, as any window: painting it here, before
  // the page's instance and its world's stream, would first load the status
  // line's font (fontconfig's set-up, about 15 ms), and the world's reading
  // and the graphics start-up would wait for it.
  ShowWindow(m_frame, SW_SHOW);
  return true;
}

void PalixBrowser::Layout() {
  RECT client;
  GetClientRect(m_frame, &client);
  int pageHeight = client.bottom - kStatusHeight;
  if (pageHeight < 0) pageHeight = 0;
  MoveWindow(m_page, 0, 0, client.right, pageHeight, TRUE);
  MoveWindow(m_status, 0, pageHeight, client.right, kStatusHeight, TRUE);
  if (m_instance && m_instance->window && m_instance->mode == NP_FULL) {
    MoveWindow(m_instance->window, 0, 0, client.right, pageHeight, TRUE);
    GiveWindow(*m_instance);
  }
}

bool PalixBrowser::NewInstance(const std::string& worldPath, const std::string& name, std::string& error) {
  // The title names the world the page shows.
  SetWindowTextA(m_frame, ("palix - " + name).c_str());
  auto inst = std::make_unique<Instance>();
  inst->npp.ndata = this;
  inst->worldPath = worldPath;
  inst->worldDir = DirectoryOf(worldPath);
  inst->name = name;
  if (m_options.embed) {
    inst->mode = NP_EMBED;
    inst->argNames = {"src", "width", "height"};
    inst->argValues = {FileUrlForPath(worldPath), std::to_string(m_options.embedWidth),
                       std::to_string(m_options.embedHeight)};
  }
  for (size_t i = 0; i < inst->argNames.size(); ++i) {
    inst->argn.push_back(inst->argNames[i].data());
    inst->argv.push_back(inst->argValues[i].data());
  }
  m_instance = std::move(inst);
  Instance& in = *m_instance;
  m_worldUrl = FileUrlForPath(worldPath);
  std::string mime = MimeTypeForPath(worldPath);
  NPError e = m_plugin.newp(mime.data(), &in.npp, in.mode, (int16)in.argn.size(), in.argn.data(), in.argv.data(),
                            nullptr);
  if (e != NPERR_NO_ERROR) {
    m_instance.reset();
    error = "the plug-in refused the instance (error " + std::to_string(e) + ")";
    return false;
  }
  RECT page;
  GetClientRect(m_page, &page);
  int x = 0, y = 0, w = page.right, h = page.bottom;
  if (in.mode == NP_EMBED) {
    x = y = kEmbedMargin;
    w = m_options.embedWidth;
    h = m_options.embedHeight;
  }
  in.window = CreateWindowExA(0, kPluginClass, "", WS_CHILD | WS_VISIBLE, x, y, w, h, m_page, NULL, NULL, NULL);
  if (!in.window) {
    DestroyInstance();
    error = "cannot create the plug-in's window";
    return false;
  }
  GiveWindow(in);
  Queue({&in, m_worldUrl, worldPath});
  return true;
}

void PalixBrowser::GiveWindow(Instance& in) {
  RECT r;
  GetWindowRect(in.window, &r);
  POINT origin{r.left, r.top};
  ScreenToClient(m_page, &origin);
  in.npWindow.window = in.window;
  in.npWindow.x = origin.x;
  in.npWindow.y = origin.y;
  in.npWindow.width = (uint32)(r.right - r.left);
  in.npWindow.height = (uint32)(r.bottom - r.top);
  in.npWindow.clipRect = {0, 0, (uint16)in.npWindow.height, (uint16)in.npWindow.width};
  NPError e = m_plugin.setwindow(&in.npp, &in.npWindow);
  if (e != NPERR_NO_ERROR) Report("setwindow failed with error " + std::to_string(e));
}

void PalixBrowser::DestroyInstance() {
  if (!m_instance) return;
  Instance* in = m_instance.get();
  NPSavedData* saved = nullptr;
  // The plug-in may still call the browser while it is being destroyed.
  m_plugin.destroy(&in->npp, &saved);
  if (saved) {
    NpnMemFree(saved->buf);
    NpnMemFree(saved);
  }
  // Streams still queued for it are dropped with it.
  for (auto it = m_jobs.begin(); it != m_jobs.end();) {
    it = it->instance == in ? m_jobs.erase(it) : it + 1;
  }
  HWND window = in->window;
  m_instance.reset();
  if (window) DestroyWindow(window);
}

void PalixBrowser::Queue(Job job) {
  m_jobs.push_back(std::move(job));
  PostJobMessage();
}

void PalixBrowser::PostJobMessage() {
  if (m_jobMessagePosted || m_jobs.empty()) return;
  m_jobMessagePosted = PostMessageA(m_frame, kRunJobMessage, 0, 0) != FALSE;
}

void PalixBrowser::RunNextJob() {
  if (m_jobs.empty()) return;
  Job job = m_jobs.front();
  m_jobs.pop_front();
  if (job.instance)
    DeliverStream(job);
  else
    ReplacePage(job);
}

void PalixBrowser::DeliverStream(const Job& job) {
  Instance& in = *job.instance;
  NPStream stream{};
  stream.ndata = this;
  stream.url = job.url.c_str();
  bool exists = !job.path.empty() && FileExists(job.path);
  struct stat st{};
  uint64_t size = 0;
  if (exists && stat(job.path.c_str(), &st) == 0) {
    size = uint64_t(st.st_size);
    stream.end = (uint32)std::min<uint64_t>(size, kMaxStreamEnd);
    stream.lastmodified = (uint32)st.st_mtime;
  }
  std::string mime = MimeTypeForPath(job.path.empty() ? job.url : job.path);
  Note("stream " + job.url + " " + mime);
  uint16 type = NP_NORMAL;
  NPError e = m_plugin.newstream(&in.npp, mime.data(), &stream, FALSE, &type);
  if (e != NPERR_NO_ERROR) {
    Note("refused " + job.url);
    return;
  }
  if (!exists) {
    Note("missing " + job.url);
    m_plugin.destroystream(&in.npp, &stream, NPRES_NETWORK_ERR);
    return;
  }
  // A stream says its length in 32 bits, and its writes give their offsets
  // in a signed 32-bit int: a file beyond what they carry is refused, and
  // the stream ends as one whose file could not be had.
  const bool writes = type != NP_ASFILEONLY && m_plugin.write;
  const uint64_t most = writes ? uint64_t(kMaxWriteOffset) : kMaxStreamEnd;
  if (size > most) {
    Note("too large " + job.url);
    Report(job.path + " is too large to stream: " + std::to_string(size) + " bytes, and a plug-in stream carries " +
           std::to_string(most) + " at most");
    m_plugin.destroystream(&in.npp, &stream, NPRES_NETWORK_ERR);
    return;
  }
  NPReason reason = NPRES_DONE;
  if (writes) {
    std::ifstream file(job.path, std::ios::binary);
    std::vector<char> buffer(kWriteChunk);
    // Only the length the stream announced is written, also of a file
    // that grows meanwhile, so every offset stays within kMaxWriteOffset.
    int64_t offset = 0;
    while (file && offset < int64_t(size)) {
      int32 ready = m_plugin.writeready ? m_plugin.writeready(&in.npp, &stream) : kWriteChunk;
      if (ready <= 0) ready = 1;
      file.read(buffer.data(), (std::streamsize)std::min<int64_t>({ready, kWriteChunk, int64_t(size) - offset}));
      int32 n = (int32)file.gcount();
      if (n <= 0) break;
      int32 taken = m_plugin.write(&in.npp, &stream, (int32)offset, n, buffer.data());
      if (taken < 0) {
        reason = NPRES_USER_BREAK;
        break;
      }
      offset += n;
    }
  }
  if (reason == NPRES_DONE && (type == NP_ASFILE || type == NP_ASFILEONLY) && m_plugin.asfile)
    m_plugin.asfile(&in.npp, &stream, job.path.c_str());
  // The instance may have been replaced meanwhile only through a queued
  // job, never from inside its own callbacks, so `in` is still alive here.
  m_plugin.destroystream(&in.npp, &stream, reason);
}

void PalixBrowser::CannotShow(const std::string& url) {
  Note("cannot show " + url);
  SetStatus("Cannot show " + url);
  std::fprintf(stderr, "palix: cannot show %s\n", url.c_str());
}

void PalixBrowser::NoSuchFile(const std::string& url) {
  Note("no such file " + url);
  SetStatus("No such file: " + url);
  std::fprintf(stderr, "palix: no such file: %s\n", url.c_str());
}

void PalixBrowser::ReplacePage(const Job& job) {
  if (!job.path.empty() && !PathExists(job.path)) {
    NoSuchFile(job.url);
    return;
  }
  if (job.path.empty() || !FileExists(job.path) || MimeTypeForPath(job.path) != kWorldType) {
    CannotShow(job.url);
    return;
  }
  Note("replace " + job.url);
  // Named as the user named the world it replaces.
  std::string name = m_instance ? NameOfNextWorld(m_instance->name, m_instance->worldDir, job.path) : job.path;
  DestroyInstance();
  // What the status line said belonged to the page that went.
  SetStatus("");
  std::string error;
  if (!NewInstance(job.path, name, error)) {
    SetStatus(error);
    Report(error);
    return;
  }
  // What the old world leaves in the heap goes back once the new one is
  // built: trimmed sooner, the heap would be handed back just as the new
  // world's build threads ask for it again.
  m_trimOwed = true;
}

void PalixBrowser::TrimWhenReady() {
  if (!m_trimOwed || !IsPageReady()) return;
  m_trimOwed = false;
  TrimHeap();
}

bool PalixBrowser::IsWorldMissing() const {
  if (m_cannotShow) return true;
  return m_instance && m_module.WorldMissing && m_module.WorldMissing(&m_instance->npp);
}

NPError PalixBrowser::NpnGetURL(NPP npp, const char* url, const char* target) {
  PalixBrowser* b = FromInstance(npp);
  if (!b) return NPERR_INVALID_INSTANCE_ERROR;
  if (!url) return NPERR_INVALID_URL;
  std::string t = target ? target : "";
  b->Note("geturl " + std::string(url) + " " + (target ? t : "(null)"));
  std::string path;
  bool local = LocalPathForUrl(url, b->m_instance->worldDir, path);
  if (DecodesToControlCharacter(url)) {
    // Asked for as any other file, and ended as a missing one.
    b->Note("refused " + std::string(url));
    b->Report("refused a URL that holds a control character: " + Printable(url));
  }
  if (!target) {
    b->Queue({b->m_instance.get(), url, local ? path : std::string()});
    return NPERR_NO_ERROR;
  }
  if (t == "_current" || t == "_self" || t == "_top") {
    b->Queue({nullptr, url, local ? path : std::string()});
    return NPERR_NO_ERROR;
  }
  b->Note("cannot show " + std::string(url));
  return NPERR_INVALID_PARAM;
}

NPError PalixBrowser::NpnPostURL(NPP, const char*, const char*, uint32, const char*, NPBool) {
  return NPERR_GENERIC_ERROR;
}

NPError PalixBrowser::NpnRequestRead(NPStream*, NPByteRange*) { return NPERR_STREAM_NOT_SEEKABLE; }

NPError PalixBrowser::NpnNewStream(NPP, NPMIMEType, const char*, NPStream**) { return NPERR_GENERIC_ERROR; }

int32 PalixBrowser::NpnWrite(NPP, NPStream*, int32, void*) { return -1; }

NPError PalixBrowser::NpnDestroyStream(NPP, NPStream*, NPReason) { return NPERR_GENERIC_ERROR; }

void PalixBrowser::NpnStatus(NPP npp, const char* message) {
  PalixBrowser* b = FromInstance(npp);
  if (!b) return;
  std::string text = message ? message : "";
  b->Note("status " + text);
  b->SetStatus(text);
}

const char* PalixBrowser::NpnUserAgent(NPP) { return kUserAgent; }

void* PalixBrowser::NpnMemAlloc(uint32 size) { return std::malloc(size ? size : 1); }

void PalixBrowser::NpnMemFree(void* ptr) { std::free(ptr); }

uint32 PalixBrowser::NpnMemFlush(uint32) { return 0; }

void PalixBrowser::SetStatus(const std::string& text) {
  m_statusText = text;
  if (m_status) {
    SetWindowTextA(m_status, text.c_str());
    InvalidateRect(m_status, NULL, TRUE);
  }
}

void PalixBrowser::PaintStatus() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_status, &ps);
  RECT r;
  GetClientRect(m_status, &r);
  FillRect(dc, &r, (HBRUSH)(COLOR_BTNFACE + 1));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  TextOutA(dc, 4, 2, m_statusText.c_str(), (int)m_statusText.size());
  SelectObject(dc, oldFont);
  EndPaint(m_status, &ps);
}

void PalixBrowser::Note(std::string line) {
  // Only the latest are kept: a page open for hours says a status line for
  // every anchor the pointer passes over. The oldest half goes at once, so
  // that a line costs the same however many came before.
  if (m_events.size() >= 2 * kEventsKept) m_events.erase(m_events.begin(), m_events.begin() + kEventsKept);
  m_events.push_back(std::move(line));
}

void PalixBrowser::Report(const std::string& line) {
  Note(line);
  std::fprintf(stderr, "palix: %s\n", line.c_str());
}

HWND PalixBrowser::PluginWindow() const { return m_instance ? m_instance->window : NULL; }

LRESULT CALLBACK PalixBrowser::FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PalixBrowser* b = g_browser && g_browser->m_frame == hwnd ? g_browser : nullptr;
  switch (msg) {
    case kRunJobMessage:
      if (b) {
        b->m_jobMessagePosted = false;
        b->RunNextJob();
        b->PostJobMessage();
      }
      return 0;
    case kCannotShowMessage:
      if (b) MessageBoxA(hwnd, b->m_statusText.c_str(), "palix", MB_ICONEXCLAMATION | MB_OK);
      return 0;
    case WM_SIZE:
      if (b && b->m_page) b->Layout();
      return 0;
    case WM_CLOSE:
      // The instance goes before its windows do.
      if (b) {
        b->DestroyInstance();
        b->m_quit = true;
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // Closed by the user: the message loop ends. A browser shutting down
      // has let go of its frame first and posts nothing.
      if (b) {
        b->m_frame = b->m_page = b->m_status = NULL;
        b->m_quit = true;
        PostQuitMessage(0);
      }
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PalixBrowser::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PalixBrowser::StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT && g_browser && g_browser->m_status == hwnd) {
    g_browser->PaintStatus();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int PalixBrowser::Run() {
  MSG msg;
  while (!m_quit && GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    TrimWhenReady();
  }
  return 0;
}

void PalixBrowser::RunUntilIdle() {
  // A queued job has its message posted (one at a time), so pumping runs
  // them.
  while (!m_quit) {
    int ran = PalixPumpMessages();
    TrimWhenReady();
    if (ran == 0 && m_jobs.empty()) break;
    if (ran == 0) RunNextJob();
  }
}

bool PalixBrowser::IsPageReady() const {
  if (!m_jobs.empty()) return false;
  if (!m_instance) return true;
  return m_module.InstanceBusy && !m_module.InstanceBusy(&m_instance->npp);
}

bool PalixBrowser::RunUntilSettled(DWORD quietMs, DWORD limitMs) {
  DWORD start = GetTickCount(), lastActivity = start;
  MSG msg;
  while (!m_quit) {
    if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return true;
      if (msg.message != WM_TIMER && msg.message != WM_PAINT) lastActivity = GetTickCount();
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      TrimWhenReady();
      continue;
    }
    // Nothing waits in the queue: a module that can say so tells whether
    // its world and the files it fetched are built and drawn; for one that
    // cannot, the page must stay quiet for a while.
    DWORD now = GetTickCount();
    if (m_module.InstanceBusy || !m_instance) {
      if (IsPageReady()) return true;
    } else if (m_jobs.empty() && now - lastActivity >= quietMs) {
      return true;
    }
    if (now - start >= limitMs) return false;
    Sleep(1);
  }
  return true;
}

bool PalixBrowser::WriteSnapshot(const std::string& path, std::string& error) {
  if (!m_page) {
    error = "no page to take a snapshot of";
    return false;
  }
  RECT r;
  GetClientRect(m_page, &r);
  int w = r.right, h = r.bottom;
  std::vector<DWORD> pixels((size_t)w * h);
  if (w <= 0 || h <= 0 || !PalixReadWindowPixels(m_page, 0, 0, w, h, pixels.data())) {
    error = "cannot read the page's pixels";
    return false;
  }
  return WritePng(path, w, h, reinterpret_cast<const uint32_t*>(pixels.data()), w * 4, error);
}

void PalixBrowser::Shutdown() {
  if (g_browser != this) return;
  DestroyInstance();
  m_jobs.clear();
  if (m_initialized) {
    m_module.Shutdown();
    m_initialized = false;
  }
  m_module.Unload();
  HWND frame = m_frame;
  m_frame = m_page = m_status = NULL;
  if (frame) DestroyWindow(frame);
  g_browser = nullptr;
}
