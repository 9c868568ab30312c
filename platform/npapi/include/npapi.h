// The browser plug-in interface: the types, the two function tables and the
// entry points, as far as the plug-in and the browser stand-in use them.
//
// The tables keep the layout of version 0.6 of the interface: a 16-bit size,
// a 16-bit version and then the function pointers in their fixed order. The
// size a plug-in checks is the size of those leading fields; on this 64-bit
// platform the pointers are 8 bytes wide, so the figures come from offsetof
// (NP_PLUGINFUNCS_SIZE, NP_NETSCAPEFUNCS_SIZE) instead of being the 32-bit
// 44 and 48.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;

typedef unsigned char NPBool;
typedef int16 NPError;
typedef int16 NPReason;
typedef char* NPMIMEType;

// Interface version: the high byte is the major version, the low the minor.
#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 6

// Instance modes.
#define NP_EMBED 1
#define NP_FULL 2

// Stream types a plug-in can ask for at new-stream.
#define NP_NORMAL 1
#define NP_SEEK 2
#define NP_ASFILE 3
#define NP_ASFILEONLY 4

// The largest count a plug-in may answer to write-ready.
#define NP_MAXREADY (((unsigned)(~0) << 4) >> 4)

// Error codes.
#define NPERR_BASE 0
#define NPERR_NO_ERROR (NPERR_BASE + 0)
#define NPERR_GENERIC_ERROR (NPERR_BASE + 1)
#define NPERR_INVALID_INSTANCE_ERROR (NPERR_BASE + 2)
#define NPERR_INVALID_FUNCTABLE_ERROR (NPERR_BASE + 3)
#define NPERR_MODULE_LOAD_FAILED_ERROR (NPERR_BASE + 4)
#define NPERR_OUT_OF_MEMORY_ERROR (NPERR_BASE + 5)
#define NPERR_INVALID_PLUGIN_ERROR (NPERR_BASE + 6)
#define NPERR_INVALID_PLUGIN_DIR_ERROR (NPERR_BASE + 7)
#define NPERR_INCOMPATIBLE_VERSION_ERROR (NPERR_BASE + 8)
#define NPERR_INVALID_PARAM (NPERR_BASE + 9)
#define NPERR_INVALID_URL (NPERR_BASE + 10)
#define NPERR_FILE_NOT_FOUND (NPERR_BASE + 11)
#define NPERR_NO_DATA (NPERR_BASE + 12)
#define NPERR_STREAM_NOT_SEEKABLE (NPERR_BASE + 13)

// Reasons a stream ends.
#define NPRES_BASE 0
#define NPRES_DONE (NPRES_BASE + 0)
#define NPRES_NETWORK_ERR (NPRES_BASE + 1)
#define NPRES_USER_BREAK (NPRES_BASE + 2)

// One plug-in instance: pdata belongs to the plug-in, ndata to the browser.
typedef struct _NPP {
  void* pdata;
  void* ndata;
} NPP_t;
typedef NPP_t* NPP;

typedef struct _NPStream {
  void* pdata;  // the plug-in's
  void* ndata;  // the browser's
  const char* url;
  uint32 end;  // length in bytes, 0 when unknown
  uint32 lastmodified;
  void* notifyData;
} NPStream;

typedef struct _NPByteRange {
  int32 offset;
  uint32 length;
  struct _NPByteRange* next;
} NPByteRange;

typedef struct _NPSavedData {
  int32 len;
  void* buf;
} NPSavedData;

typedef struct _NPRect {
  uint16 top;
  uint16 left;
  uint16 bottom;
  uint16 right;
} NPRect;

// The window the browser gives an instance; on this platform `window` is an
// HWND of the shared window system.
typedef struct _NPWindow {
  void* window;
  int32 x;
  int32 y;
  uint32 width;
  uint32 height;
  NPRect clipRect;
} NPWindow;

typedef struct _NPFullPrint {
  NPBool pluginPrinted;  // set false to have the browser print the page itself
  NPBool printOne;
  void* platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
  NPWindow window;
  void* platformPrint;
} NPEmbedPrint;

typedef struct _NPPrint {
  uint16 mode;  // NP_FULL or NP_EMBED
  union {
    NPFullPrint fullPrint;
    NPEmbedPrint embedPrint;
  } print;
} NPPrint;

