// A library whose loading takes as long as the test says: its initialiser,
// run by the dynamic loader with the loader's locks held, waits until the
// file named by SLOW_LOAD_GATE exists (ten seconds at most). It first makes
// the file named by SLOW_LOAD_STARTED, so the test knows the load is under
// way.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool Exists(const char* path) { return path && access(path, F_OK) == 0; }

__attribute__((constructor)) void WaitAtTheGate() {
  const char* started = std::getenv("SLOW_LOAD_STARTED");
  const char* gate = std::getenv("SLOW_LOAD_GATE");
  if (started) {
    if (FILE* f = std::fopen(started, "w")) std::fclose(f);
  }
  for (int i = 0; i < 10000 && gate && !Exists(gate); ++i) usleep(1000);
}

}  // namespace

extern "C" int SlowLoadLoaded() { return 1; }
