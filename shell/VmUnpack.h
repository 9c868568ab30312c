// Delivered worlds and inline worlds may come gzip- or zip-compressed:
// such a file is unpacked into a temporary ".wrl" file, readable by its user
// only, which is deleted as soon as it has been read (and at the latest when
// the module unloads).
#pragma once

#include <afx.h>

#include <cstdint>

enum VmUnpackResult { kVmPlainFile, kVmUnpacked, kVmUnpackFailed, kVmUnpackTooLarge };

// A plain file gives kVmPlainFile and leaves `worldFile` alone; a gzip file
// or zip archive is extracted (every zip member into the one file, so the
// last member is the world) into a new temporary file named in
// `worldFile`: kVmUnpacked. When it cannot be, kVmUnpackFailed; when it
// would unpack to more than `limit` bytes (all members together),
// kVmUnpackTooLarge; either way the temporary file is gone again and
// `worldFile` is left alone. `unpacked`, when given, receives the bytes
// written. `why`, when given, receives why the file could not be unpacked
// (kVmUnpackFailed), or what was wrong with one unpacked all the same
// (kVmUnpacked: a gzip trailer that does not match; empty when nothing
// was), as a phrase ("its gzip header is cut short"). The temporary file
// is listed for deletion at unload as well.
VmUnpackResult VmUnpackWorld(LPCSTR fileName, CString& worldFile, uint64_t limit, uint64_t* unpacked = NULL,
                             CString* why = NULL);

// The size of a delivered file in bytes (0 when it cannot be opened): a
// plain inline world counts toward the world's bound as an unpacked one.
uint64_t VmFileBytes(LPCSTR fileName);
