// Placeholder for the inline-world requests of the fetch pass until their
// own source defines them: nothing is requested. The file goes when that
// source arrives.
#include "scene/VmTraversalState.h"

void VmRequestInline(QvWWWInline*, VmFetchState*) {}
