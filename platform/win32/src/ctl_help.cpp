// WinHelp: the log of help requests and, on a desktop, the help document
// opened with the desktop's viewer.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ctl_display.h"
#include "ctl_log.h"
#include "win/controls.h"

extern char** environ;

namespace ctl {
namespace {

RequestLog<PALIXHELPRECORD>& Log() {
  static RequestLog<PALIXHELPRECORD> log;
  return log;
}

// The viewer gets the path as one argument of its own, never through a
// shell, so no character of the path can change what is run.
void OpenWithViewer(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  char program[] = "xdg-open";
  std::string arg = path;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return;
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace
}  // namespace ctl

WIN32_API BOOL WinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
  PALIXHELPRECORD record{};
  record.window = window;
  record.command = command;
  record.data = data;
  if (file) {
    std::strncpy(record.file, file, MAX_PATH - 1);
    record.file[MAX_PATH - 1] = '\0';
  }
  ctl::Log().Add(record);
  if (!file || !*file) return FALSE;
  if (command == HELP_QUIT || ctl::Headless()) return TRUE;
  std::string path = file;
  for (char& c : path)
    if (c == '\\') c = '/';
  ctl::OpenWithViewer(path);
  return TRUE;
}

WIN32_API UINT PalixHelpLogCount(void) { return ctl::Log().Count(); }
WIN32_API BOOL PalixHelpLogEntry(UINT index, PALIXHELPRECORD* record) { return ctl::Log().Entry(index, record); }
WIN32_API void PalixHelpLogClear(void) { ctl::Log().Clear(); }
