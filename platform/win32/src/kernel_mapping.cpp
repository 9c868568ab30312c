// File mapping over mmap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "kernel_file.h"

#define ERROR_INVALID_ADDRESS 487L
#define ERROR_MAPPED_ALIGNMENT 1132L

namespace palix::kernel {
namespace {

// Holds its own descriptor, so the file handle may be closed while the mapping lives on. Views
// outlast this object as well, because closing a descriptor does not undo an mmap.
class MappingObject : public Object {
 public:
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  uint64_t size = 0;
  bool writable = false;
};

// Views by base address, so UnmapViewOfFile knows their length.
struct Views {
  std::mutex mutex;
  std::map<uintptr_t, size_t> lengths;
};

// Never freed, so views can still be unmapped while static objects are destroyed at exit.
Views& TheViews() {
  static Views* views = new Views;
  return *views;
}

}  // namespace
}  // namespace palix::kernel

using namespace palix::kernel;

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES /*lpAttributes*/, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR /*lpName*/) {
  auto file = LookupFile(hFile);
  if (!file) return nullptr;
  // Only the low byte holds the page protection; flags in higher bits are dropped.
  DWORD protect = flProtect & 0xFF;
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool writable = protect == PAGE_READWRITE;
  // Reading is needed even for a writable mapping, since a shared mmap needs a descriptor opened
  // for reading.
  if (!file->canRead || (writable && !file->canWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    FailWithErrno(errno);
    return nullptr;
  }
  uint64_t fileSize = uint64_t(st.st_size);
  uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // A maximum size of zero means the file's present size. An empty file then leaves nothing to map
  // and is refused.
  if (size == 0) size = fileSize;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > fileSize) {
    // A writable mapping larger than its file grows the file, as on Windows.
    if (!writable) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (ftruncate(file->fd, off_t(size)) != 0) {
      FailWithErrno(errno);
      return nullptr;
    }
  }
  auto mapping = std::make_shared<MappingObject>();
  // A duplicate refers to the same open file but is closed on its own by ~MappingObject.
  mapping->fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
  if (mapping->fd < 0) {
    FailWithErrno(errno);
    return nullptr;
  }
  mapping->size = size;
  mapping->writable = writable;
  HANDLE handle = InsertHandle(std::move(mapping));
  if (handle) SetLastError(ERROR_SUCCESS);
  return handle;
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto mapping = LookupHandleAs<MappingObject>(hFileMappingObject);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t offset = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  static const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  // mmap accepts only offsets that are multiples of the page size: with 4096-byte pages, 8192
  // passes and 5000 is refused.
  if (offset % page != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= mapping->size) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Zero bytes means up to the end of the mapping: offset 4096 in a mapping of 10000 gives 5904.
  uint64_t length = dwNumberOfBytesToMap ? uint64_t(dwNumberOfBytesToMap) : mapping->size - offset;
  // Comparing with the remainder avoids the overflow that offset + length could have. The check
  // above guarantees that offset is below size, so the subtraction cannot wrap.
  if (length > mapping->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Write access wins when both bits are set, giving a shared view. A copy view is private: it can
  // be written, but its changes never reach the file, so a read-only mapping will do.
  bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !(dwDesiredAccess & FILE_MAP_WRITE);
  bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !mapping->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  int flags = copy ? MAP_PRIVATE : MAP_SHARED;
  void* base = mmap(nullptr, size_t(length), prot, flags, mapping->fd, off_t(offset));
  if (base == MAP_FAILED) {
    FailWithErrno(errno);
    return nullptr;
  }
  Views& views = TheViews();
  std::lock_guard<std::mutex> guard(views.mutex);
  views.lengths[reinterpret_cast<uintptr_t>(base)] = size_t(length);
  return base;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  Views& views = TheViews();
  size_t length;
  {
    std::lock_guard<std::mutex> guard(views.mutex);
    // Only the exact base returned by MapViewOfFile is found; an address inside a view is refused.
    auto it = views.lengths.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == views.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before munmap, because once the range is free another thread's mmap may
    // receive the same address and record its own length there.
    views.lengths.erase(it);
  }
  if (munmap(const_cast<void*>(lpBaseAddress), length) != 0) return FailWithErrno(errno);
  return TRUE;
}
