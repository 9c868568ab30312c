// A module that lacks one of the three entry points.
#include <npapi.h>

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs*) { return NPERR_NO_ERROR; }
NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs*) { return NPERR_NO_ERROR; }
