/*
 * Holds the wording the plug-in shows to the user and the module's single application object. The
 * texts are plain constants that other code completes or formats, while the object only adds a
 * cleanup step to the framework's exit.
 */
#include "shell/VmPlugInApp.h"

#include "shell/VmCommands.h"
#include "shell/VmMazeWnd.h"

// OnDestroyStream appends the URL straight after this, so the closing space is the only separator.
const char kVmTextFailedToGetUrl[] = "Failed to get URL : ";
const char kVmTextComputing[] = "Computing scene geometry ";
const char kVmTextComplete[] = "Geometry computation complete";
// The figures in these limit texts are typed out, so a changed limit needs its text changed by
// hand.
const char kVmTextLimitInstances[] = "Only part of this world is shown: it makes more than 300000 objects";
const char kVmTextLimitFrames[] = "Only part of this world is shown: it makes more than 1000000 objects and points";
const char kVmTextLimitGeometry[] = "Only part of this world is shown: its shapes have more than 3000000 vertices or faces";
const char kVmTextLimitTexels[] = "Some textures are not shown: this world's textures have more than 33554432 texels";
const char kVmTextLimitNodes[] = "Some inline worlds are not shown: with them this world has more than 4000000 nodes";
const char kVmTextLimitValues[] =
    "Some inline worlds are not shown: with them this world's field values would take more than 512 MB";
const char kVmTextLimitInlines[] = "Some inline worlds are not shown: this world names more than 256";
const char kVmTextLimitUnpacked[] = "Some inline worlds are not shown: together they take more than 256 MB";
const char kVmTextLimitDepth[] = "Only part of this world is shown: its nodes are nested more than 1000 deep";
const char kVmTextLimitMemory[] = "Not all of this world is shown: there is not enough memory for some of its files";
const char kVmTextOutOfMemory[] = "This world is too large: there is not enough memory to show it.";
const char kVmTextUnpackedTooLarge[] = "This world is too large: unpacked, it takes more than 256 MB.";
const char kVmTextCannotUnpack[] = "This world cannot be shown: ";
const char kVmTextUnpackedDamaged[] = "This world is shown as unpacked, but ";
const char kVmTextInline[] = "Inline world ";
const char kVmTextInlineCannotUnpack[] = " is not shown: ";
const char kVmTextInlineDamaged[] = " is shown as unpacked, but ";
// A printf format taking one int; %% prints a single percent sign, so 50 gives "Headlight ( 50%
// )".
const char kVmTextHeadlightPercent[] = "Headlight ( %d%% )";
const char kVmHelpFileName[] = "NPPalix.hlp";

int VmPlugInApp::ExitInstance() {
  VmMazeWnd::ModuleCleanup();
  return CWinApp::ExitInstance();
}

// Constructing this global registers it with MFC, which then calls ExitInstance through it; a
// module may have only one.
VmPlugInApp theApp;
