// Shrink (zip method 1): LZW with codes of 9 to 13 bits and partial clearing.
#include <memory>
#include <new>

#include "media/VmUnzip.h"

namespace {

constexpr int kMaxCodeBits = 13;
constexpr int kTableSize = 1 << kMaxCodeBits;  // 8192 entries
constexpr int kFirstFree = 257;
constexpr int kControlCode = 256;
constexpr int kGrowCode = 1, kPartialClear = 2;
constexpr unsigned kShrinkOut = 0x2000;

struct ShrinkEntry {
  int16_t prefix;  // code this one extends
  uint8_t suffix;
  bool free;       // not defined (its old string stays readable until reused)
};

}  // namespace

int VmUnzip::Unshrink() {
  std::unique_ptr<ShrinkEntry[]> table(new (std::nothrow) ShrinkEntry[kTableSize]);
  std::unique_ptr<uint8_t[]> stack(new (std::nothrow) uint8_t[kTableSize]);
  if (!table || !stack) return kErrMemory2;
  for (int i = 0; i < kTableSize; i++) table[i] = {0, uint8_t(i), i >= kFirstFree};
  const unsigned outLimit = m_textMode ? kShrinkOut / 2 : kShrinkOut;
  unsigned outCount = 0;
  auto put = [&](uint8_t c) -> bool {
    m_window[outCount++] = c;
    if (outCount == outLimit) {
      outCount = 0;
      return FlushOutput(m_window.data(), outLimit) == 0;
    }
    return true;
  };

  int codeBits = 9;
  if (!NeedBits(codeBits)) return kOk;
  int oldCode = PeekBits(codeBits);
  DumpBits(codeBits);
  if (oldCode > 255) return kErrArchive;
  uint8_t firstByte = static_cast<uint8_t>(oldCode);
  if (!put(firstByte)) return kErrArchive;
  int freeCode = kFirstFree;

  for (;;) {
    if (!NeedBits(codeBits)) break;
    int code = PeekBits(codeBits);
    DumpBits(codeBits);
    if (code == kControlCode) {
      if (!NeedBits(codeBits)) break;
      int sub = PeekBits(codeBits);
      DumpBits(codeBits);
      if (sub == kGrowCode) {
        if (++codeBits > kMaxCodeBits) return kErrArchive;
      } else if (sub == kPartialClear) {
        // Format note: a partial clear frees every entry that no other entry
        // extends; the leaves go, the inner strings stay.
        std::unique_ptr<bool[]> isPrefix(new (std::nothrow) bool[kTableSize]());
        if (!isPrefix) return kErrMemory2;
        for (int i = kFirstFree; i < kTableSize; i++)
          if (!table[i].free) isPrefix[table[i].prefix] = true;
        for (int i = kFirstFree; i < kTableSize; i++)
          if (!isPrefix[i]) table[i].free = true;
        freeCode = kFirstFree;
        while (freeCode < kTableSize && !table[freeCode].free) freeCode++;
      }
      continue;
    }

    // Expand the code's string onto the stack, last byte first. A code not
    // yet defined stands for the previous string plus its first byte.
    int depth = 0;
    int walk = code;
    bool undefined = code >= kFirstFree && table[code].free;
    if (undefined) {
      stack[depth++] = firstByte;  // placeholder, fixed below
      walk = oldCode;
    }
    while (walk >= kFirstFree) {
      if (depth >= kTableSize) return kErrArchive;
      stack[depth++] = table[walk].suffix;
      walk = table[walk].prefix;
    }
    if (depth >= kTableSize) return kErrArchive;
    stack[depth++] = static_cast<uint8_t>(walk);
    uint8_t first = static_cast<uint8_t>(walk);
    if (undefined) stack[0] = first;
    while (depth)
      if (!put(stack[--depth])) return kErrArchive;

    // The new entry: the previous string plus this string's first byte.
    if (freeCode < kTableSize) {
      table[freeCode] = {static_cast<int16_t>(oldCode), first, false};
      while (freeCode < kTableSize && !table[freeCode].free) freeCode++;
    }
    oldCode = code;
    firstByte = first;
  }
  if (outCount && FlushOutput(m_window.data(), outCount)) return kErrArchive;
  return kOk;
}
