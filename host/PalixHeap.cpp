#include "PalixHeap.h"

#include <malloc.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb";
constexpr const char* kHugePagesOn = "glibc.malloc.hugetlb=1";
// Set by palix for its own restart: how GLIBC_TUNABLES stood before it,
// "unset", or "set:" followed by the user's value.
constexpr const char* kRestartMark = "PALIX_HEAP_RESTART";
constexpr const char* kWasUnset = "unset";
constexpr const char* kWasSet = "set:";

// Blocks this size and larger come from the system one by one (and go back
// to it when freed); freed memory at the top of the heap goes back to the
// system only past kTrimThreshold.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 256 << 20;

// The restart's mark taken out of the environment, and GLIBC_TUNABLES as it
// was before the restart put back. False when this process is no restart.
// (The C library alone, as everything the restart needs: palix's program
// restarts before it loads the rest of palix.)
bool UndoRestartMark() {
  const char* mark = std::getenv(kRestartMark);
  if (!mark) return false;
  const size_t setLength = std::strlen(kWasSet);
  if (std::strncmp(mark, kWasSet, setLength) == 0) {
    // Copied before the mark goes: unsetenv may take its storage with it.
    char* was = strdup(mark + setLength);
    unsetenv(kRestartMark);
    if (was) setenv(kTunables, was, 1);
    std::free(was);
  } else {
    unsetenv(kRestartMark);
    unsetenv(kTunables);
  }
  return true;
}

// The program the kernel started is palix, not the dynamic loader that was
// asked to run it: the file the process was started from is the one it
// runs. (The loader, run as a program, names the program it loads as the
// file the process was started from.)
bool RunningProgramIsPalix() {
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  struct stat self, file;
  return started && stat("/proc/self/exe", &self) == 0 && stat(started, &file) == 0 &&
         self.st_dev == file.st_dev && self.st_ino == file.st_ino;
}

}  // namespace

// A world's first picture touches tens of megabytes of fresh heap: the
// reader's nodes, the shapes' meshes, the merged buffers and the graphics
// driver's copies of them. In 4 KB pages that is tens of thousands of page
// faults, and on a virtual machine they cost about a third of the time from
// start to the first frame. Huge pages need a five-hundredth of the faults.
// The kernel gives them to a heap only when asked (madvise), and the C
// library asks only under this tunable, which its loader reads at start-up:
// hence the restart, before palix has done anything else.
void UseHugePageHeaps(char** argv) {
  if (UndoRestartMark()) return;
  const char* current = std::getenv(kTunables);
  if (current && std::strstr(current, kHugePages)) return;  // set, either way
  if (getauxval(AT_SECURE) || !RunningProgramIsPalix()) return;
  const bool some = current && *current;
  char *mark = nullptr, *asked = nullptr;  // what asprintf leaves on failure is undefined: null then
  if (asprintf(&mark, "%s%s", current ? kWasSet : kWasUnset, current ? current : "") < 0) mark = nullptr;
  if (asprintf(&asked, "%s%s%s", some ? current : "", some ? ":" : "", kHugePagesOn) < 0) asked = nullptr;
  const bool marked = mark && asked && setenv(kRestartMark, mark, 1) == 0 && setenv(kTunables, asked, 1) == 0;
  std::free(mark);
  std::free(asked);
  if (marked) execv("/proc/self/exe", argv);
  // Not restarted: the environment as it was.
  UndoRestartMark();
}

// The software rasterizer allocates and frees large blocks on every frame;
// with the C library's default thresholds each frame hands them back to
// the system and faults them in again, which costs more than the drawing.
// Every thread allocates from the one heap: a thread's own heap (the C
// library gives each of the first threads one) grows a few pages at a time,
// each growth a system call and fresh pages, and the threads of a start
// (the reader, the builds, OpenGL's start-up compiling its shaders) each
// paid for their own. Measured on an empty world and on the generated 3 MB
// city: a fifth to a quarter less processor time and 40-60 % fewer page
// faults, for 2 MB more at the peak.
void UseViewerHeapPolicy() {
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_ARENA_MAX, 1);
}

void UsePalixHeap(char** argv) {
  UseHugePageHeaps(argv);
  UseViewerHeapPolicy();
}

void TrimHeap() { malloc_trim(0); }
