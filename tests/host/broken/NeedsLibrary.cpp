// A module linked with a library that is not on the loader's search path.
#include <npapi.h>

extern "C" int PalixTestDependency();

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs*) { return (NPError)PalixTestDependency(); }
NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs*) { return NPERR_NO_ERROR; }
NP_EXPORT(NPError) NP_Shutdown() { return NPERR_NO_ERROR; }
