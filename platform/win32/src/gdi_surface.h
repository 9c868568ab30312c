// A 32-bit pixel buffer (0x00RRGGBB words, top row first): the surface of a
// top-level window or the bits of a bitmap.
#pragma once

#include <cstdint>
#include <vector>

namespace palix {

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void Resize(int w, int h, uint32_t fill) {
    std::vector<uint32_t> next(static_cast<size_t>(w) * h, fill);
    for (int y = 0; y < h && y < height; ++y)
      for (int x = 0; x < w && x < width; ++x) next[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y) * width + x];
    pixels.swap(next);
    width = w;
    height = h;
  }
  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

}  // namespace palix
