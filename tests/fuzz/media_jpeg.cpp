// Fuzz target for the JPEG decoder: the first byte chooses the texture
// code's flags (24-bit) or quantising to the shared palette.
#include <cstddef>
#include <cstdint>

#include "media/VmJPEG.h"
#include "media_fuzz_touch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VmJPEG jpeg;
  jpeg.LoadMemory(data + 1, size - 1, (data[0] & 1) ? 2 : 4);
  TouchImage(jpeg);
  return 0;
}
