#include "PalixModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <windows.h>

bool PalixModule::Load(const std::string& path, std::string& error) {
  Unload();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = "plug-in module " + path + " not found";
    return false;
  }
  dlerror();
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    // dlerror names the library that could not be found or the symbol that
    // could not be resolved.
    const char* why = dlerror();
    error = "cannot load plug-in module " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  // The engine kit the module brings along stays when the module goes: it
  // holds the process's graphics driver, which must not be torn down and
  // reloaded with every module (as a browser keeps its system libraries).
  // The module itself and its static objects still unload.
  dlopen("librlddf.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  GetEntryPoints = reinterpret_cast<NP_GetEntryPointsFunc>(Symbol("NP_GetEntryPoints"));
  Initialize = reinterpret_cast<NP_InitializeFunc>(Symbol("NP_Initialize"));
  Shutdown = reinterpret_cast<NP_ShutdownFunc>(Symbol("NP_Shutdown"));
  const char* missing = !GetEntryPoints ? "NP_GetEntryPoints" : !Initialize ? "NP_Initialize" : !Shutdown ? "NP_Shutdown" : nullptr;
  InstanceBusy = reinterpret_cast<PalixInstanceBusyFunc>(Symbol("Palix_IsInstanceBusy"));
  WorldMissing = reinterpret_cast<PalixWorldMissingFunc>(Symbol("Palix_IsWorldMissing"));
  if (missing) {
    error = "plug-in module " + path + " does not export " + missing;
    Unload();
    return false;
  }
  return true;
}

void PalixModule::Unload() {
  GetEntryPoints = nullptr;
  Initialize = nullptr;
  Shutdown = nullptr;
  InstanceBusy = nullptr;
  WorldMissing = nullptr;
  if (m_handle) {
    dlclose(m_handle);
    m_handle = nullptr;
  }
}

void* PalixModule::Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

std::string DefaultModulePath() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "NPPalix.so";
  std::string dir(exe, (size_t)n);
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  return dir + "/NPPalix.so";
}

void RegisterHelpFolder(const std::string& modulePath) {
  size_t slash = modulePath.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0                ? std::string("/")
                                                   : modulePath.substr(0, slash);
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Velmire\\VR Palix Plug-In\\1.2\\path", &key) != ERROR_SUCCESS)
    return;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, "HelpFiles", nullptr, &type, nullptr, &size) == ERROR_FILE_NOT_FOUND)
    RegSetValueExA(key, "HelpFiles", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD(folder.size() + 1));
  RegCloseKey(key);
}
