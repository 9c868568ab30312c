/*
 * Turns a GIF stream into the 8-bit bitmap and palette of the base class. Both loaders call
 * Decode, which parses the headers, sizes the bitmap with Create and starts DecodeImage; that
 * takes variable-width LZW codes from GetNextCode and hands finished rows to StoreRow. All input
 * passes through ReadByte's buffer. The work buffers and the stream pointer are set only while
 * Decode runs, so the other methods depend on its setup.
 */
#include "media/VmGIF.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

IMPLEMENT_SERIAL(VmGIF, VmDib, 0)

namespace {

constexpr int kReadBufferSize = 1024;
constexpr int kBlockSize = 257;
constexpr int kMaxCodes = 4096;  // 12-bit codes
constexpr int kMaxCodeBits = 12;
constexpr BYTE kExtensionIntroducer = 0x21, kGraphicControl = 0xF9, kImageSeparator = 0x2C;
constexpr BYTE kHasColorTable = 0x80, kInterlaced = 0x40, kTransparentFlag = 0x01;
constexpr int kGraphicControlSize = 4;  // packed, delay (2), transparent index

// Interlaced rows come in four passes: every 8th row from 0, every 8th from
// 4, every 4th from 2, every 2nd from 1.
struct Pass {
  int first, step;
};
// Slot 0 is filler: m_pass starts at 1, so the four passes sit at indexes 1 to 4.
const Pass kPasses[5] = {{0, 0}, {0, 8}, {4, 8}, {2, 4}, {1, 2}};

// The signature is compared without regard to case.
bool SignatureIs(const BYTE* p, const char* expected) {
  for (int i = 0; i < 6; i++) {
    int a = p[i], b = static_cast<unsigned char>(expected[i]);
    if (a >= 'a' && a <= 'z') a -= 'a' - 'A';
    if (b >= 'a' && b <= 'z') b -= 'a' - 'A';
    if (a != b) return false;
  }
  return true;
}

}  // namespace

VmGIF::VmGIF() = default;
VmGIF::~VmGIF() = default;

BOOL VmGIF::Load(LPCSTR path, int flags) {
  if (!path) return FALSE;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FALSE;
  return Decode(in, flags);
}

BOOL VmGIF::LoadMemory(const BYTE* data, size_t size, int flags) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  return Decode(in, flags);
}

// Refills the buffer when it is used up. End of input is -1, which no byte value can be mistaken
// for.
int VmGIF::ReadByte() {
  if (m_readPos == m_readFill) {
    m_in->read(reinterpret_cast<char*>(m_readBuffer.get()), kReadBufferSize);
    m_readFill = static_cast<int>(m_in->gcount());
    m_readPos = 0;
    if (m_readFill <= 0) {
      m_readFill = 0;
      return -1;
    }
  }
  return m_readBuffer[m_readPos++];
}

bool VmGIF::ReadBytes(void* out, int count) {
  BYTE* p = static_cast<BYTE*>(out);
  for (int i = 0; i < count; i++) {
    int c = ReadByte();
    if (c < 0) return false;
    p[i] = static_cast<BYTE>(c);
  }
  return true;
}

// A packed byte of 0x87 has 7 in its low bits, giving 1 << 8 = 256 entries and 768 bytes. A short
// read leaves a null table and 0 entries, not a partly filled one.
bool VmGIF::ReadColorTable(BYTE packed, std::unique_ptr<BYTE[]>& table, int& entries) {
  // Format note: a table of 2^(size + 1) red, green, blue triples.
  entries = 1 << ((packed & 7) + 1);
  table.reset(new (std::nothrow) BYTE[entries * 3]);
  if (!table || !ReadBytes(table.get(), entries * 3)) {
    table.reset();
    entries = 0;
    return false;
  }
  return true;
}

void VmGIF::FreeBuffers() {
  m_block.reset();
  m_stack.reset();
  m_suffix.reset();
  m_prefix.reset();
  m_readBuffer.reset();
  m_localTable.reset();
  m_globalTable.reset();
  m_localEntries = m_globalEntries = 0;
  // The stream is owned by the caller, a local in both loaders, so the pointer must not outlive
  // Decode.
  m_in = nullptr;
}

