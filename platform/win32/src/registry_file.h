// Whole-file reads and crash-safe whole-file writes for the settings stores.
#pragma once

#include <windows.h>

#include <string>

namespace palix::registry {

// False when the file cannot be read; a missing file reads as empty with
// exists set to false.
bool ReadWholeFile(const std::string& path, std::string& out, bool& exists);

// Replaces path with data so that at every moment the file holds either its
// old content or the new one, also across a crash: the data go to a new
// temporary file in the same folder, are flushed to disk, then renamed over
// path, and the folder itself is flushed. Returns ERROR_SUCCESS or an error.
DWORD WriteFileAtomically(const std::string& path, const std::string& data);

// An exclusive lock across processes on a lock file beside path, held for a
// read-modify-write of path.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace palix::registry
