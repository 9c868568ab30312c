// Which flavour of Windows the program runs on, and what that allows.
#pragma once

#include <afx.h>
#include <windows.h>

// Windows flavours as VmGetWindowsFlavour reports them.
enum {
  VM_WIN32S = 2,
  VM_WIN95 = 3,
  VM_WINNT = 4,
};

// Platform feature bits. Only VM_FEATURE_THREADS is tested: the program may
// run threads of its own.
enum {
  VM_FEATURE_THREADS = 4,
};

// Asked once (GetVersion) and kept: VM_WIN32S, VM_WIN95 or VM_WINNT.
DWORD VmGetWindowsFlavour();

// Derived once from the flavour: 7 on Windows 95, 6 on Windows NT, 0 otherwise.
DWORD VmGetPlatformFeatures();

// The character that separates folders in this platform's file names. Its
// file functions take '\' as well, but a name that is shown to the user or
// handed to another program must be the platform's own.
constexpr char kVmPathSeparator = '/';

// The file `name` in `folder`, with one separator between them.
CString VmFileInFolder(const CString& folder, LPCSTR name);