BOOL VmGIF::Decode(std::istream& in, int flags) {
  m_flags = flags;
  m_transparentFlag = FALSE;
  m_transparent = 0xFFFFFFFF;
  m_in = &in;
  m_block.reset(new (std::nothrow) BYTE[kBlockSize]);
  m_stack.reset(new (std::nothrow) BYTE[kMaxCodes]);
  // Zeroed because corrupt data can make the decoder follow codes whose slots were not filled yet.
  m_suffix.reset(new (std::nothrow) BYTE[kMaxCodes]());
  m_prefix.reset(new (std::nothrow) uint16_t[kMaxCodes]());
  m_readBuffer.reset(new (std::nothrow) BYTE[kReadBufferSize]);
  m_readPos = m_readFill = 0;
  m_currentRow = 0;
  m_pass = 1;
  m_interlaced = 0;
  m_badCodeCount = 0;
  if (!m_block || !m_stack || !m_suffix || !m_prefix || !m_readBuffer) {
    FreeBuffers();
    return TRUE;
  }

  // Parsing runs in a lambda so that each early return still reaches FreeBuffers below.
  [&] {
    BYTE screen[13];
    if (!ReadBytes(screen, 13)) return;
    bool is87 = SignatureIs(screen, "GIF87a");
    bool is89 = SignatureIs(screen, "GIF89a");
    if (!is87 && !is89) return;
    if ((screen[10] & kHasColorTable) && !ReadColorTable(screen[10], m_globalTable, m_globalEntries)) return;

    BYTE d[10];
    if (is89) {
      // Extensions come before the image descriptor; only the graphic
      // control extension means anything here.
      for (;;) {
        // These are an extension's introducer, label and first size, or else the first three of
        // the descriptor's ten bytes; the other seven are read after the loop.
        if (!ReadBytes(d, 3)) return;
        if (d[0] != kExtensionIntroducer) break;
        int size = d[2];
        if (d[1] == kGraphicControl) {
          BYTE gce[256] = {};
          if (!ReadBytes(gce, size)) return;
          // A block too short to hold the transparent index carries none;
          // an index outside the global table names no colour.
          if (size >= kGraphicControlSize && (gce[0] & kTransparentFlag) && m_globalTable &&
              gce[3] < m_globalEntries) {
            const BYTE* rgb = &m_globalTable[gce[3] * 3];
            m_transparentFlag = TRUE;
            // Red goes in the low byte: 255, 128, 0 becomes 0x0080FF. No such value can equal the
            // 0xFFFFFFFF set at the start.
            m_transparent = rgb[0] | (rgb[1] << 8) | (DWORD(rgb[2]) << 16);
          }
          size = ReadByte();  // the terminator, or one more sub-block
          if (size < 0) return;
        }
        // The rest of the chain, up to its zero-size terminator.
        while (size > 0) {
          for (int i = 0; i < size; i++)
            if (ReadByte() < 0) return;
          size = ReadByte();
          if (size < 0) return;
        }
      }
      if (!ReadBytes(d + 3, 7)) return;
    } else {
      if (!ReadBytes(d, 10)) return;
    }
    if (d[0] != kImageSeparator) return;
    int width = d[5] | (d[6] << 8), height = d[7] | (d[8] << 8);
    BYTE packed = d[9];
    if ((packed & kHasColorTable) && !ReadColorTable(packed, m_localTable, m_localEntries)) return;
    m_interlaced = (packed & kInterlaced) != 0;
    if (width == 0 || height == 0) return;
    if (!Create(width, height, 8)) return;

    // A local table takes precedence. With neither table, entries is 0 and the null pointer is not
    // read.
    const BYTE* table = m_localTable ? m_localTable.get() : m_globalTable.get();
    int entries = m_localTable ? m_localEntries : m_globalEntries;
    RGBQUAD* colors = GetColors();
    for (int i = 0; i < std::min(entries, kTableEntries); i++)
      colors[i] = RGBQUAD{table[i * 3 + 2], table[i * 3 + 1], table[i * 3], 0};
    DecodeImage(width);
  }();
  FreeBuffers();
  return TRUE;
}

int VmGIF::GetNextCode() {
  // Format note: codes are packed least significant bit first into data
  // sub-blocks of 1 to 255 bytes, each led by its size byte.
  int code = 0;
  // A code may straddle bytes, even sub-blocks. For a 9-bit code with 3 bits left, the first turn
  // takes the byte's top 3 bits as bits 0 to 2, and the second takes 6 bits of the next byte as
  // bits 3 to 8.
  for (int got = 0; got < m_codeSize;) {
    if (m_bitsLeft == 0) {
      if (m_bytesLeft == 0) {
        int size = ReadByte();
        if (size <= 0 || !ReadBytes(m_block.get(), size)) return -1;
        m_bytesLeft = static_cast<uint16_t>(size);
        m_blockPtr = m_block.get();
      }
      m_currentByte = *m_blockPtr++;
      m_bytesLeft--;
      m_bitsLeft = 8;
    }
    int take = std::min<int>(m_bitsLeft, m_codeSize - got);
    code |= ((m_currentByte >> (8 - m_bitsLeft)) & ((1 << take) - 1)) << got;
    m_bitsLeft = static_cast<uint16_t>(m_bitsLeft - take);
    got += take;
  }
  return code;
}

