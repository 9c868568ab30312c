// Fuzz target for the BMP reader.
#include <cstddef>
#include <cstdint>

#include "media_fuzz_touch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VmDib dib;
  dib.ReadMemory(data, size);
  TouchImage(dib);
  return 0;
}
