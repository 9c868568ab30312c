// Which flavour of Windows the program runs on, and what that allows.
#pragma once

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