// The plug-in's functions, called by the browser.
typedef NPError (*NPP_NewUPP)(NPMIMEType pluginType, NPP instance, uint16 mode, int16 argc, char* argn[],
                              char* argv[], NPSavedData* saved);
typedef NPError (*NPP_DestroyUPP)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowUPP)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamUPP)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                    uint16* stype);
typedef NPError (*NPP_DestroyStreamUPP)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileUPP)(NPP instance, NPStream* stream, const char* fname);
typedef int32 (*NPP_WriteReadyUPP)(NPP instance, NPStream* stream);
typedef int32 (*NPP_WriteUPP)(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
typedef void (*NPP_PrintUPP)(NPP instance, NPPrint* platformPrint);
typedef int16 (*NPP_HandleEventUPP)(NPP instance, void* event);

typedef struct _NPPluginFuncs {
  uint16 size;
  uint16 version;
  NPP_NewUPP newp;
  NPP_DestroyUPP destroy;
  NPP_SetWindowUPP setwindow;
  NPP_NewStreamUPP newstream;
  NPP_DestroyStreamUPP destroystream;
  NPP_StreamAsFileUPP asfile;
  NPP_WriteReadyUPP writeready;
  NPP_WriteUPP write;
  NPP_PrintUPP print;
  NPP_HandleEventUPP event;
} NPPluginFuncs;

// The browser's functions, called by the plug-in.
typedef NPError (*NPN_GetURLUPP)(NPP instance, const char* url, const char* window);
typedef NPError (*NPN_PostURLUPP)(NPP instance, const char* url, const char* window, uint32 len, const char* buf,
                                  NPBool file);
typedef NPError (*NPN_RequestReadUPP)(NPStream* stream, NPByteRange* rangeList);
typedef NPError (*NPN_NewStreamUPP)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
typedef int32 (*NPN_WriteUPP)(NPP instance, NPStream* stream, int32 len, void* buffer);
typedef NPError (*NPN_DestroyStreamUPP)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPN_StatusUPP)(NPP instance, const char* message);
typedef const char* (*NPN_UserAgentUPP)(NPP instance);
typedef void* (*NPN_MemAllocUPP)(uint32 size);
typedef void (*NPN_MemFreeUPP)(void* ptr);
typedef uint32 (*NPN_MemFlushUPP)(uint32 size);

typedef struct _NPNetscapeFuncs {
  uint16 size;
  uint16 version;
  NPN_GetURLUPP geturl;
  NPN_PostURLUPP posturl;
  NPN_RequestReadUPP requestread;
  NPN_NewStreamUPP newstream;
  NPN_WriteUPP write;
  NPN_DestroyStreamUPP destroystream;
  NPN_StatusUPP status;
  NPN_UserAgentUPP uagent;
  NPN_MemAllocUPP memalloc;
  NPN_MemFreeUPP memfree;
  NPN_MemFlushUPP memflush;
} NPNetscapeFuncs;

// Sizes of the tables' fields up to and including the last entry of
// version 0.6: the figures a plug-in compares the size fields with (44 and
// 48 where pointers are 32 bits wide).
#define NP_PLUGINFUNCS_SIZE (offsetof(NPPluginFuncs, event) + sizeof(NPP_HandleEventUPP))
#define NP_NETSCAPEFUNCS_SIZE (offsetof(NPNetscapeFuncs, memflush) + sizeof(NPN_MemFlushUPP))

// The module's exports, looked up by the browser by these names.
#define NP_EXPORT(type) extern "C" __attribute__((visibility("default"))) type
typedef NPError (*NP_GetEntryPointsFunc)(NPPluginFuncs* pFuncs);
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs* pFuncs);
typedef NPError (*NP_ShutdownFunc)(void);

// Functions a plug-in implements and the browser services it calls through
// the browser's table. Declared here so the plug-in's definitions and its
// callers agree; a plug-in defines the ones it uses.
NPError NPP_Initialize(void);
void NPP_Shutdown(void);
NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16* stype);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
int32 NPP_WriteReady(NPP instance, NPStream* stream);
int32 NPP_Write(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
void NPP_Print(NPP instance, NPPrint* platformPrint);

NPError NPN_GetURL(NPP instance, const char* url, const char* window);
void NPN_Status(NPP instance, const char* message);
