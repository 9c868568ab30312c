// WinHelp: the log of help requests and, on a desktop, the help document
// opened with the desktop's viewer; a request that opens nothing says why
// in a box owned by the asking window (and, on a desktop, in a line on
// stderr naming the request).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ctl_display.h"
#include "ctl_log.h"
#include "win/controls.h"
#include "win/msgbox.h"

extern char** environ;

namespace ctl {
namespace {

RequestLog<PALIXHELPRECORD>& Log() {
  static RequestLog<PALIXHELPRECORD> log;
  return log;
}

const char* CommandName(UINT command) {
  switch (command) {
    case HELP_CONTEXT: return "HELP_CONTEXT";
    case HELP_QUIT: return "HELP_QUIT";
    case HELP_CONTENTS: return "HELP_CONTENTS";
    case HELP_HELPONHELP: return "HELP_HELPONHELP";
    case HELP_FINDER: return "HELP_FINDER";
    default: return nullptr;
  }
}

// A help request that opens nothing is not silent: the user is told why in
// a box owned by the window that asked, as other failures are told
// (headless the box's text goes to stderr, as every box's does); on a
// desktop one line on stderr also names the request, for the log.
void ReportUnanswered(const PALIXHELPRECORD& r, const char* why, const std::string& text) {
  if (!ctl::Headless()) {
    char request[64];
    const char* name = CommandName(r.command);
    if (!name) std::snprintf(request, sizeof request, "command 0x%X", r.command);
    else if (r.command == HELP_CONTEXT) std::snprintf(request, sizeof request, "%s 0x%lX", name, (unsigned long)r.data);
    else std::snprintf(request, sizeof request, "%s", name);
    std::fprintf(stderr, "palix: help %s for \"%s\": %s\n", request, r.file, why);
  }
  MessageBoxA(r.window, ("No help to show: " + text).c_str(), "palix", MB_ICONEXCLAMATION | MB_OK);
}

// The viewer gets the path as one argument of its own, never through a
// shell, so no character of the path can change what is run. It starts as
// a program of its own: no signal blocked and every signal's action the
// default (the host blocks its ending signals in every thread to take them
// on a thread of its own, and the viewer would inherit that mask), in the
// environment the host was given.
bool OpenWithViewer(const std::string& path) {
  char program[] = "xdg-open";
  std::string arg = path;
  char* argv[] = {program, arg.data(), nullptr};
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return false;
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace
}  // namespace ctl

// Headless, requests are logged, and one for a help document that is not
// there is told in a box. On a desktop the help document opens in the
// desktop's viewer; no help document ships with the viewer, so there a
// request usually ends in the box that says so.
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
  // Closing help needs no document.
  if (command == HELP_QUIT) return file && *file;
  if (!file || !*file) {
    ctl::ReportUnanswered(record, "no help file named", "no help file is named.");
    return FALSE;
  }
  std::string path = file;
  for (char& c : path)
    if (c == '\\') c = '/';
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ctl::ReportUnanswered(record, "no help document there (none ships with the viewer)",
                          "the help document " + path + " is not there (none ships with palix).");
    return FALSE;
  }
  if (ctl::Headless()) return TRUE;
  if (!ctl::OpenWithViewer(path)) {
    ctl::ReportUnanswered(record, "no viewer (xdg-open) to open it",
                          "there is no viewer (xdg-open) to open the help document " + path + ".");
    return FALSE;
  }
  return TRUE;
}

WIN32_API UINT PalixHelpLogCount(void) { return ctl::Log().Count(); }
WIN32_API BOOL PalixHelpLogEntry(UINT index, PALIXHELPRECORD* record) { return ctl::Log().Entry(index, record); }
WIN32_API void PalixHelpLogClear(void) { ctl::Log().Clear(); }
