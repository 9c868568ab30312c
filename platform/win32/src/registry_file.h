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
// path, and the folder itself is flushed. A path that is a symbolic link is
// written through: the file the link leads to is replaced, in its own
// folder, and the link stays. Returns ERROR_SUCCESS or an error.
DWORD WriteFileAtomically(const std::string& path, const std::string& data);

// The file a write of path replaces: path itself, or, when path is a
// symbolic link (to a file or to nothing yet), the file the links lead to,
// so that the write goes through the link rather than over it.
std::string WriteTarget(const std::string& path);

// An exclusive lock across processes on a lock file beside path, held for a
// read-modify-write of path. A writer holds it for milliseconds; another
// process that keeps it longer is stuck, or is no writer of ours. The lock is
// waited for up to `wait` milliseconds; held() tells whether it was had.
class FileLock {
 public:
  static constexpr int kDefaultWaitMs = 2000;
  explicit FileLock(const std::string& path, int waitMs = kDefaultWaitMs);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // The lock is ours. False when another process held it for the whole
  // wait; true also when no lock file can be made at all (a read-only
  // folder), as before: the write then fails on its own.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = true;
};

}  // namespace palix::registry
