#include "PalixPng.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct PngFile {
  FILE* fp = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (fp) fclose(fp);
  }
};

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels, int stride,
              std::string& error) {
  if (width <= 0 || height <= 0 || !pixels) {
    error = "nothing to write to " + path;
    return false;
  }
  PngFile f;
  f.fp = fopen(path.c_str(), "wb");
  if (!f.fp) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (f.png) f.info = png_create_info_struct(f.png);
  if (!f.png || !f.info) {
    error = "out of memory writing " + path;
    return false;
  }
  std::vector<png_byte> row((size_t)width * 3);
  // libpng reports its errors by longjmp; nothing with a destructor is
  // created between here and the end of the writing.
  if (setjmp(png_jmpbuf(f.png))) {
    error = "error writing " + path;
    return false;
  }
  png_init_io(f.png, f.fp);
  // A snapshot is written once and read back by tools: zlib's fastest
  // level packs a view nearly as small in a fraction of the time, which
  // counts in a snapshot run that ends right after it.
  png_set_compression_level(f.png, 1);
  // Every row filtered against the one above: libpng's default tries all
  // five filters on every row to pick one, which cost most of a snapshot's
  // writing, for a file a few percent smaller or larger (a rendered view
  // repeats itself mostly from row to row).
  png_set_filter(f.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(f.png, f.info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(f.png, f.info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + (size_t)y * stride);
    for (int x = 0; x < width; ++x) {
      row[(size_t)x * 3 + 0] = (png_byte)(src[x] >> 16);
      row[(size_t)x * 3 + 1] = (png_byte)(src[x] >> 8);
      row[(size_t)x * 3 + 2] = (png_byte)src[x];
    }
    png_write_row(f.png, row.data());
  }
  png_write_end(f.png, nullptr);
  if (fflush(f.fp) != 0 || ferror(f.fp)) {
    error = "error writing " + path;
    return false;
  }
  return true;
}
