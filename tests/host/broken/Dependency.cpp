// Exports one unmangled function whose 0 becomes NP_GetEntryPoints' result, NPERR_NO_ERROR, in
// NeedsLibrary.cpp.
extern "C" __attribute__((visibility("default"))) int PalixTestDependency() { return 0; }
