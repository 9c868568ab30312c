#include "registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "kernel_object.h"

namespace palix::registry {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LockPathOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return folder + "." + name + ".lock";
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// Removes the temporary files that writers killed before their rename left
// beside path (".<name>.<pid>.<random>.tmp" of a process no longer running).
void RemoveStaleTemporaries(const std::string& path) {
  std::string folder = FolderOf(path);
  std::string lock = LockPathOf(path);
  std::string prefix = lock.substr(lock.find_last_of('/') + 1);
  prefix.resize(prefix.size() - 4);  // ".<name>." without "lock"
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    size_t len = strlen(name);
    if (len <= prefix.size() + 4 || strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
        strcmp(name + len - 4, ".tmp") != 0)
      continue;
    long pid = strtol(name + prefix.size(), nullptr, 10);
    if (pid > 0 && pid != long(getpid()) && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}

// Follows symbolic links from path to the file they lead to; false (with
// errno) for a loop or a link that cannot be read.
bool ResolveLinks(const std::string& path, std::string& target) {
  constexpr int kMaxLinks = 40;  // as many as the system follows
  target = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buf[PATH_MAX];
    ssize_t n = readlink(target.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    if (size_t(n) >= sizeof buf) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string link(buf, size_t(n));
    target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// The error that every read of an existing settings file fails with, 0 for
// none: stands in for an I/O error in tests.
std::atomic<int> gReadFailure{0};

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, bool& exists) {
  out.clear();
  exists = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  exists = true;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (int failure = gReadFailure.load()) {
      n = -1;
      errno = failure;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return true;
}

std::string WriteTarget(const std::string& path) {
  std::string target;
  return ResolveLinks(path, target) ? target : path;
}

DWORD WriteFileAtomically(const std::string& linkPath, const std::string& data) {
  // A store kept elsewhere and linked here (a dotfiles folder, say) is
  // written where it lives: a rename over the link would replace the link by
  // a file, and the link's target would keep the old settings.
  std::string path;
  if (!ResolveLinks(linkPath, path)) return kernel::ErrnoToError(errno);
  RemoveStaleTemporaries(path);
  static thread_local std::minstd_rand random(std::random_device{}());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[40];
    snprintf(suffix, sizeof suffix, ".%d.%08x.tmp", int(getpid()), unsigned(random()));
    temp = LockPathOf(path);
    temp.resize(temp.size() - 5);  // drop ".lock"
    temp += suffix;
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return kernel::ErrnoToError(errno);
  }
  if (fd < 0) return ERROR_CANTWRITE;
  // Keep the permissions of the file being replaced.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  if (!WriteAll(fd, data) || fsync(fd) != 0) {
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    return kernel::ErrnoToError(err);
  }
  if (close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return kernel::ErrnoToError(err);
  }
  // The rename itself is durable only once the folder is flushed.
  int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return ERROR_SUCCESS;
}

FileLock::FileLock(const std::string& path, int waitMs) {
  fd_ = open(LockPathOf(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // flock cannot wait for a bounded time: it is tried without blocking,
  // at short and then longer intervals, until the time is up.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;  // no locking here (some network folders): go on as before
    Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  close(fd_);
  fd_ = -1;
  held_ = false;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace palix::registry

void PalixSetSettingsReadFailure(int error) { palix::registry::gReadFailure = error; }
