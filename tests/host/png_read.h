// Reading a PNG back for the tests, as 8-bit RGB.
#pragma once

#include <png.h>

#include <string>
#include <vector>

// The pixels, 3 bytes a pixel, top row first; empty when the file is no PNG.
inline std::vector<png_byte> ReadPngRgb(const std::string& path, unsigned& width, unsigned& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  width = image.width;
  height = image.height;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}
