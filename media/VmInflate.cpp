// Deflate (RFC 1951): zip method 8 and the data of every gzip file.
#include <algorithm>
#include <cstring>

#include "media/VmUnzip.h"

namespace {

// Inflate results.
enum : int { kInfOk = 0, kInfBadData = 1, kInfBadBlock = 2, kInfNoMemory = 3 };

// Format note: length codes 257..285 and distance codes 0..29 stand for a
// base value plus a number of extra bits that follow the code.
const uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 14, 14};
const uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,  33,
                                49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
const uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// Codes 286, 287 and distance codes 30, 31 take part in the fixed code but
// never occur in valid data; 14 extra bits mark them (more than any base has),
// and decoding refuses them.
constexpr int kInvalidExtra = 14;

// Order in which the code-length code's lengths are sent.
const uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int kMaxLitCodes = 288;
constexpr int kMaxDistCodes = 32;
constexpr int kLitRoot = 9, kDistRoot = 6, kFixedLitRoot = 7, kFixedDistRoot = 5;
constexpr int kLenLenRoot = 7;
constexpr unsigned kWindowMask = VmUnzip::kWindowSize - 1;

// What the user is told about deflate data that cannot be decoded; each
// completes "its compressed data ...".
const char kFaultCutShort[] = "ends before its last block (the file is cut short)";
const char kFaultBlockType[] = "is corrupt (a block of the reserved type 3)";
const char kFaultStoredLength[] = "is corrupt (a stored block's length does not match its check)";
const char kFaultCodeCount[] = "is corrupt (a block declares more codes than deflate has)";
const char kFaultCodeTable[] = "is corrupt (a block's code table is invalid)";
const char kFaultCode[] = "is corrupt (an invalid code)";
const char kFaultDistance[] = "is corrupt (a copy reaches back before the start of the data)";

}  // namespace

// Records why the data could not be inflated and gives the result.
int VmUnzip::InflateFault(int result, const char* why) {
  if (!m_inflateFault) m_inflateFault = why;
  return result;
}

int VmUnzip::Inflate() {
  m_wp = 0;
  m_flushed = 0;
  m_inflateFault = nullptr;
  int last;
  do {
    if (!NeedBits(3)) return InflateFault(kInfBadData, kFaultCutShort);
    last = PeekBits(1);
    int type = (m_bitBuf >> 1) & 3;
    DumpBits(3);
    int r;
    switch (type) {
      case 0: r = InflateStored(); break;
      case 1: r = InflateFixed(); break;
      case 2: r = InflateDynamic(); break;
      default: r = InflateFault(kInfBadBlock, kFaultBlockType); break;
    }
    if (r != kInfOk) return r;
  } while (!last);
  if (m_wp && FlushOutput(m_window.data(), m_wp)) return kInfBadData;
  m_flushed += m_wp;
  m_wp = 0;
  return kInfOk;
}

int VmUnzip::InflateStored() {
  // Format note: a stored block starts at the next byte boundary with LEN
  // and its one's complement NLEN, both 16-bit little-endian.
  DumpBits(m_bitCount & 7);
  if (!NeedBits(32)) return InflateFault(kInfBadData, kFaultCutShort);
  unsigned len = PeekBits(16);
  unsigned nlen = (m_bitBuf >> 16) & 0xFFFF;
  DumpBits(32);
  if (len != (~nlen & 0xFFFF)) return InflateFault(kInfBadData, kFaultStoredLength);
  while (len) {
    int c = NextAlignedByte();
    if (c < 0) return InflateFault(kInfBadData, kFaultCutShort);
    m_window[m_wp++] = static_cast<uint8_t>(c);
    len--;
    // Whole runs straight from the input buffer.
    if (m_bitCount == 0) {
      unsigned run = std::min<int64_t>({int64_t(len), int64_t(m_inCount), m_csize,
                                        int64_t(kWindowSize - m_wp)});
      std::memcpy(&m_window[m_wp], m_inPtr, run);
      m_wp += run;
      m_inPtr += run;
      m_inCount -= run;
      m_csize -= run;
      len -= run;
    }
    if (m_wp == kWindowSize) {
      if (FlushOutput(m_window.data(), kWindowSize)) return kInfBadData;
      m_flushed += kWindowSize;
      m_wp = 0;
    }
  }
  return kInfOk;
}

int VmUnzip::InflateFixed() {
  if (!m_fixedBuilt) {
    uint8_t lengths[kMaxLitCodes];
    int i = 0;
    for (; i < 144; i++) lengths[i] = 8;
    for (; i < 256; i++) lengths[i] = 9;
    for (; i < 280; i++) lengths[i] = 7;
    for (; i < 288; i++) lengths[i] = 8;
    if (m_fixedLit.Build(lengths, kMaxLitCodes, 257, 256, kLengthBase, kLengthExtra,
                         kFixedLitRoot) != kHuffOk)
      return kInfNoMemory;
    std::fill(lengths, lengths + 30, 5);
    // The 30 distance codes of 5 bits leave the code incomplete; accepted.
    if (m_fixedDist.Build(lengths, 30, 0, -1, kDistBase, kDistExtra, kFixedDistRoot) > kHuffIncomplete)
      return kInfNoMemory;
    m_fixedBuilt = true;
  }
  return InflateCodes(m_fixedLit, m_fixedDist);
}

