#include "PalixHeap.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb";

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
  const char* current = std::getenv(kTunables);
  std::string tunables = current ? current : "";
  if (tunables.find(kHugePages) != std::string::npos) return;  // set, either way
  std::string saved = tunables;
  if (!tunables.empty()) tunables += ':';
  tunables += std::string(kHugePages) + "=1";
  if (setenv(kTunables, tunables.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not restarted: the environment as it was, for the programs palix starts.
  if (current)
    setenv(kTunables, saved.c_str(), 1);
  else
    unsetenv(kTunables);
}
