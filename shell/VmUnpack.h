// Delivered worlds and inline worlds may come gzip- or zip-compressed:
// such a file is unpacked into a temporary ".wrl" file, which is deleted
// when the module unloads.
#pragma once

#include <afx.h>

enum VmUnpackResult { kVmPlainFile, kVmUnpacked, kVmUnpackFailed };

// A plain file gives kVmPlainFile and leaves `worldFile` alone; a gzip file
// or zip archive is extracted (every zip member into the one file, so the
// last member is the world) into a new temporary file named in
// `worldFile`: kVmUnpacked, or kVmUnpackFailed when it cannot be. The
// temporary file is listed for deletion at unload whatever the extraction
// gives.
VmUnpackResult VmUnpackWorld(LPCSTR fileName, CString& worldFile);
