// A module with an application object constructed without a name, for the
// tests of the module's start-up and shut-down. It writes what happens to
// the file named by PALIX_APP_MODULE_LOG.
#include <afxwin.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Log(const char* what, const char* detail = "") {
  const char* path = std::getenv("PALIX_APP_MODULE_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s%s\n", what, detail);
    std::fclose(f);
  }
}

struct Marker {
  const char* name;
  explicit Marker(const char* n) : name(n) { Log("construct ", name); }
  ~Marker() { Log("destroy ", name); }
};

Marker g_before("before the application");

class AppModuleApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    Log("InitInstance title=", AfxGetAppName());
    return TRUE;
  }
  int ExitInstance() override {
    Log("ExitInstance");
    return CWinApp::ExitInstance();
  }
};

AppModuleApp theApp;
Marker g_after("after the application");

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* AppModuleTitle() { return AfxGetAppName(); }
