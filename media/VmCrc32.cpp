#include "media/VmCrc32.h"

#include <cstring>

VmCrc32::VmCrc32() {
  // Format note: the polynomial x^32 + x^26 + x^23 + x^22 + x^16 + x^12 +
  // x^11 + x^10 + x^8 + x^7 + x^5 + x^4 + x^2 + x + 1, bit-reversed because
  // the register shifts right (least significant bit first).
  static const int kExponents[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 22, 23, 26};
  uint32_t poly = 0;
  for (int e : kExponents) poly |= 1u << (31 - e);
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? poly ^ (c >> 1) : c >> 1;
    m_table[0][n] = c;
  }
  // Table k gives the effect of a byte followed by k zero bytes.
  for (int k = 1; k < 8; k++)
    for (int n = 0; n < 256; n++)
      m_table[k][n] = m_table[0][m_table[k - 1][n] & 0xFF] ^ (m_table[k - 1][n] >> 8);
}

uint32_t VmCrc32::Update(uint32_t crc, const uint8_t* p, size_t n) const {
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= crc;
    crc = m_table[7][lo & 0xFF] ^ m_table[6][(lo >> 8) & 0xFF] ^ m_table[5][(lo >> 16) & 0xFF] ^
          m_table[4][lo >> 24] ^ m_table[3][hi & 0xFF] ^ m_table[2][(hi >> 8) & 0xFF] ^
          m_table[1][(hi >> 16) & 0xFF] ^ m_table[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) crc = m_table[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t VmCrc32::Of(const void* data, size_t count) {
  static const VmCrc32 table;
  return ~table.Update(0xFFFFFFFFu, static_cast<const uint8_t*>(data), count);
}
