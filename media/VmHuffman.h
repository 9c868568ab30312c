// Decoding tables for the prefix codes of deflate and implode.
//
// Format note: codes are sent most significant bit first into a stream that
// is read least significant bit first, so a table is indexed by the next
// `root` bits of the bit buffer as they stand (bit-reversed code). Codes
// longer than the root width continue in a second-level table indexed by the
// following bits; the root entry then links to it.
#pragma once

#include <cstdint>
#include <vector>

struct VmHuffCode {
  uint8_t op;    // kind of entry, below
  uint8_t bits;  // bits of the code, counted from the start of the root index
  uint16_t val;  // literal, base value, or index of the second-level table
};

// Entry kinds. A base value carries its extra-bit count in the low 4 bits.
enum : uint8_t {
  kHuffLiteral = 0x00,
  kHuffBase = 0x10,     // 0x10 + extra bits
  kHuffEnd = 0x20,      // end of block
  kHuffLink = 0x40,     // 0x40 + bits of the second-level index
  kHuffInvalid = 0x80,  // no code has these bits
};

// Results of VmHuffTable::Build.
enum : int {
  kHuffOk = 0,
  kHuffIncomplete = 1,
  kHuffOversubscribed = 2,
  kHuffNoMemory = 3,
};

class VmHuffTable {
public:
  // Longest code any method sends (implode's trees reach 16 bits).
  static constexpr int kMaxBits = 16;

  // Builds the table from `count` code lengths. Symbols below `literals` are
  // literals, except `endSymbol` (pass -1 for none); symbol literals + k has
  // base[k] and extra[k]. A set with every length 0 gives an empty table and
  // kHuffOk; Empty() tells it apart.
  int Build(const uint8_t* lengths, int count, int literals, int endSymbol, const uint16_t* base,
            const uint8_t* extra, int root);

  bool Empty() const { return m_codes.empty(); }
  int Root() const { return m_root; }
  const VmHuffCode* Codes() const { return m_codes.data(); }

private:
  std::vector<VmHuffCode> m_codes;
  int m_root = 0;
};
