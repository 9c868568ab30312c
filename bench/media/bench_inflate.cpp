// Inflate throughput: our gzip extraction (test mode: decompress and check
// the CRC-32, write nothing) against zlib's inflate on the same gzip data,
// which also checks the CRC-32, measured in the same run.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "media/VmUnzip.h"

namespace {

// Text-like data with random stretches: deflate gets about 2:1 on it, so a
// compressed stream of 50 MB is made from about 100 MB.
std::vector<uint8_t> MakeData(size_t size) {
  std::mt19937 rng(1234);
  static const char* words[] = {"Separator", "Transform", "translation", "Material", "diffuseColor",
                                "Coordinate3", "point", "IndexedFaceSet", "coordIndex", "{", "}", "[", "]"};
  std::vector<uint8_t> out;
  out.reserve(size + 64);
  while (out.size() < size) {
    if (rng() % 6 == 0) {
      for (int i = 0, n = 8 + rng() % 40; i < n; i++) out.push_back(static_cast<uint8_t>(rng()));
    } else {
      const char* w = words[rng() % 13];
      out.insert(out.end(), w, w + std::strlen(w));
      char num[32];
      int n = std::snprintf(num, sizeof num, " %.3f\n", (rng() % 100000) / 1000.0);
      out.insert(out.end(), num, num + n);
    }
  }
  out.resize(size);
  return out;
}

std::string Gzip(const std::vector<uint8_t>& data) {
  z_stream s = {};
  deflateInit2(&s, 6, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimeOurs(const std::string& gz) {
  // The stream holds its own copy of the data; making it is not timed.
  auto stream = std::make_unique<std::istringstream>(gz, std::ios::binary);
  auto t0 = std::chrono::steady_clock::now();
  VmUnzip z;
  int r = z.ExtractStream(std::move(stream), gz.size(),
                          VmUnzip::kOptGzip | VmUnzip::kOptTestOnly, nullptr, "unused.wrl");
  auto t1 = std::chrono::steady_clock::now();
  if (r != 0) std::fprintf(stderr, "extraction failed: %d\n", r);
  return Seconds(t1 - t0);
}

double TimeZlib(const std::string& gz, size_t expected) {
  auto t0 = std::chrono::steady_clock::now();
  z_stream s = {};
  inflateInit2(&s, 31);
  std::vector<uint8_t> window(VmUnzip::kWindowSize);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  s.avail_in = static_cast<uInt>(gz.size());
  int r;
  do {
    s.next_out = window.data();
    s.avail_out = static_cast<uInt>(window.size());
    r = inflate(&s, Z_NO_FLUSH);
  } while (r == Z_OK);
  auto t1 = std::chrono::steady_clock::now();
  if (r != Z_STREAM_END || s.total_out != expected) std::fprintf(stderr, "zlib failed: %d\n", r);
  inflateEnd(&s);
  return Seconds(t1 - t0);
}

}  // namespace

int main() {
  std::vector<uint8_t> data = MakeData(90u << 20);
  std::string gz = Gzip(data);
  std::printf("deflate stream: %.1f MB compressed, %.1f MB uncompressed\n", gz.size() / 1e6, data.size() / 1e6);
  double ours = 1e9, theirs = 1e9;
  for (int i = 0; i < 5; i++) {
    ours = std::min(ours, TimeOurs(gz));
    theirs = std::min(theirs, TimeZlib(gz, data.size()));
  }
  std::printf("VmUnzip inflate: %.1f ms (%.0f MB/s of output)\n", ours * 1e3, data.size() / ours / 1e6);
  std::printf("zlib inflate:    %.1f ms (%.0f MB/s of output)\n", theirs * 1e3, data.size() / theirs / 1e6);
  std::printf("speed relative to zlib: %.2fx (target >= 0.70x)\n", theirs / ours);
  return 0;
}
