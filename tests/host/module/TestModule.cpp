// A plug-in module for the host tests: it records every call in the file
// named by PALIX_TEST_MODULE_LOG and, for every file streamed to it, carries
// out the commands in it, one a line:
//   geturl URL    NPN_GetURL without a target (the file comes back here)
//   goto URL      NPN_GetURL with "_current" (the page is replaced)
//   status TEXT   NPN_Status
#include <npapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

NPNetscapeFuncs* g_browser = nullptr;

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
};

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
  delete static_cast<Instance*>(instance->pdata);
  instance->pdata = nullptr;
  return NPERR_NO_ERROR;
}

NPError SetWindow(NPP instance, NPWindow* window) {
  if (!instance || !window) return NPERR_GENERIC_ERROR;
  Log(std::string("setwindow ") + (window->window ? "window" : "none") + " " + std::to_string(window->width) + "x" +
      std::to_string(window->height));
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
  return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_Shutdown() {
  Log("NP_Shutdown");
  g_browser = nullptr;
  return NPERR_NO_ERROR;
}
