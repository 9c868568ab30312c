// Another process that holds an exclusive lock (flock) on a file until the
// test lets it go: how a stuck program keeps the settings store locked.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class LockHolder {
 public:
  // Returns once the child holds the lock (Holding() is false when it could
  // not take it). The child never outlives a test gone wrong by long.
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      alarm(300);
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      (void)!write(ready[1], "x", 1);
      char c;
      (void)!read(release[0], &c, 1);  // until the test closes its end
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char c;
    held_ = child_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // The child took the lock and has not ended since (asked without reaping
  // it, so that Release still sees how it ended).
  bool Holding() const {
    siginfo_t info{};
    return held_ && child_ > 0 && waitid(P_PID, id_t(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // Lets the lock go and waits for the child; true when it ended well.
  bool Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (child_ <= 0) return false;
    int status = 0;
    bool ended = waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    child_ = -1;
    return ended && held_;
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};
