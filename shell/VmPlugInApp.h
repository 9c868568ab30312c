// VmPlugInApp: the module's application object. The framework starts it
// when the module loads; at unload its exit frees the VRML reader's
// module-wide tables before the static objects are destroyed.
#pragma once

#include <afxwin.h>

class VmPlugInApp : public CWinApp {
 public:
  // Nameless: the title, caption of every message box, is string 57344.
  VmPlugInApp() : CWinApp(NULL) {}
  int ExitInstance() override;
};
