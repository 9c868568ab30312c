// Feeds arbitrary files to the LZ expander: whatever the input, expansion
// stays within its input and its stated size, and seeking and reading the
// result stay in bounds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The scratch file's name; plain storage, so it is still there when the
// exit handler removes the file.
static char gScratch[] = "/tmp/palix-fuzz-lz-XXXXXX";

static std::string ScratchFile() {
  static std::string path = [] {
    int fd = mkstemp(gScratch);
    if (fd < 0) return std::string();
    close(fd);
    std::atexit([] { unlink(gScratch); });
    return std::string(gScratch);
  }();
  return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = ScratchFile();
  if (path.empty()) return 0;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  INT lz = LZInit(INT(reinterpret_cast<INT_PTR>(file)));
  if (lz > 0) {
    char buf[1024];
    LONG end = LZSeek(lz, 0, 2);
    if (end >= 0) LZSeek(lz, end / 2, 0);
    while (LZRead(lz, buf, sizeof buf) > 0) {
    }
    LZClose(lz);
  }
  CloseHandle(file);
  return 0;
}