int VmUnzip::InflateDynamic() {
  if (!NeedBits(14)) return InflateFault(kInfBadData, kFaultCutShort);
  int nlit = PeekBits(5) + 257;
  int ndist = ((m_bitBuf >> 5) & 0x1F) + 1;
  int nlen = ((m_bitBuf >> 10) & 0xF) + 4;
  DumpBits(14);
  if (nlit > kMaxLitCodes || ndist > kMaxDistCodes) return InflateFault(kInfBadData, kFaultCodeCount);

  uint8_t lengths[kMaxLitCodes + kMaxDistCodes] = {};
  for (int i = 0; i < nlen; i++) {
    if (!NeedBits(3)) return InflateFault(kInfBadData, kFaultCutShort);
    lengths[kLengthOrder[i]] = static_cast<uint8_t>(PeekBits(3));
    DumpBits(3);
  }
  VmHuffTable lenTable;
  int r = lenTable.Build(lengths, 19, 19, -1, nullptr, nullptr, kLenLenRoot);
  if (r == kHuffNoMemory) return kInfNoMemory;
  if (r != kHuffOk || lenTable.Empty())
    return InflateFault(r == kHuffOversubscribed ? kInfBadBlock : kInfBadData, kFaultCodeTable);

  // Format note: the literal/length and distance lengths form one sequence,
  // so a repeat may run from one into the other.
  const int total = nlit + ndist;
  const VmHuffCode* codes = lenTable.Codes();
  const uint32_t mask = (1u << lenTable.Root()) - 1;
  std::fill(lengths, lengths + kMaxLitCodes + kMaxDistCodes, 0);
  int i = 0, prev = 0;
  while (i < total) {
    const bool ended = !NeedBits(7);
    const VmHuffCode& c = codes[m_bitBuf & mask];
    if (c.op == kHuffInvalid || c.bits > m_bitCount)
      return InflateFault(kInfBadData, ended ? kFaultCutShort : kFaultCode);
    DumpBits(c.bits);
    int sym = c.val, repeat, value;
    if (sym < 16) {
      lengths[i++] = static_cast<uint8_t>(sym);
      prev = sym;
      continue;
    }
    if (sym == 16) {
      if (i == 0) return InflateFault(kInfBadData, kFaultCodeTable);
      if (!NeedBits(2)) return InflateFault(kInfBadData, kFaultCutShort);
      repeat = 3 + PeekBits(2);
      DumpBits(2);
      value = prev;
    } else if (sym == 17) {
      if (!NeedBits(3)) return InflateFault(kInfBadData, kFaultCutShort);
      repeat = 3 + PeekBits(3);
      DumpBits(3);
      value = 0;
    } else {
      if (!NeedBits(7)) return InflateFault(kInfBadData, kFaultCutShort);
      repeat = 11 + PeekBits(7);
      DumpBits(7);
      value = 0;
    }
    if (i + repeat > total) return InflateFault(kInfBadData, kFaultCodeTable);
    while (repeat--) lengths[i++] = static_cast<uint8_t>(value);
    prev = value;
  }

  VmHuffTable lit, dist;
  r = lit.Build(lengths, nlit, 257, 256, kLengthBase, kLengthExtra, kLitRoot);
  if (r == kHuffNoMemory) return kInfNoMemory;
  if (r != kHuffOk) return InflateFault(r == kHuffOversubscribed ? kInfBadBlock : kInfBadData, kFaultCodeTable);
  // A block without any literal/length code cannot even end.
  if (lit.Empty() || lengths[256] == 0) return InflateFault(kInfBadData, kFaultCodeTable);
  r = dist.Build(lengths + nlit, ndist, 0, -1, kDistBase, kDistExtra, kDistRoot);
  if (r == kHuffNoMemory) return kInfNoMemory;
  if (r == kHuffOversubscribed) return InflateFault(kInfBadBlock, kFaultCodeTable);
  return InflateCodes(lit, dist);
}

