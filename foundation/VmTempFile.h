// Temporary files of the module: unique names, and files deleted when the
// module unloads.
#pragma once

#include <windows.h>

// Makes a unique file name in folder (the system's temporary folder when
// null) beginning with prefix ("Vm" when null) and leaves it in name, which
// holds MAX_PATH characters. Without an extension the name ends in ".tmp";
// with one (".wrl" or "wrl") the name takes that extension instead. Either
// way the file has been created, empty and exclusively, so no other process
// can own it, and readable by its user only (FILE_ATTRIBUTE_TEMPORARY);
// the caller writes it. When the name with the extension is
// taken, the ".tmp" name is left instead. FALSE (and an empty name) when no
// name could be made.
BOOL VmMakeTempFileName(LPSTR name, LPCSTR folder, LPCSTR prefix, LPCSTR extension);

// Registers a file to be deleted when the module unloads (whether or not it
// still exists then).
void VmDeleteFileAtExit(LPCSTR name);

// Deletes a registered file now, as soon as nothing needs it any more, and
// takes it off the list (a name never registered is deleted all the same).
void VmDeleteFileNow(LPCSTR name);

// Whether GetFileAttributes succeeds for path.
BOOL VmFileExists(LPCSTR path);
