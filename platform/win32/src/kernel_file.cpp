// Files over POSIX descriptors.
#include "kernel_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel_path.h"

namespace palix::kernel {

// Runs when the last shared_ptr goes, which may be later than CloseHandle: a ReadFile still in
// progress holds its own reference, so the descriptor cannot be closed and reused under it.
FileObject::~FileObject() {
  if (fd >= 0) close(fd);
  // Removal goes by the host path stored at open, not by the descriptor.
  if (deleteOnClose) unlink(path.c_str());
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  auto file = LookupHandleAs<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

namespace {

// ENOENT on open means the file is missing, or a folder on its way is.
DWORD MissingError(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // No slash means the current folder and a slash at 0 means the root, so there is no parent
  // folder to test. For "/a/b/c.txt" the check below looks at "/a/b".
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

}  // namespace palix::kernel

using namespace palix::kernel;

// Translates the Windows access and disposition into open flags, then wraps the descriptor in a
// FileObject behind a new handle. Share mode, security attributes and the template are ignored.
// Failure returns INVALID_HANDLE_VALUE, not null, so callers must test for that value.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  if (!lpFileName || !lpFileName[0]) {
    SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = HostPath(lpFileName);
  // With neither access asked for, the file is still opened with O_RDONLY, but canRead stays
  // false. Such a handle serves queries like GetFileSize while ReadFile refuses it.
  bool read = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL);
  bool write = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  int flags = O_CLOEXEC;
  flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (dwCreationDisposition) {
    // O_EXCL makes the check for an existing file and its creation one atomic step; an existing
    // file shows up below as EEXIST.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Windows reports whether OPEN_ALWAYS/CREATE_ALWAYS found the file already there.
  struct stat before;
  // This must come before open, since O_CREAT would make the file exist and hide the answer.
  bool existed = stat(path.c_str(), &before) == 0;
  // A read-only open of a directory succeeds on POSIX, so directories have to be turned away here.
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // A temporary file is its user's alone, as in a Windows user's own
  // temporary folder; on a shared /tmp others could read it otherwise.
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) ? 0600 : 0666;
  // The mode matters only when this call creates the file, and the process umask is applied to it.
  int fd = open(path.c_str(), flags, mode);
  if (fd < 0) {
    // Saved at once, because the stat inside MissingError can overwrite errno.
    int err = errno;
    if (err == ENOENT)
      SetLastError(MissingError(path));
    else if (err == EEXIST)
      SetLastError(ERROR_FILE_EXISTS);
    else
      FailWithErrno(err);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  file->path = path;
  file->canRead = read;
  file->canWrite = write;
  file->deleteOnClose = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  HANDLE handle = InsertHandle(std::move(file));
  if (!handle) return INVALID_HANDLE_VALUE;
  // The call still succeeds in this case: the caller gets a valid handle, and ERROR_ALREADY_EXISTS
  // only tells that the file was there before.
  bool reportExisting =
      existed && (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Synchronous only: an OVERLAPPED pointer is refused. A null buffer is accepted when the count is
// zero.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  // Cleared before any check, so a failed call does not leave an old count with the caller.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Reads until the count is met or the file ends, as a Windows disk read does.
  char* out = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd, out + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      // A signal arrived before any data was moved, so the same request is repeated.
      if (errno == EINTR) continue;
      // Bytes read before the error are already in the buffer, so their count is reported even
      // though the call fails.
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return FailWithErrno(errno);
    }
    // End of file is a success with a short count; a read starting at the end returns TRUE with 0
    // bytes.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const char* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  // A single write may take fewer bytes than asked for, so the loop continues from the first
  // unwritten byte. A count of zero skips the loop and succeeds.
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(file->fd, in + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FailWithErrno(errno);
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

// Moves the position and returns its low 32 bits, with the high 32 bits going through the optional
// pointer, which is both input and output. For a 64-bit move of -1 the caller passes a high part
// of -1 and a low part of -1.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto file = LookupFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  int whence;
  switch (dwMoveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value; with one, the
  // two make a signed 64-bit distance.
  int64_t distance = lpDistanceToMoveHigh
                         ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                         : int64_t(lDistanceToMove);
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(file->fd, 0, SEEK_CUR);
  if (whence == SEEK_END) base = lseek(file->fd, 0, SEEK_END);
  if (base < 0 || base + distance < 0) {
    // Windows refuses a move before the start and leaves the position alone.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = lseek(file->fd, base + distance, SEEK_SET);
  if (pos < 0) {
    FailWithErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(uint64_t(pos) >> 32);
  // Position 0xFFFFFFFF has the same low part as INVALID_SET_FILE_POINTER. Clearing the last error
  // lets a caller tell that valid result from a failure.
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(pos));
}

// The size comes back in two halves: 5 GiB (5368709120 bytes) gives a high part of 1 and returns
// 1073741824. As in SetFilePointer, the last error is cleared on success because a valid low half
// can equal INVALID_FILE_SIZE.
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto file = LookupFile(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    FailWithErrno(errno);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = uint64_t(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return DWORD(size);
}

namespace {

// 100 ns steps from 1601 to 1970.
constexpr uint64_t kEpochDifference = 116444736000000000ull;

// Example: 1 s and 500 ns after the 1970 epoch adds 10000000 + 5 steps to kEpochDifference. The
// low half comes first in FILETIME.
FILETIME FileTimeOf(const struct timespec& t) {
  uint64_t steps = kEpochDifference + uint64_t(t.tv_sec) * 10000000ull + uint64_t(t.tv_nsec) / 100;
  return FILETIME{DWORD(steps), DWORD(steps >> 32)};
}

}  // namespace

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
  auto file = LookupFile(hFile);
  if (!file || !info) return FALSE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return FailWithErrno(errno);
  const uint64_t device = uint64_t(st.st_dev), inode = uint64_t(st.st_ino), size = uint64_t(st.st_size);
  *info = BY_HANDLE_FILE_INFORMATION{};
  info->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  // Read-only here means that no owner, group or other write bit is set. GetFileAttributesA asks
  // access instead, so the two can differ for the same file.
  if ((st.st_mode & 0222) == 0) info->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  info->ftCreationTime = FileTimeOf(st.st_ctim);
  info->ftLastAccessTime = FileTimeOf(st.st_atim);
  info->ftLastWriteTime = FileTimeOf(st.st_mtim);
  // Folds both halves of the device number into 32 bits, so high bits still affect the result.
  info->dwVolumeSerialNumber = DWORD(device ^ (device >> 32));
  info->nFileSizeHigh = DWORD(size >> 32);
  info->nFileSizeLow = DWORD(size);
  info->nNumberOfLinks = DWORD(st.st_nlink);
  // The inode number serves as the file index, so two handles to the same file report the same
  // index and volume serial.
  info->nFileIndexHigh = DWORD(inode >> 32);
  info->nFileIndexLow = DWORD(inode);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Cuts or extends the file to the current position, so callers set that first with SetFilePointer.
// An extended part reads as zeros, and the position itself does not move.
BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  off_t pos = lseek(file->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(file->fd, pos) != 0) return FailWithErrno(errno);
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (fsync(file->fd) != 0) return FailWithErrno(errno);
  return TRUE;
}

// Works on the handle table and not on files alone, so mapping handles are closed here too. The
// object's destructor releases its descriptor once no other reference is left.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (!RemoveHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = HostPath(lpFileName);
  struct stat st;
  // lstat does not follow links, so a symbolic link to a directory passes this check and unlink
  // removes the link itself.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) {
      SetLastError(MissingError(path));
      return FALSE;
    }
    return FailWithErrno(errno);
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (!lpFileName || !lpFileName[0]) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = HostPath(lpFileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // ENOENT alone is refined into a missing file or a missing folder; other errors are translated
    // directly.
    SetLastError(errno == ENOENT ? MissingError(path) : ErrnoToError(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Asks whether this process may write, so a file writable only by another user counts as
  // read-only.
  if (access(path.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  size_t slash = path.find_last_of('/');
  const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  // Dot files count as hidden: ".profile" does, while "." and ".." do not.
  if (name[0] == '.' && name[1] && strcmp(name, "..") != 0) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (!S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
  if (!lpPathName || !lpPathName[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string path = HostPath(lpPathName);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (mkdir(path.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means that a parent folder is missing, so it is reported as a path error;
    // just one level is created per call.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return FailWithErrno(errno);
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = HostPath(lpPathName);
  // rmdir removes empty directories only, so a folder with content is left as it is and the call
  // fails.
  if (rmdir(path.c_str()) != 0) {
    if (errno == ENOTDIR) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    return FailWithErrno(errno);
  }
  return TRUE;
}