int VmUnzip::InflateCodes(const VmHuffTable& lt, const VmHuffTable& dt) {
  if (lt.Empty()) return kInfBadData;
  const VmHuffCode* lcodes = lt.Codes();
  const VmHuffCode* dcodes = dt.Empty() ? nullptr : dt.Codes();
  const int lroot = lt.Root(), droot = dt.Root();
  const uint64_t lmask = (uint64_t(1) << lroot) - 1, dmask = (uint64_t(1) << droot) - 1;

  uint8_t* const win = m_window.data();
  unsigned wp = m_wp;
  uint64_t bb = m_bitBuf;
  int bc = m_bitCount;
  const uint8_t* in = m_inPtr;
  int64_t avail = std::min<int64_t>(m_inCount, m_csize);
  int result = kInfOk;
  // Set once the input has run out: a code that cannot be completed then
  // means the data was cut short, not that it is corrupt.
  bool ended = false;
  auto bad = [&](bool truncated) { return InflateFault(kInfBadData, truncated ? kFaultCutShort : kFaultCode); };

  // Hands the local input position back to the object (before any call that
  // reads input or writes output) and takes it up again afterwards.
  auto sync = [&] {
    int64_t used = in - m_inPtr;
    m_inPtr += used;
    m_inCount -= static_cast<int>(used);
    m_csize -= used;
    m_bitBuf = bb;
    m_bitCount = bc;
    m_wp = wp;
  };
  auto reload = [&] {
    bb = m_bitBuf;
    bc = m_bitCount;
    in = m_inPtr;
    avail = std::min<int64_t>(m_inCount, m_csize);
  };
  auto flush = [&]() -> bool {
    sync();
    bool ok = FlushOutput(win, kWindowSize) == 0;
    m_flushed += kWindowSize;
    wp = 0;
    m_wp = 0;
    return ok;
  };

  for (;;) {
    // One symbol with its length and distance takes at most 48 bits; keep
    // at least that many unless the input is ending.
    if (avail >= 8) {
      uint64_t w;
      std::memcpy(&w, in, 8);
      bb |= w << bc;
      int take = (63 - bc) >> 3;
      in += take;
      avail -= take;
      bc += take << 3;
      bb &= (uint64_t(1) << bc) - 1;
    } else if (bc < 48) {
      sync();
      while (m_bitCount < 56) {
        int c = ReadByte();
        if (c < 0) {
          ended = true;
          break;
        }
        m_bitBuf |= uint64_t(c) << m_bitCount;
        m_bitCount += 8;
      }
      reload();
    }

    VmHuffCode c = lcodes[bb & lmask];
    if (c.op & kHuffLink) c = lcodes[c.val + ((bb >> lroot) & ((1u << (c.op & 0xF)) - 1))];
    if (c.bits > bc || c.op == kHuffInvalid) {
      result = bad(ended);
      break;
    }
    bb >>= c.bits;
    bc -= c.bits;
    if (c.op == kHuffLiteral) {
      win[wp++] = static_cast<uint8_t>(c.val);
      if (wp == kWindowSize && !flush()) {
        result = kInfBadData;
        break;
      }
      continue;
    }
    if (c.op == kHuffEnd) break;

    int extra = c.op & 0xF;
    if (extra == kInvalidExtra || extra > bc) {
      result = bad(ended && extra != kInvalidExtra);
      break;
    }
    unsigned len = c.val + unsigned(bb & ((1u << extra) - 1));
    bb >>= extra;
    bc -= extra;

    if (!dcodes) {  // lengths without any distance code
      result = InflateFault(kInfBadData, kFaultCodeTable);
      break;
    }
    c = dcodes[bb & dmask];
    if (c.op & kHuffLink) c = dcodes[c.val + ((bb >> droot) & ((1u << (c.op & 0xF)) - 1))];
    if (c.bits > bc || c.op == kHuffInvalid) {
      result = bad(ended);
      break;
    }
    bb >>= c.bits;
    bc -= c.bits;
    extra = c.op & 0xF;
    if (extra == kInvalidExtra || extra > bc) {
      result = bad(ended && extra != kInvalidExtra);
      break;
    }
    unsigned dist = c.val + unsigned(bb & ((1u << extra) - 1));
    bb >>= extra;
    bc -= extra;
    // A distance may not reach before the first byte of the output.
    if (dist > m_flushed + wp) {
      result = InflateFault(kInfBadData, kFaultDistance);
      break;
    }

    if (dist <= wp && wp + len <= kWindowSize) {
      uint8_t* d = win + wp;
      const uint8_t* s = d - dist;
      wp += len;
      if (dist >= 8) {
        while (len >= 8) {
          std::memcpy(d, s, 8);
          d += 8;
          s += 8;
          len -= 8;
        }
      }
      while (len--) *d++ = *s++;
      if (wp == kWindowSize && !flush()) {
        result = kInfBadData;
        break;
      }
    } else {
      // The copy wraps around the window or fills it.
      unsigned s = (wp - dist) & kWindowMask;
      bool failed = false;
      while (len--) {
        win[wp++] = win[s];
        s = (s + 1) & kWindowMask;
        if (wp == kWindowSize && !flush()) {
          failed = true;
          break;
        }
      }
      if (failed) {
        result = kInfBadData;
        break;
      }
    }
  }
  sync();
  return result;
}
