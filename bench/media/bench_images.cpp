// GIF and JPEG decode times of a 1024 x 1024 image, made in the same run:
// the GIF by a small LZW encoder below, the JPEG by libjpeg's compressor.
// The JPEG file is also decoded by libjpeg alone (scanlines into one row
// buffer), the floor VmJPEG is measured against: the ratio should stay
// within 1.2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/VmGIF.h"
#include "media/VmJPEG.h"

namespace {

constexpr int kSide = 1024;

// A picture with smooth areas and edges, so neither codec has it too easy.
int Pixel(int x, int y, int channel) {
  int v = (x * (channel + 1) + y * (3 - channel)) / 4 + ((x / 64 + y / 64) % 2) * 60;
  return v & 0xFF;
}

std::vector<uint8_t> MakeGif() {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', kSide & 0xFF, kSide >> 8, kSide & 0xFF, kSide >> 8,
                              0xF7, 0, 0};
  for (int i = 0; i < 256; i++) out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  out.insert(out.end(), {0x2C, 0, 0, 0, 0, kSide & 0xFF, kSide >> 8, kSide & 0xFF, kSide >> 8, 0, 8});
  // LZW with a dictionary reset whenever the 12-bit table fills.
  std::vector<uint8_t> codes;
  uint32_t acc = 0;
  int bits = 0, size = 9, next = 258;
  std::vector<int> table(4096 * 256, -1);
  auto put = [&](int code) {
    acc |= uint32_t(code) << bits;
    bits += size;
    while (bits >= 8) {
      codes.push_back(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  put(256);
  int w = -1;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      int c = Pixel(x, y, 0);
      if (w < 0) {
        w = c;
        continue;
      }
      int& slot = table[w * 256 + c];
      if (slot >= 0) {
        w = slot;
        continue;
      }
      put(w);
      if (next < 4096) {
        slot = next++;
        if (next - 1 == (1 << size) && size < 12) size++;
      } else {
        put(256);
        std::fill(table.begin(), table.end(), -1);
        next = 258;
        size = 9;
      }
      w = c;
    }
  put(w);
  put(257);
  if (bits) codes.push_back(acc & 0xFF);
  for (size_t i = 0; i < codes.size(); i += 255) {
    size_t n = std::min<size_t>(255, codes.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), codes.begin() + i, codes.begin() + i + n);
  }
  out.insert(out.end(), {0, 0x3B});
  return out;
}

std::vector<uint8_t> MakeJpeg() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = kSide;
  c.image_height = kSide;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(kSide * 3);
  while (c.next_scanline < kSide) {
    for (int x = 0; x < kSide; x++)
      for (int k = 0; k < 3; k++) row[x * 3 + k] = static_cast<JSAMPLE>(Pixel(x, c.next_scanline, k));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  free(buffer);
  return out;
}

// libjpeg alone: the file through the library's file source, every row
// read into one buffer; float DCT as VmJPEG asks, or the library's default.
void LibjpegDecode(const char* path, bool floatDct) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  if (floatDct) d.dct_method = JDCT_FLOAT;
  jpeg_start_decompress(&d);
  std::vector<JSAMPLE> row(size_t(d.output_width) * d.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 1);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
}

template <typename F>
double BestMs(F&& f) {
  double best = 1e9;
  for (int i = 0; i < 5; i++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  std::vector<uint8_t> gif = MakeGif(), jpeg = MakeJpeg();
  std::printf("GIF %zu bytes, JPEG %zu bytes, %d x %d\n", gif.size(), jpeg.size(), kSide, kSide);
  double gifMs = BestMs([&] {
    VmGIF g;
    g.LoadMemory(gif.data(), gif.size(), 2);
    if (g.GetWidth() != kSide) std::fprintf(stderr, "GIF decode failed\n");
  });
  char path[] = "/tmp/palix-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, jpeg.data(), jpeg.size()) != ssize_t(jpeg.size())) {
    std::fprintf(stderr, "cannot write the JPEG file\n");
    return 1;
  }
  close(fd);
  // Rounds of all three in turn, so that a busy machine slows each alike.
  double jpegMs = 1e9, floorMs = 1e9, defaultMs = 1e9;
  for (int round = 0; round < 10; round++) {
    jpegMs = std::min(jpegMs, BestMs([&] {
      VmJPEG j;
      if (!j.Load(path, 4)) std::fprintf(stderr, "JPEG decode failed\n");
    }));
    floorMs = std::min(floorMs, BestMs([&] { LibjpegDecode(path, true); }));
    defaultMs = std::min(defaultMs, BestMs([&] { LibjpegDecode(path, false); }));
  }
  unlink(path);
  std::printf("VmGIF decode:  %.1f ms\nVmJPEG decode: %.1f ms (24-bit, float DCT, from the file)\n", gifMs, jpegMs);
  std::printf("libjpeg alone: %.1f ms (float DCT), %.1f ms (its default DCT)\n", floorMs, defaultMs);
  std::printf("VmJPEG / libjpeg alone: %.2f (target 1.2 at most)\n", jpegMs / floorMs);
  return 0;
}
