// A library whose loading takes as long as the test says, and takes it where
// a large library's load does: while the dynamic loader relocates it, with
// all of its locks held (a graphics driver's relocations take tens of
// milliseconds). The loader resolves an indirect function of the library as
// it relocates it, and the resolver waits until the test's gate file exists
// (a minute at most), having first made the test's started file, so the
// test knows the load is under way. The files are
// /tmp/palix_slow_load_<pid>.started and .gate.
//
// The resolver runs before the library's own calls into other libraries are
// bound, so it calls nothing: it makes its system calls itself (and the
// library is built without the sanitizers' and stack protector's calls).
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>

namespace {

#if defined(__x86_64__)
long Sys(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
  long result;
  register long r10 asm("r10") = d;
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10) : "rcx", "r11", "memory");
  return result;
}

// "/tmp/palix_slow_load_<pid><suffix>" into `out`.
void PathOf(const char* suffix, char* out) {
  const char* base = "/tmp/palix_slow_load_";
  int n = 0;
  while (*base) out[n++] = *base++;
  char digits[24];
  int d = 0;
  for (long pid = Sys(SYS_getpid); pid > 0 || d == 0; pid /= 10) digits[d++] = char('0' + pid % 10);
  while (d > 0) out[n++] = digits[--d];
  while (*suffix) out[n++] = *suffix++;
  out[n] = '\0';
}

void WaitAtTheGate() {
  char started[64], gate[64];
  PathOf(".started", started);
  PathOf(".gate", gate);
  long fd = Sys(SYS_openat, AT_FDCWD, long(started), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) Sys(SYS_close, fd);
  const timespec step{0, 1000000};
  for (int i = 0; i < 60000 && Sys(SYS_faccessat, AT_FDCWD, long(gate), F_OK) != 0; ++i)
    Sys(SYS_nanosleep, long(&step), 0);
}
#else
void WaitAtTheGate() {}
#endif

int Loaded() { return 1; }

}  // namespace

extern "C" {
// Called by the loader as it relocates the library (the use below).
using LoadedFunction = int (*)();
LoadedFunction ResolveSlowLoadLoaded() {
  WaitAtTheGate();
  return &Loaded;
}
int SlowLoadLoaded() __attribute__((ifunc("ResolveSlowLoadLoaded")));
}

// A use inside the library itself: its address is a relocation the loader
// resolves while it loads the library, through the resolver.
__attribute__((used)) int (*const g_slowLoadUse)() = &SlowLoadLoaded;
