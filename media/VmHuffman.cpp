/*
 * Builds a lookup table from code lengths alone: it checks that the lengths fit, sorts the symbols
 * into canonical order, numbers their codes and copies each entry to every index that begins with
 * its reversed bits. Codes longer than the root index go to second-level tables appended to the
 * same vector.
 */
#include "media/VmHuffman.h"

#include <cstddef>
#include <new>

int VmHuffTable::Build(const uint8_t* lengths, int count, int literals, int endSymbol,
                       const uint16_t* base, const uint8_t* extra, int root) {
  m_codes.clear();
  m_root = root;
  int counts[kMaxBits + 1] = {};
  for (int s = 0; s < count; s++) counts[lengths[s]]++;
  int maxLen = 0;
  for (int len = 1; len <= kMaxBits; len++)
    if (counts[len]) maxLen = len;
  if (maxLen == 0) return kHuffOk;

  // Format note: a prefix code of these lengths exists only when no length
  // claims more of the code space than is left.
  int left = 1;
  // Lengths 1, 2, 2 leave 1, then 0: complete. Three codes of length 1 give 2 - 3 = -1 and are
  // refused.
  for (int len = 1; len <= kMaxBits; len++) {
    left <<= 1;
    left -= counts[len];
    if (left < 0) return kHuffOversubscribed;
  }

  // Canonical order: by length, then by symbol.
  int offsets[kMaxBits + 2] = {};
  for (int len = 1; len <= kMaxBits; len++) offsets[len + 1] = offsets[len] + counts[len];
  int sorted[320];
  if (count > 320) return kHuffOversubscribed;
  for (int s = 0; s < count; s++)
    if (lengths[s]) sorted[offsets[lengths[s]]++] = s;
  // No symbol has length kMaxBits + 1, so the sort left this offset at the number of coded
  // symbols.
  int used = offsets[kMaxBits + 1];

  // A longest code of 3 bits shrinks a root of 9 to 3, so callers must mask with Root(), not the
  // width they asked for.
  if (root > maxLen) root = maxLen;
  m_root = root;
  const int subBits = maxLen - root;
  const uint32_t rootSize = 1u << root;
  try {
    m_codes.assign(rootSize, VmHuffCode{kHuffInvalid, static_cast<uint8_t>(root), 0});
  } catch (const std::bad_alloc&) {
    return kHuffNoMemory;
  }

  uint32_t code = 0;  // canonical code, most significant bit first
  int len = lengths[sorted[0]];
  for (int i = 0; i < used; i++) {
    int sym = sorted[i];
    while (lengths[sym] > len) {
      code <<= 1;
      len++;
    }
    VmHuffCode entry;
    entry.bits = static_cast<uint8_t>(len);
    if (sym < literals) {
      entry.op = sym == endSymbol ? kHuffEnd : kHuffLiteral;
      entry.val = static_cast<uint16_t>(sym);
    } else {
      // Extra counts must stay below 16, or the sum would run into kHuffEnd.
      entry.op = static_cast<uint8_t>(kHuffBase + extra[sym - literals]);
      entry.val = base[sym - literals];
    }
    uint32_t rev = 0;
    for (int b = 0; b < len; b++) rev |= ((code >> b) & 1u) << (len - 1 - b);

    if (len <= root) {
      // With root 9, a 3-bit code 110 reverses to 3 and fills 3, 11, 19 and so on, 64 slots in
      // all, so the bits after it do not matter.
      for (uint32_t k = rev; k < rootSize; k += 1u << len) m_codes[k] = entry;
    } else {
      uint32_t low = rev & (rootSize - 1);
      if (m_codes[low].op != (kHuffLink | subBits)) {
        std::size_t at = m_codes.size();
        try {
          m_codes.resize(at + (std::size_t(1) << subBits),
                         VmHuffCode{kHuffInvalid, static_cast<uint8_t>(maxLen), 0});
        } catch (const std::bad_alloc&) {
          m_codes.clear();
          return kHuffNoMemory;
        }
        // Links by index, since a later resize may move the vector.
        m_codes[low] = VmHuffCode{static_cast<uint8_t>(kHuffLink | subBits),
                                  static_cast<uint8_t>(root), static_cast<uint16_t>(at)};
      }
      std::size_t sub = m_codes[low].val;
      uint32_t high = rev >> root;
      for (uint32_t k = high; k < (1u << subBits); k += 1u << (len - root))
        m_codes[sub + k] = entry;
    }
    code++;
  }
  // An incomplete set still leaves a usable table, with unused slots marked invalid; the caller
  // decides whether to accept it.
  return left > 0 ? kHuffIncomplete : kHuffOk;
}
