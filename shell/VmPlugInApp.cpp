#include "shell/VmPlugInApp.h"

#include "shell/VmCommands.h"
#include "shell/VmMazeWnd.h"

const char kVmTextFailedToGetUrl[] = "Failed to get URL : ";
const char kVmTextComputing[] = "Computing scene geometry ";
const char kVmTextComplete[] = "Geometry computation complete";
const char kVmTextHeadlightPercent[] = "Headlight ( %d%% )";
const char kVmHelpFileName[] = "NPPalix.hlp";

int VmPlugInApp::ExitInstance() {
  VmMazeWnd::ModuleCleanup();
  return CWinApp::ExitInstance();
}

VmPlugInApp theApp;
