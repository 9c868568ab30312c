// Implode (zip method 6): Shannon-Fano coded literals, lengths and distances
// over a 4 KB or 8 KB dictionary.
#include <cstring>

#include "media/VmUnzip.h"

namespace {

enum : int { kExOk = 0, kExBadCode = 1, kExNoMemory = 3, kExBadTree = 4, kExInputEnded = 5 };

constexpr uint16_t kFlag8KDictionary = 0x2, kFlagLiteralTree = 0x4;
constexpr int kLiteralCodes = 256, kLengthCodes = 64, kDistanceCodes = 64;
constexpr uint64_t kLargeMember = 200000;  // above it the distance table is wider

struct TreeBases {
  uint16_t length2[kLengthCodes], length3[kLengthCodes], distance[kDistanceCodes];
  uint8_t lengthExtra[kLengthCodes], distanceExtra[kDistanceCodes];
  TreeBases() {
    for (int i = 0; i < kLengthCodes; i++) {
      length2[i] = static_cast<uint16_t>(2 + i);
      length3[i] = static_cast<uint16_t>(3 + i);
      lengthExtra[i] = 0;
      distance[i] = static_cast<uint16_t>(i);
      distanceExtra[i] = 0;
    }
    // Format note: the last length code is followed by 8 more bits.
    lengthExtra[kLengthCodes - 1] = 8;
  }
};

}  // namespace

int VmUnzip::Explode(WORD flags, uint64_t csize, uint64_t usize) {
  static const TreeBases bases;
  const bool literalTree = (flags & kFlagLiteralTree) != 0;
  const int lowBits = (flags & kFlag8KDictionary) ? 7 : 6;
  const int64_t startLeft = m_csize;

  // Format note: a tree is sent as a byte holding the number of following
  // bytes minus one; each of those gives a bit length (low nibble + 1) and
  // how many codes in a row have it (high nibble + 1).
  auto readTree = [&](uint8_t* lengths, int n) -> int {
    int count = ReadByte();
    if (count < 0) return kExInputEnded;
    int k = 0;
    for (int i = 0; i <= count; i++) {
      int b = ReadByte();
      if (b < 0) return kExInputEnded;
      int len = (b & 0xF) + 1, repeat = (b >> 4) + 1;
      if (k + repeat > n) return kExBadTree;
      while (repeat--) lengths[k++] = static_cast<uint8_t>(len);
    }
    return k == n ? kExOk : kExBadTree;
  };

  VmHuffTable lit, len, dist;
  uint8_t lengths[kLiteralCodes];
  int r;
  if (literalTree) {
    if ((r = readTree(lengths, kLiteralCodes)) != kExOk) return r;
    if ((r = lit.Build(lengths, kLiteralCodes, kLiteralCodes, -1, nullptr, nullptr, 9)) != kHuffOk)
      return r;
  }
  if ((r = readTree(lengths, kLengthCodes)) != kExOk) return r;
  if ((r = len.Build(lengths, kLengthCodes, 0, -1, literalTree ? bases.length3 : bases.length2,
                     bases.lengthExtra, 7)) != kHuffOk)
    return r;
  if ((r = readTree(lengths, kDistanceCodes)) != kExOk) return r;
  if ((r = dist.Build(lengths, kDistanceCodes, 0, -1, bases.distance, bases.distanceExtra,
                      csize > kLargeMember ? 8 : 7)) != kHuffOk)
    return r;

  // Shannon-Fano codes are the complement of the canonical code of the same
  // lengths, so the tables are indexed by the inverted bits.
  auto decode = [&](const VmHuffTable& t, int& value, int& extra) -> int {
    NeedBits(VmHuffTable::kMaxBits);
    uint64_t inv = ~m_bitBuf;
    const VmHuffCode* codes = t.Codes();
    VmHuffCode c = codes[inv & ((1u << t.Root()) - 1)];
    if (c.op & kHuffLink) c = codes[c.val + ((inv >> t.Root()) & ((1u << (c.op & 0xF)) - 1))];
    if (c.bits > m_bitCount) return kExInputEnded;
    if (c.op == kHuffInvalid) return kExBadCode;
    DumpBits(c.bits);
    value = c.val;
    extra = c.op == kHuffLiteral ? 0 : c.op & 0xF;
    return kExOk;
  };

  uint8_t* const win = m_window.data();
  std::memset(win, 0, kWindowSize);
  unsigned wp = 0;
  uint64_t produced = 0;
  auto put = [&](uint8_t c) -> bool {
    win[wp++] = c;
    produced++;
    if (wp == kWindowSize) {
      wp = 0;
      return FlushOutput(win, kWindowSize) == 0;
    }
    return true;
  };

  int result = kExOk;
  while (produced < usize) {
    if (!NeedBits(1)) {
      result = kExInputEnded;
      break;
    }
    int isLiteral = PeekBits(1);
    DumpBits(1);
    int value, extra;
    if (isLiteral) {
      if (literalTree) {
        if ((result = decode(lit, value, extra)) != kExOk) break;
      } else {
        if (!NeedBits(8)) {
          result = kExInputEnded;
          break;
        }
        value = PeekBits(8);
        DumpBits(8);
      }
      if (!put(static_cast<uint8_t>(value))) {
        result = kExBadCode;
        break;
      }
      continue;
    }
    if (!NeedBits(lowBits)) {
      result = kExInputEnded;
      break;
    }
    unsigned distance = PeekBits(lowBits);
    DumpBits(lowBits);
    if ((result = decode(dist, value, extra)) != kExOk) break;
    distance += (unsigned(value) << lowBits) + 1;
    if ((result = decode(len, value, extra)) != kExOk) break;
    unsigned length = value;
    if (extra) {
      if (!NeedBits(extra)) {
        result = kExInputEnded;
        break;
      }
      length += PeekBits(extra);
      DumpBits(extra);
    }
    // Bytes before the start of the output read as 0.
    bool ok = true;
    for (; length && produced < usize && ok; length--) {
      uint8_t b = distance > produced ? 0 : win[(wp - distance) & (kWindowSize - 1)];
      ok = put(b);
    }
    if (!ok) {
      result = kExBadCode;
      break;
    }
  }
  m_usedCompressed = static_cast<uint64_t>(startLeft - m_csize);
  if (wp && FlushOutput(win, wp) && result == kExOk) result = kExBadCode;
  return result == kExOk ? kExOk : result;
}
