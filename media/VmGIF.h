// VmGIF: the first image of a GIF87a or GIF89a file as an 8-bit VmDib with
// the file's colour table and, from a graphic control extension, its
// transparent colour.
#pragma once

#include <iosfwd>
#include <memory>

#include "media/VmDib.h"

class VmGIF : public VmDib {
  DECLARE_SERIAL(VmGIF)

public:
  VmGIF();
  ~VmGIF() override;

  // 0 only when the file cannot be opened; 1 otherwise, also for a bad or
  // truncated file (the image then keeps what it had or what was decoded).
  BOOL Load(LPCSTR path, int flags) override;
  // The same decoder over a file held in memory.
  BOOL LoadMemory(const BYTE* data, size_t size, int flags);
  BOOL IsTransparent() const { return m_transparentFlag; }

  // Results of DecodeImage and StoreRow.
  enum : int { kEnd = 0, kAllRows = -3, kNoLineMemory = -10, kBadCodeSize = -20 };

protected:
  int DecodeImage(int lineWidth);
  int StoreRow(const BYTE* line, int length);
  int GetNextCode();

private:
  BOOL Decode(std::istream& in, int flags);
  bool ReadBytes(void* out, int count);
  int ReadByte();
  bool ReadColorTable(BYTE packed, std::unique_ptr<BYTE[]>& table, int& entries);
  void FreeBuffers();

  int m_badCodeCount = 0;
  uint16_t m_codeSize = 0, m_clearCode = 0, m_endCode = 0, m_firstFree = 0;
  uint16_t m_topSlot = 0, m_nextFree = 0, m_bytesLeft = 0, m_bitsLeft = 0;
  BYTE m_currentByte = 0;
  std::unique_ptr<BYTE[]> m_block;  // 257-byte data sub-block
  BYTE* m_blockPtr = nullptr;
  std::unique_ptr<BYTE[]> m_stack, m_suffix;
  std::unique_ptr<uint16_t[]> m_prefix;
  std::istream* m_in = nullptr;
  std::unique_ptr<BYTE[]> m_readBuffer;
  int m_readPos = 0, m_readFill = 0;
  std::unique_ptr<BYTE[]> m_localTable, m_globalTable;
  int m_localEntries = 0, m_globalEntries = 0;
  int m_currentRow = 0, m_pass = 1, m_interlaced = 0;
  BOOL m_transparentFlag = FALSE;
};
