// A plug-in module for the host tests: it records every call in the file
// named by PALIX_TEST_MODULE_LOG and, for every file streamed to it, carries
// out the commands in it, one a line:
//   geturl URL    NPN_GetURL without a target (the file comes back here)
//   goto URL      NPN_GetURL with "_current" (the page is replaced)
//   status TEXT   NPN_Status
//   color RRGGBB  the colour it paints its window with (from the next paint)
// It subclasses the window it is given and paints it in its colour.
// With PALIX_TEST_MODULE_LOG_PROCESS set it also logs, when initialised, how
// palix started the process it runs in (see LogProcess).
#include <npapi.h>
#include <sys/auxv.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

NPNetscapeFuncs* g_browser = nullptr;

// The C library's own allocator, whatever a sanitizer puts in its place.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

// The process's anonymous memory in transparent huge pages, in kB; -1 when
// the kernel does not say.
long AnonHugePagesKb() {
  long kb = -1;
  if (FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "AnonHugePages:", 14) == 0) kb = std::atol(line + 14);
    std::fclose(f);
  }
  return kb;
}

void Log(const std::string& line) {
  const char* path = std::getenv("PALIX_TEST_MODULE_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

struct ModuleLifetime {
  ModuleLifetime() { Log("load"); }
  ~ModuleLifetime() { Log("unload"); }
} g_lifetime;

struct Instance {
  int mode = 0;
  HWND window = NULL;
  WNDPROC browserProc = nullptr;
  COLORREF color = RGB(0x20, 0x40, 0x80);
};

const char kInstanceProp[] = "PalixTestInstance";

LRESULT CALLBACK PluginProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Instance* self = (Instance*)GetPropA(hwnd, kInstanceProp);
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(self->color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_SIZE) Log("size " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam)));
  return CallWindowProcA(self->browserProc, hwnd, msg, wParam, lParam);
}

void Attach(Instance* self, HWND window) {
  self->window = window;
  SetPropA(window, kInstanceProp, self);
  self->browserProc = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)PluginProc);
  InvalidateRect(window, NULL, TRUE);
  UpdateWindow(window);
}

void Detach(Instance* self) {
  if (!self->window) return;
  SetWindowLongPtrA(self->window, GWLP_WNDPROC, (LONG_PTR)self->browserProc);
  RemovePropA(self->window, kInstanceProp);
  self->window = NULL;
}

void RunCommands(NPP instance, const char* file) {
  std::ifstream in(file ? file : "");
  for (std::string line; std::getline(in, line);) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "geturl") {
      g_browser->geturl(instance, arg.c_str(), nullptr);
    } else if (verb == "goto") {
      g_browser->geturl(instance, arg.c_str(), "_current");
    } else if (verb == "status") {
      g_browser->status(instance, arg.c_str());
    } else if (verb == "color") {
      Instance* self = static_cast<Instance*>(instance->pdata);
      unsigned long rgb = std::strtoul(arg.c_str(), nullptr, 16);
      self->color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      if (self->window) InvalidateRect(self->window, NULL, TRUE);
    }
  }
}

NPError New(NPMIMEType type, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[], NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  std::string line = "new type=" + std::string(type ? type : "") + " mode=" + std::to_string(mode);
  for (int i = 0; i < argc; ++i) line += std::string(" ") + argn[i] + "=" + argv[i];
  Log(line);
  Instance* self = new Instance;
  self->mode = mode;
  instance->pdata = self;
  return NPERR_NO_ERROR;
}

NPError Destroy(NPP instance, NPSavedData**) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  Log("destroy");
  Instance* self = static_cast<Instance*>(instance->pdata);
  if (self) Detach(self);
  delete self;
  instance->pdata = nullptr;
  return NPERR_NO_ERROR;
}

NPError SetWindow(NPP instance, NPWindow* window) {
  if (!instance || !window) return NPERR_GENERIC_ERROR;
  Instance* self = static_cast<Instance*>(instance->pdata);
  Log(std::string("setwindow ") + (window->window ? "window" : "none") + " " + std::to_string(window->width) + "x" +
      std::to_string(window->height));
  if (!window->window) {
    Detach(self);
  } else if (!self->window) {
    Attach(self, (HWND)window->window);
  } else {
    InvalidateRect(self->window, NULL, TRUE);
    UpdateWindow(self->window);
  }
  return NPERR_NO_ERROR;
}

NPError NewStream(NPP, NPMIMEType type, NPStream* stream, NPBool, uint16* stype) {
  Log("newstream " + std::string(stream->url) + " " + type);
  *stype = NP_ASFILE;
  return NPERR_NO_ERROR;
}

int32 WriteReady(NPP, NPStream*) { return 0x0FFFFFFF; }

int32 Write(NPP, NPStream*, int32, int32 len, void*) { return len; }

void StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  Log("asfile " + std::string(stream->url));
  RunCommands(instance, fname);
}

NPError DestroyStream(NPP, NPStream* stream, NPReason reason) {
  Log("destroystream " + std::string(stream->url) + " " + std::to_string(reason));
  return NPERR_NO_ERROR;
}

void Print(NPP, NPPrint*) {}

// How palix started the process it runs in, when a test asks:
//   started FILE       the file the process was started from ("/proc/self/exe"
//                      once palix has started itself over)
//   secure 0|1         secure mode (set-user-id, set-group-id, capabilities)
//   tunables TEXT      GLIBC_TUNABLES as the process's children get it
//   mark TEXT          palix's own restart mark, as its children get it
//   heap huge KB       how much of a fresh 64 MB block of the C library's heap,
//                      touched page by page, the kernel backs with huge pages
void LogProcess() {
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  Log(std::string("started ") + (started ? started : "(unknown)"));
  Log("secure " + std::to_string(getauxval(AT_SECURE)));
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  Log(std::string("tunables ") + (tunables ? tunables : "(none)"));
  const char* mark = std::getenv("PALIX_HEAP_RESTART");
  Log(std::string("mark ") + (mark ? mark : "(none)"));
  constexpr size_t kBlock = size_t(64) << 20;
  const long before = AnonHugePagesKb();
  if (char* block = static_cast<char*>(__libc_malloc(kBlock))) {
    for (size_t i = 0; i < kBlock; i += 4096) block[i] = 1;
    const long after = AnonHugePagesKb();
    Log("heap huge " + std::to_string(before < 0 || after < 0 ? -1 : after - before));
    __libc_free(block);
  }
}

}  // namespace

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* f) {
  if (!f || f->size < NP_PLUGINFUNCS_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
  Log("NP_GetEntryPoints");
  f->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  f->newp = New;
  f->destroy = Destroy;
  f->setwindow = SetWindow;
  f->newstream = NewStream;
  f->destroystream = DestroyStream;
  f->asfile = StreamAsFile;
  f->writeready = WriteReady;
  f->write = Write;
  f->print = Print;
  f->event = nullptr;
  return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* f) {
  g_browser = f;
  if (!f) return NPERR_INVALID_FUNCTABLE_ERROR;
  if ((f->version >> 8) != NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (f->size < NP_NETSCAPEFUNCS_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
  Log("NP_Initialize");
  if (std::getenv("PALIX_TEST_MODULE_LOG_PROCESS")) LogProcess();
  return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_Shutdown() {
  Log("NP_Shutdown");
  g_browser = nullptr;
  return NPERR_NO_ERROR;
}
