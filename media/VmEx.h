// Exceptions of the media decoders: a 16-bit code, copied by value.
#pragma once

#include <cstdint>

class VmEx {
public:
  explicit VmEx(uint16_t code) : m_code(code) {}
  virtual ~VmEx() = default;
  uint16_t GetCode() const { return m_code; }

private:
  uint16_t m_code;
};

// A libjpeg message code, or 59 when the file cannot be opened.
class VmJPEGEx : public VmEx {
public:
  using VmEx::VmEx;
};
