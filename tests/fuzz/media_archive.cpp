// Fuzz target for the archive readers: gzip files and zip archives (in test
// mode, and as the viewer unpacks a world, into /dev/null) and the raw
// decompression methods. Seeds: tests/data/fuzz/media_archive, among them
// the worlds of tests/shell/data/make_archive_worlds.py (--seeds).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "media/VmUnzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the reader: 0 and 1 whole archives, others one
  // method with its general purpose flags.
  const uint8_t selector = data[0];
  data++;
  size--;
  constexpr uint64_t kLimit = 1 << 20;
  if (selector < 2) {
    // Once checking every member, once as the viewer unpacks a world (only
    // the member that becomes the world decoded), written to nowhere.
    for (DWORD mode : {DWORD(VmUnzip::kOptTestOnly), DWORD(0)}) {
      VmUnzip z;
      z.SetOutputLimit(kLimit);
      z.SetTotalLimit(kLimit);
      auto in = std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size),
                                                     std::ios::binary);
      z.ExtractStream(std::move(in), size, mode | (selector ? VmUnzip::kOptGzip : 0xE260), nullptr,
                      mode ? "unused.wrl" : "/dev/null");
      if (z.FaultText().size() > 400 || z.NoteText().size() > 400) __builtin_trap();
    }
    return 0;
  }
  static const int kMethods[] = {0, 1, 2, 3, 4, 5, 6, 8};
  int method = kMethods[selector % 8];
  WORD flags = static_cast<WORD>((selector >> 3) & 6);
  std::vector<uint8_t> out;
  VmUnzip::Decompress(method, flags, data, size, kLimit, out, kLimit);
  return 0;
}
