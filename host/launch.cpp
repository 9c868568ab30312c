// palix's program. palix itself lives in libpalix.so beside it; this
// program, of the C library alone, first takes the heap's terms, which may
// start it over (UseHugePageHeaps), and then loads and runs palix. Started
// over, a program that brought palix's libraries along (the window system,
// X, fonts, sound, pictures) would load them all twice: about 7 ms each time
// on a virtual machine, a ninth of the empty world's whole run.
#include "PalixHeap.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kLibrary = "libpalix.so";

// This program's own file: the one the process runs, or, where the loader
// was run as a program ("ld.so palix ...", which the process then runs),
// the one the loader was given, as it names it.
bool ProgramPath(char (&path)[PATH_MAX]) {
  if (getauxval(AT_BASE) == 0) {
    // No loader was mapped beside the program: the loader is the program.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&ProgramPath), &self) || !self.dli_fname ||
        std::strlen(self.dli_fname) >= PATH_MAX)
      return false;
    std::strcpy(path, self.dli_fname);
    return true;
  }
  const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return true;
}

// palix, global as the libraries of a program are, for the module it loads,
// from the program's own folder (by the program's path: the loader follows
// no run path relative to the program of a set-user-id or set-group-id
// program, nor to one it was asked to run).
void* LoadPalix() {
  char program[PATH_MAX];
  if (!ProgramPath(program)) return nullptr;
  // A name without a folder would be looked for along the library path.
  const char* slash = std::strrchr(program, '/');
  const int folder = slash ? int(slash + 1 - program) : 0;
  char path[PATH_MAX];
  const int n = std::snprintf(path, sizeof path, "%.*s%s", folder ? folder : 2, folder ? program : "./", kLibrary);
  if (n <= 0 || size_t(n) >= sizeof path) return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_GLOBAL);
}

}  // namespace

int main(int argc, char** argv) {
  UseHugePageHeaps(argv);
  void* palix = LoadPalix();
  if (!palix) {
    const char* why = dlerror();
    std::fprintf(stderr, "palix: cannot load %s: %s\n", kLibrary, why ? why : "unknown error");
    return 1;
  }
  auto run = reinterpret_cast<int (*)(int, char**)>(dlsym(palix, "PalixMain"));
  if (!run) {
    std::fprintf(stderr, "palix: %s has no PalixMain\n", kLibrary);
    return 1;
  }
  return run(argc, argv);
}
