// Writing a 32-bit surface as a PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>

// Pixels are 32-bit words 0x00RRGGBB (the surface format of the window
// system), `stride` bytes from one row to the next, top row first. The PNG is
// 8-bit RGB. Returns false with a message when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels, int stride,
              std::string& error);
