// The process heap, version, temporary files and the Windows directory.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "kernel_object.h"
#include "kernel_path.h"

namespace {

// Windows NT 4.0 (build 1381), Windows 95 (4.0, build 950) and Win32s 1.30
// on Windows 3.1: the low byte is the major version, the next the minor; the
// top bit is set on everything but NT.
constexpr DWORD kVersionNT = 0x05650004;
constexpr DWORD kVersion95 = 0xC3B60004;
constexpr DWORD kVersion32s = 0x80000A03;

// Copies text with its terminator when it fits; returns the length, or the
// size needed (terminator included) when it does not.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || text.size() + 1 > size) return DWORD(text.size() + 1);
  memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

}  // namespace

using namespace palix::kernel;

namespace {

// Stands for the one heap; no handle of the handle table looks like it.
HANDLE const kProcessHeap = reinterpret_cast<HANDLE>(uintptr_t(0x7FFE0001));

}  // namespace

HANDLE WINAPI GetProcessHeap(void) { return kProcessHeap; }

SIZE_T WINAPI HeapCompact(HANDLE hHeap, DWORD /*dwFlags*/) {
  if (hHeap != kProcessHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  malloc_trim(0);
  struct mallinfo2 info = mallinfo2();
  return info.fordblks > 0 ? SIZE_T(info.fordblks) : 1;
}

namespace {

std::mutex& EndAtOnceMutex() {
  static std::mutex* m = new std::mutex;  // outlives every static destructor
  return *m;
}

std::vector<PALIX_END_AT_ONCE_WORK>& EndAtOnceWork() {
  static auto* work = new std::vector<PALIX_END_AT_ONCE_WORK>;
  return *work;
}

}  // namespace

void PalixOnEndAtOnce(PALIX_END_AT_ONCE_WORK work) {
  std::lock_guard<std::mutex> lock(EndAtOnceMutex());
  EndAtOnceWork().push_back(work);
}

void PalixCancelEndAtOnce(PALIX_END_AT_ONCE_WORK work) {
  std::lock_guard<std::mutex> lock(EndAtOnceMutex());
  auto& all = EndAtOnceWork();
  for (auto it = all.end(); it != all.begin();) {
    if (*--it == work) {
      all.erase(it);
      break;
    }
  }
}

void PalixRunEndAtOnceWork(void) {
  std::vector<PALIX_END_AT_ONCE_WORK> work;
  {
    std::lock_guard<std::mutex> lock(EndAtOnceMutex());
    work.swap(EndAtOnceWork());
  }
  for (auto it = work.rbegin(); it != work.rend(); ++it) (*it)();
}

DWORD WINAPI GetVersion(void) {
  const char* flavour = getenv("PALIX_WINDOWS");
  if (flavour && strcmp(flavour, "win95") == 0) return kVersion95;
  if (flavour && strcmp(flavour, "win32s") == 0) return kVersion32s;
  return kVersionNT;
}

namespace {

std::atomic<PALIX_TEMP_FOLDER_PROVIDER> g_tempFolderProvider{nullptr};

}  // namespace

void PalixSetTempFolderProvider(PALIX_TEMP_FOLDER_PROVIDER provider) { g_tempFolderProvider = provider; }

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string path = "/tmp";
  const char* tmpdir = getenv("TMPDIR");
  struct stat st;
  if (tmpdir && tmpdir[0] && stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) path = tmpdir;
  if (PALIX_TEMP_FOLDER_PROVIDER provider = g_tempFolderProvider.load()) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    char folder[MAX_PATH] = "";
    if (!provider(path.c_str(), folder) || !folder[0]) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    folder[MAX_PATH - 1] = 0;
    path = folder;
  }
  if (path.back() != '/') path += '/';
  return CopyOut(path, lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string folder = HostPath(lpPathName);
  if (folder.empty())
    folder = "./";
  else if (folder.back() != '/')
    folder += '/';
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : "";
  auto nameOf = [&](UINT number) {
    char digits[16];
    snprintf(digits, sizeof digits, "%X", number & 0xFFFF);
    return folder + prefix + digits + ".tmp";
  };
  auto copyName = [&](const std::string& name) {
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return false;
    }
    memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return true;
  };
  if (uUnique != 0) {
    // Only the name is made; the number's low 16 bits are used, as on Windows.
    if (!copyName(nameOf(uUnique))) return 0;
    return uUnique & 0xFFFF;
  }
  // A shared temporary folder holds other programs' files: start at a random
  // number and take the first name whose file can be created exclusively.
  static thread_local std::minstd_rand random(std::random_device{}());
  UINT start = UINT(random() % 0xFFFF) + 1;
  for (UINT i = 0; i < 0xFFFF; ++i) {
    UINT number = (start + i - 1) % 0xFFFF + 1;
    std::string name = nameOf(number);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      copyName(name);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    if (errno != EEXIST) {
      SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : ErrnoToError(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string path = ConfigRoot() + "/windows";
  if (!MakeFolders(path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyOut(path, lpBuffer, uSize);
}
