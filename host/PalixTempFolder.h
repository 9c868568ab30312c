// palix's own temporary folder: what the module puts in the temporary
// folder (the unpacked copies of compressed worlds) goes into a folder
// "palix-XXXXXX" inside the one the user's TMPDIR names (or /tmp),
// readable by the user alone. The window system hands it to the module as
// its temporary folder; palix's environment, which the programs it starts
// (the help viewer) get, stays as it was given. The folder is made when the
// module first asks for it, so a palix that unpacks nothing makes none, and
// it is removed with all it holds on every way palix ends that it sees: an
// ordinary end, the close a signal asks for, and a second signal, which
// ends palix at once without the module's own clean-up.
//
// A palix that is killed or crashes cannot remove its folder. The folder
// holds a marker that names its owner (the boot, the pid namespace, the
// pid and the process's start time, so a pid used again by another process
// is not taken for the owner), and the next palix to start removes the
// folders whose owners no longer run. The marker is a symbolic link whose
// target is that text: made in one step, so a folder holds a whole marker
// or none, and no file in the folder but the module's own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Once, as palix starts: removes the folders palix processes that no
// longer run left in the temporary folder, then has the module's
// temporary files kept in a folder of palix's own, made on first use.
void UsePalixTempFolder();
// Deletes the folder and everything in it; the module is given no new one
// after it (asked, the temporary folder is not to be had). Safe to call
// from the thread that takes the ending signals while the module still
// works: a file made meanwhile is deleted too, or at the latest by the
// next call.
void RemovePalixTempFolder();

// What the marker in a folder says of its owner.
struct PalixFolderOwner {
  std::string boot;          // /proc/sys/kernel/random/boot_id
  std::string pidNamespace;  // the link /proc/self/ns/pid, "pid:[N]"
  long pid = 0;
  unsigned long long started = 0;  // clock ticks after boot, /proc/PID/stat's 22nd field
};
// The marker's name in the folder.
constexpr const char* kPalixFolderOwnerFile = "palix-owner";
// The owner that process `pid` would write now; false when /proc cannot
// tell (no such process, or no /proc of this pid namespace).
bool PalixProcessAsOwner(pid_t pid, PalixFolderOwner& owner);
// The marker's text (the link's target) for `owner`.
std::string PalixFolderOwnerText(const PalixFolderOwner& owner);

// Removes from `base` the folders palix processes that no longer run left
// there: folders named "palix-" and six letters or digits, owned by this
// user, readable by the user alone, whose marker names a process of this
// boot that no longer runs (or is a zombie), or one of an earlier boot. A
// folder without a readable marker (a link of this user's), of another pid
// namespace, or of a running process stays. Links are removed as links, never followed. The
// number of folders removed.
size_t RemoveLeftPalixFolders(const std::string& base);
