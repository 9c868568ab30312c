// The plug-in module as the browser sees it: a shared library loaded with
// dlopen, its three entry points, and dlclose at the end so that the
// module's static objects are destroyed in this process.
#pragma once

#include <npapi.h>

#include <string>

// The optional export "Palix_IsInstanceBusy" of a module: palix asks it
// before a snapshot whether the instance is still at work.
typedef int (*PalixInstanceBusyFunc)(NPP instance);
// The optional export "Palix_IsWorldMissing": once the instance is no longer
// busy, nonzero when it was given its world and shows none.
typedef int (*PalixWorldMissingFunc)(NPP instance);

class PalixModule {
 public:
  PalixModule() = default;
  ~PalixModule() { Unload(); }
  PalixModule(const PalixModule&) = delete;
  PalixModule& operator=(const PalixModule&) = delete;

  // Loads the module and finds NP_GetEntryPoints, NP_Initialize and
  // NP_Shutdown. On failure returns false with a message naming the module
  // and what is missing (the module itself, one of its libraries, an entry).
  bool Load(const std::string& path, std::string& error);
  // dlclose; the entry points are forgotten.
  void Unload();

  bool IsLoaded() const { return m_handle != nullptr; }
  void* Symbol(const char* name) const;

  NP_GetEntryPointsFunc GetEntryPoints = nullptr;
  NP_InitializeFunc Initialize = nullptr;
  NP_ShutdownFunc Shutdown = nullptr;
  // Optional: nonzero while an instance still reads, builds or has to draw
  // what it was given. A module without it is taken to be done once its
  // page has been quiet for a while.
  PalixInstanceBusyFunc InstanceBusy = nullptr;
  // Optional: a module without it is taken to show every world it is given.
  PalixWorldMissingFunc WorldMissing = nullptr;

 private:
  void* m_handle = nullptr;
};

// NPPalix.so in the folder of the running program.
std::string DefaultModulePath();

// An installed plug-in finds its help folder in the machine's settings
// (HKEY_LOCAL_MACHINE "Software\Velmire\VR Palix Plug-In\1.2\path", value
// "HelpFiles"), where its installer put it. palix stands in for the
// installation too: when no folder is registered it registers the module's
// own, so Help asks for the help document beside the module. A registered
// folder is left as it is.
void RegisterHelpFolder(const std::string& modulePath);
