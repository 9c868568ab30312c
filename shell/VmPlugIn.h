// The module's browser-facing edge: the browser's function table as
// NP_Initialize handed it over, and the two browser services the shell
// calls through it. Their results are never examined.
#pragma once

#include <npapi.h>

// The browser's table, or NULL before NP_Initialize and after NP_Shutdown.
NPNetscapeFuncs* VmGetBrowserFuncs();

// Modes of a plug-in instance (NPP_New's mode).
enum : short { kVmModeEmbed = NP_EMBED, kVmModeFull = NP_FULL };
