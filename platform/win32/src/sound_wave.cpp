#include "sound_wave.h"

#include <cstring>

namespace ctl {
namespace {

// Format notes: a RIFF file is "RIFF", a 32-bit little-endian size of what
// follows, then "WAVE" and chunks of (4-byte id, 32-bit size, data padded to
// an even length). "fmt " holds the format tag (1 = PCM), channels, sample
// rate, byte rate, block alignment and bits per sample; "data" the samples.
constexpr uint16_t kFormatPcm = 1;
constexpr size_t kRiffHeader = 12;
constexpr size_t kChunkHeader = 8;
constexpr size_t kFmtMinimum = 16;

struct Reader {
  const uint8_t* in;
  size_t size;
  size_t pos = 0;
  bool ok = true;

  bool Has(size_t n) const { return ok && n <= size - pos; }
  uint32_t Read(size_t n) {  // n little-endian bytes
    if (!Has(n)) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(in[pos + i]) << (8 * i);
    pos += n;
    return v;
  }
  bool Tag(const char* tag) {
    if (!Has(4)) return ok = false;
    bool same = std::memcmp(in + pos, tag, 4) == 0;
    pos += 4;
    return same;
  }
  void Skip(size_t n) {
    if (!Has(n)) ok = false;
    else pos += n;
  }
};

}  // namespace

size_t WaveImageSize(const uint8_t* image) {
  if (!image || std::memcmp(image, "RIFF", 4) != 0) return 0;
  uint32_t chunk = uint32_t(image[4]) | uint32_t(image[5]) << 8 | uint32_t(image[6]) << 16 |
                   uint32_t(image[7]) << 24;
  return size_t(chunk) + 8;
}

bool ParseWave(const uint8_t* image, size_t size, WaveImage* out) {
  if (!image || size < kRiffHeader) return false;
  Reader r{image, size};
  if (!r.Tag("RIFF")) return false;
  r.Read(4);
  if (!r.Tag("WAVE")) return false;
  bool have_format = false;
  WaveImage w;
  while (r.Has(kChunkHeader)) {
    bool is_fmt = false, is_data = false;
    if (r.Has(4)) {
      is_fmt = std::memcmp(image + r.pos, "fmt ", 4) == 0;
      is_data = std::memcmp(image + r.pos, "data", 4) == 0;
    }
    r.Skip(4);
    uint32_t length = r.Read(4);
    if (!r.Has(length)) return false;
    size_t body = r.pos;
    if (is_fmt) {
      if (length < kFmtMinimum) return false;
      uint16_t tag = uint16_t(r.Read(2));
      w.channels = uint16_t(r.Read(2));
      w.samples_per_second = r.Read(4);
      r.Read(4);  // byte rate
      r.Read(2);  // block alignment
      w.bits_per_sample = uint16_t(r.Read(2));
      if (tag != kFormatPcm || (w.channels != 1 && w.channels != 2) ||
          (w.bits_per_sample != 8 && w.bits_per_sample != 16) || w.samples_per_second == 0)
        return false;
      have_format = true;
    } else if (is_data) {
      if (!have_format) return false;  // the format comes first
      w.data = image + body;
      w.data_bytes = length;
      *out = w;
      return true;
    }
    r.pos = body;
    r.Skip(size_t(length) + (length & 1));
    if (!r.ok) {
      // A final odd-length chunk may lack its pad byte.
      return false;
    }
  }
  return false;
}

}  // namespace ctl
