#include "foundation/VmPlatform.h"

#include <atomic>

namespace {

// Filled on the user-interface thread before any other thread starts; atomic
// so later readers on other threads see the filled value.
std::atomic<DWORD> g_flavour{0};
std::atomic<LONG> g_features{-1};

}  // namespace

DWORD VmGetWindowsFlavour() {
  DWORD flavour = g_flavour.load();
  if (flavour == 0) {
    DWORD version = GetVersion();
    // The top bit marks the flavours other than NT; among them a major
    // version (the low byte) of 3 is Win32s on Windows 3.1.
    if (version & 0x80000000u)
      flavour = LOBYTE(LOWORD(version)) == 3 ? VM_WIN32S : VM_WIN95;
    else
      flavour = VM_WINNT;
    g_flavour.store(flavour);
  }
  return flavour;
}

DWORD VmGetPlatformFeatures() {
  LONG features = g_features.load();
  if (features == -1) {
    switch (VmGetWindowsFlavour()) {
      case VM_WIN95: features = 7; break;
      case VM_WINNT: features = 6; break;
      default: features = 0; break;
    }
    g_features.store(features);
  }
  return DWORD(features);
}

CString VmFileInFolder(const CString& folder, LPCSTR name) {
  CString path = folder;
  const int length = path.GetLength();
  if (length > 0 && path[length - 1] != kVmPathSeparator && path[length - 1] != '\\') path += kVmPathSeparator;
  return path + name;
}
