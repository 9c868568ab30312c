// Reading a RIFF WAVE image held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ctl {

struct WaveImage {
  uint16_t channels = 0;
  uint16_t bits_per_sample = 0;
  uint32_t samples_per_second = 0;
  const uint8_t* data = nullptr;  // the samples, inside the image
  uint32_t data_bytes = 0;
};

// The image's total size as its RIFF header states it (8 + chunk size), or 0
// when `image` does not start with a RIFF header. The header is the only
// place that says how far a memory sound reaches.
size_t WaveImageSize(const uint8_t* image);

// Parses `size` bytes; false for anything but 8- or 16-bit PCM with 1 or 2
// channels and a data chunk inside the image.
bool ParseWave(const uint8_t* image, size_t size, WaveImage* out);

}  // namespace ctl