int VmGIF::StoreRow(const BYTE* line, int length) {
  const int height = GetHeight(), width = GetWidth();
  if (m_currentRow >= height) return kAllRows;
  // Rows are stored bottom up: in an image of height 100, row 0 goes to stored row 99.
  BYTE* row = m_pBits + int64_t(height - 1 - m_currentRow) * GetStride();
  std::memcpy(row, line, std::min(width, length));
  if (!m_interlaced) {
    m_currentRow++;
    return kEnd;
  }
  // With height 3, row 0 is followed by 8, which is too far; pass 2 starts at 4, also too far, so
  // pass 3 gives row 2 and pass 4 row 1. The row then stays at 3, and the next call returns
  // kAllRows.
  m_currentRow += kPasses[m_pass].step;
  // Passes that start below the last row hold no rows in a short image.
  while (m_currentRow >= height && m_pass < 4) {
    m_pass++;
    m_currentRow = kPasses[m_pass].first;
  }
  return kEnd;
}

int VmGIF::DecodeImage(int lineWidth) {
  int n = ReadByte();
  if (n < 2 || n > 9) return kBadCodeSize;
  // For n = 8, codes 0 to 255 are pixels, 256 clears, 257 ends, and new strings start at 258 with
  // 9-bit codes.
  m_clearCode = static_cast<uint16_t>(1 << n);
  m_endCode = static_cast<uint16_t>(m_clearCode + 1);
  m_firstFree = m_nextFree = static_cast<uint16_t>(m_clearCode + 2);
  m_codeSize = static_cast<uint16_t>(n + 1);
  m_topSlot = static_cast<uint16_t>(1 << m_codeSize);
  m_bytesLeft = m_bitsLeft = 0;
  std::unique_ptr<BYTE[]> line(new (std::nothrow) BYTE[lineWidth + 1]);
  if (!line) return kNoLineMemory;

  int fill = 0;
  int oldCode = 0, firstByte = 0;
  // A string can span several rows, so fill carries over between calls. False means a further full
  // row arrived after the bitmap was complete.
  auto emit = [&](const BYTE* bytes, int count, bool reversed) -> bool {
    for (int i = 0; i < count; i++) {
      line[fill++] = reversed ? bytes[count - 1 - i] : bytes[i];
      if (fill == lineWidth) {
        fill = 0;
        if (StoreRow(line.get(), lineWidth) == kAllRows) return false;
      }
    }
    return true;
  };

  for (;;) {
    int c = GetNextCode();
    if (c < 0) return kEnd;
    if (c == m_endCode) break;
    if (c == m_clearCode) {
      m_codeSize = static_cast<uint16_t>(n + 1);
      m_topSlot = static_cast<uint16_t>(1 << m_codeSize);
      // Old strings are not erased; lowering m_nextFree makes their codes count as undefined
      // again.
      m_nextFree = m_firstFree;
      do c = GetNextCode();
      while (c == m_clearCode);
      if (c < 0) return kEnd;
      if (c == m_endCode) break;
      if (c >= m_nextFree) c = 0;
      oldCode = firstByte = c;
      BYTE b = static_cast<BYTE>(c);
      if (!emit(&b, 1, false)) return kAllRows;
      // The first code after a clear has no predecessor, so it adds no table entry.
      continue;
    }
    int code = c, depth = 0;
    // An undefined code stands for the previous string plus its own first byte. After pixel 65,
    // code 258 pushes 65, then expands 65, giving 65, 65. The extra byte is pushed first because
    // the stack is emitted in reverse.
    if (code >= m_nextFree) {
      if (code > m_nextFree) m_badCodeCount++;
      m_stack[depth++] = static_cast<BYTE>(firstByte);
      code = oldCode;
    }
    // Stopping at kMaxCodes - 1 leaves room for the final push below, even if prefixes form a
    // loop.
    while (code >= m_firstFree && depth < kMaxCodes - 1) {
      m_stack[depth++] = m_suffix[code];
      code = m_prefix[code];
    }
    if (code >= m_firstFree) code = 0;  // a chain that never ends: corrupt data
    m_stack[depth++] = static_cast<BYTE>(code);
    firstByte = code;
    // The new entry is the previous string plus this string's first byte, known only after the
    // expansion above. At 4096 codes, additions stop until a clear.
    if (m_nextFree < m_topSlot) {
      m_suffix[m_nextFree] = static_cast<BYTE>(firstByte);
      m_prefix[m_nextFree] = static_cast<uint16_t>(oldCode);
      m_nextFree++;
      oldCode = c;
    }
    // Once entry 511 is stored, m_nextFree is 512 and the next code is read with 10 bits. Growth
    // ends at 12.
    if (m_nextFree >= m_topSlot && m_codeSize < kMaxCodeBits) {
      m_topSlot = static_cast<uint16_t>(m_topSlot << 1);
      m_codeSize++;
    }
    if (!emit(m_stack.get(), depth, true)) return kAllRows;
  }
  // An end code in mid-row still stores the pixels gathered so far.
  if (fill) StoreRow(line.get(), fill);
  return kEnd;
}
