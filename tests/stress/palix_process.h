// palix started as a process of its own for a test: headless, 64 x 64, with
// the module under test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

// Starts palix on a world headless, with TMPDIR and the settings in `out`.
inline pid_t StartPalix(const std::string& out, const std::string& temp, const std::string& world) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", temp.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (out + "/settings").c_str(), 1);
    execl(PALIX_PROGRAM, PALIX_PROGRAM, "--headless", "--size", "64x64", "--module", PALIX_MODULE, world.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}
