// CRC-32 of the zip and gzip formats: the reflected CRC of ISO 3309, started
// at all ones and complemented at the end by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

class VmCrc32 {
public:
  // Builds the 256-entry table from the polynomial's exponents, and from it
  // the seven tables that let Update take eight bytes per step.
  VmCrc32();

  // Running update: crc is the register as it stands (all ones at the start).
  uint32_t Update(uint32_t crc, const uint8_t* data, size_t count) const;

  // Complemented CRC-32 of one whole buffer.
  static uint32_t Of(const void* data, size_t count);

  const uint32_t* Table() const { return m_table[0]; }

private:
  uint32_t m_table[8][256];
};
