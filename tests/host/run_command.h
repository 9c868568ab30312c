// Running a command line for a test (palix, most often) and taking what it
// printed, standard error included, and its exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandRun {
  int status = -1;  // the exit code; -1 when the command could not run or ended by a signal
  std::string output;
};

// `keep` bounds how much of the output is kept.
inline CommandRun RunCommand(const std::string& command, size_t keep = std::string::npos) {
  CommandRun r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p))
    if (r.output.size() < keep) r.output += buf;
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}
