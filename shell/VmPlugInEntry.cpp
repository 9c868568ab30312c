// The three exports through which the browser loads the plug-in, and the
// plug-in functions it calls per instance. They do no work of their own:
// each finds the instance record and passes the call on.
#include "shell/VmBrowserLoader.h"
#include "shell/VmPlugIn.h"
#include "shell/VmPlugInInstance.h"
#include "shell/VmPlugInWnd.h"

#include <strings.h>

#include <cstdlib>

namespace {

NPNetscapeFuncs* g_pBrowserFuncs = nullptr;

VmPlugInInstance* InstanceOf(NPP instance) {
  return instance ? static_cast<VmPlugInInstance*>(instance->pdata) : nullptr;
}

}  // namespace

NPNetscapeFuncs* VmGetBrowserFuncs() { return g_pBrowserFuncs; }

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pFuncs) {
  if (!pFuncs || pFuncs->size < NP_PLUGINFUNCS_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
  // The size field is the browser's: read, never written.
  pFuncs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  pFuncs->newp = NPP_New;
  pFuncs->destroy = NPP_Destroy;
  pFuncs->setwindow = NPP_SetWindow;
  pFuncs->newstream = NPP_NewStream;
  pFuncs->destroystream = NPP_DestroyStream;
  pFuncs->asfile = NPP_StreamAsFile;
  pFuncs->writeready = NPP_WriteReady;
  pFuncs->write = NPP_Write;
  pFuncs->print = NPP_Print;
  pFuncs->event = NULL;
  return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs) {
  if (!pFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  // Recorded before it is checked: a refused table stays recorded.
  g_pBrowserFuncs = pFuncs;
  if ((pFuncs->version >> 8) != NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (pFuncs->size < NP_NETSCAPEFUNCS_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
  return NPP_Initialize();
}

NP_EXPORT(NPError) NP_Shutdown(void) {
  NPP_Shutdown();
  g_pBrowserFuncs = nullptr;
  return NPERR_NO_ERROR;
}

// palix asks this before it takes a snapshot: nonzero while the instance
// still reads, builds or has to draw what it was given.
NP_EXPORT(int) Palix_IsInstanceBusy(NPP instance) {
  VmPlugInInstance* self = InstanceOf(instance);
  return self && self->IsBusy() ? 1 : 0;
}

// And once it is ready: nonzero when the instance was given a world and
// shows none, because it could not be opened, unpacked, read or held (what
// went wrong has been said in a box).
NP_EXPORT(int) Palix_IsWorldMissing(NPP instance) {
  VmPlugInInstance* self = InstanceOf(instance);
  return self && self->IsWorldMissing() ? 1 : 0;
}

NPError NPP_Initialize(void) { return NPERR_NO_ERROR; }

void NPP_Shutdown(void) {}

NPError NPP_New(NPMIMEType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[], NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  VmPlugInInstance* self = new VmPlugInInstance(instance, (short)mode);
  for (int i = 0; i < argc; ++i) {
    if (!argn || !argv || !argn[i]) continue;
    const char* value = argv[i] ? argv[i] : "";
    if (strcasecmp(argn[i], "width") == 0) self->m_nEmbedWidth = (int)std::strtol(value, nullptr, 10);
    if (strcasecmp(argn[i], "height") == 0) self->m_nEmbedHeight = (int)std::strtol(value, nullptr, 10);
  }
  instance->pdata = self;
  return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (VmPlugInInstance* self = InstanceOf(instance)) {
    self->DestroyPlugInWnd();
    delete self;
  }
  // Nothing may reach the deleted record through the handle any more.
  instance->pdata = nullptr;
  return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  if (!window) return NPERR_GENERIC_ERROR;
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  VmPlugInInstance* self = InstanceOf(instance);
  if (!self) return NPERR_GENERIC_ERROR;
  HWND hwnd = static_cast<HWND>(window->window);
  if (!hwnd) {
    self->DestroyPlugInWnd();
    return NPERR_NO_ERROR;
  }
  if (self->m_pWnd) {
    // Size changes reach the window as WM_SIZE; here it is only repainted.
    self->m_pWnd->InvalidateRect(NULL, TRUE);
    self->m_pWnd->UpdateWindow();
    return NPERR_NO_ERROR;
  }
  return self->AttachWindow(hwnd);
}

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool, uint16* stype) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  VmPlugInInstance* self = InstanceOf(instance);
  if (stream) stream->pdata = self;
  if (self) self->OnNewStream(type, stream ? stream->url : nullptr);
  // The plug-in reads only finished files.
  if (stype) *stype = NP_ASFILE;
  return NPERR_NO_ERROR;
}

int32 NPP_WriteReady(NPP, NPStream*) { return 0x0FFFFFFF; }

int32 NPP_Write(NPP, NPStream*, int32, int32 len, void*) { return len; }

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  if (!instance) return;
  if (VmPlugInInstance* self = InstanceOf(instance)) self->OnStreamAsFile(fname ? fname : "", stream ? stream->url : nullptr);
}

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (VmPlugInInstance* self = InstanceOf(instance)) self->OnDestroyStream(stream ? stream->url : nullptr, reason);
  return NPERR_NO_ERROR;
}

void NPP_Print(NPP instance, NPPrint* printInfo) {
  if (!instance || !printInfo) return;
  // A full page is printed by the browser itself.
  if (printInfo->mode == NP_FULL) printInfo->print.fullPrint.pluginPrinted = FALSE;
}

NPError NPN_GetURL(NPP instance, const char* url, const char* window) {
  if (!g_pBrowserFuncs || !g_pBrowserFuncs->geturl) return NPERR_GENERIC_ERROR;
  return g_pBrowserFuncs->geturl(instance, url, window);
}

void NPN_Status(NPP instance, const char* message) {
  if (g_pBrowserFuncs && g_pBrowserFuncs->status) g_pBrowserFuncs->status(instance, message);
}
