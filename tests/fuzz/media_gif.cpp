// Fuzz target for the GIF decoder.
#include <cstddef>
#include <cstdint>

#include "media/VmGIF.h"
#include "media_fuzz_touch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VmGIF gif;
  gif.LoadMemory(data, size, 2);
  TouchImage(gif);
  return 0;
}
