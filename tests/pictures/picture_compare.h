// Comparing a picture with its reference within a tolerance: the pictures
// come from a software rasteriser whose results can move by a unit or two
// between library versions, so a handful of edge pixels may differ while the
// picture as a whole must stay the same.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct PictureDifference {
  bool sameSize = false;
  double meanDifference = 0;  // mean over all channels, 0..255
  double farShare = 0;        // share of pixels with a channel off by more than kFar
  int worst = 0;              // largest channel difference
};

// A pixel counts as "far" when one channel is off by more than this.
constexpr int kFar = 48;
// The tolerance every picture test uses: at most 1% of the pixels far off
// and a mean difference of at most 1.5 (out of 255).
constexpr double kMaxFarShare = 0.01;
constexpr double kMaxMeanDifference = 1.5;

// Both pictures are 8-bit RGB, 3 bytes a pixel.
inline PictureDifference ComparePictures(const std::vector<uint8_t>& a, unsigned aw, unsigned ah,
                                         const std::vector<uint8_t>& b, unsigned bw, unsigned bh) {
  PictureDifference d;
  if (aw != bw || ah != bh || a.size() != b.size() || a.empty()) return d;
  d.sameSize = true;
  uint64_t sum = 0, far = 0;
  for (size_t p = 0; p + 2 < a.size(); p += 3) {
    int m = 0;
    for (int c = 0; c < 3; ++c) {
      int diff = std::abs(int(a[p + c]) - int(b[p + c]));
      sum += unsigned(diff);
      if (diff > m) m = diff;
    }
    if (m > kFar) ++far;
    if (m > d.worst) d.worst = m;
  }
  d.meanDifference = double(sum) / double(a.size());
  d.farShare = double(far) / double(a.size() / 3);
  return d;
}

inline bool WithinTolerance(const PictureDifference& d) {
  return d.sameSize && d.farShare <= kMaxFarShare && d.meanDifference <= kMaxMeanDifference;
}

inline std::string Describe(const PictureDifference& d) {
  if (!d.sameSize) return "the sizes differ (or a picture is missing)";
  return "mean difference " + std::to_string(d.meanDifference) + ", " + std::to_string(d.farShare * 100) +
         "% of pixels far off, worst channel " + std::to_string(d.worst);
}
