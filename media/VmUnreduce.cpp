// Reduce (zip methods 2 to 5): follower sets with a simple LZ77 layer.
#include <cstring>

#include "media/VmUnzip.h"

namespace {

constexpr unsigned kReduceWindow = 0x4000;  // 16 KB
constexpr int kMaxFollowers = 32;
constexpr uint8_t kEscape = 144;  // DLE of the format
const uint8_t kLengthMask[5] = {0, 0x7F, 0x3F, 0x1F, 0x0F};

// Bits needed to index a follower set of n members.
int IndexBits(int n) {
  int b = 1;
  while ((1 << b) < n) b++;
  return b;
}

}  // namespace

int VmUnzip::Unreduce(int factor, uint64_t usize) {
  uint8_t followers[256][kMaxFollowers];
  uint8_t counts[256];
  std::memset(followers, 0, sizeof followers);
  // Format note: the sets come first, for byte values 255 down to 0, each a
  // 6-bit count and that many 8-bit members.
  for (int x = 255; x >= 0; x--) {
    if (!NeedBits(6)) return kOk;
    int n = PeekBits(6);
    DumpBits(6);
    if (n > kMaxFollowers) return kErrArchive;
    counts[x] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; i++) {
      if (!NeedBits(8)) return kOk;
      followers[x][i] = static_cast<uint8_t>(PeekBits(8));
      DumpBits(8);
    }
  }

  uint8_t* const win = m_window.data();
  std::memset(win, 0, kReduceWindow);
  unsigned wp = 0;
  uint64_t produced = 0;
  bool failed = false;
  auto put = [&](uint8_t c) {
    win[wp++] = c;
    produced++;
    if (wp == kReduceWindow) {
      wp = 0;
      if (FlushOutput(win, kReduceWindow)) failed = true;
    }
  };

  int last = 0, state = 0, length = 0, v = 0;
  while (produced < usize && !failed) {
    int c;
    if (counts[last] == 0) {
      if (!NeedBits(8)) break;
      c = PeekBits(8);
      DumpBits(8);
    } else {
      if (!NeedBits(1)) break;
      int literal = PeekBits(1);
      DumpBits(1);
      if (literal) {
        if (!NeedBits(8)) break;
        c = PeekBits(8);
        DumpBits(8);
      } else {
        int bits = IndexBits(counts[last]);
        if (!NeedBits(bits)) break;
        int i = PeekBits(bits);
        DumpBits(bits);
        if (i >= counts[last]) return kErrArchive;
        c = followers[last][i];
      }
    }
    last = c;
    switch (state) {
      case 0:
        if (c == kEscape) state = 1;
        else put(static_cast<uint8_t>(c));
        break;
      case 1:
        if (c == 0) {
          put(kEscape);
          state = 0;
        } else {
          v = c;
          length = c & kLengthMask[factor];
          state = length == kLengthMask[factor] ? 2 : 3;
        }
        break;
      case 2:
        length += c;
        state = 3;
        break;
      default: {
        // Copy length + 3 bytes from distance back; before the start of the
        // output they read as 0.
        uint64_t distance = (uint64_t(v >> (8 - factor)) << 8) + c + 1;
        for (int n = length + 3; n > 0 && produced < usize && !failed; n--) {
          uint8_t b = distance > produced ? 0 : win[(wp - distance) & (kReduceWindow - 1)];
          put(b);
        }
        state = 0;
        break;
      }
    }
  }
  if (failed) return kErrArchive;
  if (wp && FlushOutput(win, wp)) return kErrArchive;
  return kOk;
}
