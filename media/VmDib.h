// VmDib: the in-memory device-independent bitmap that every texture decoder
// produces: a BITMAPINFOHEADER with room for 256 colour entries, and the
// pixel rows, bottom row first, each padded to a multiple of 4 bytes.
#pragma once

#include <afxwin.h>

#include <cstddef>
#include <cstdint>

class VmDib : public CObject {
  DECLARE_SERIAL(VmDib)

public:
  // Flag bits kept in m_flags by the decoders.
  enum : int { kFlagIndexed = 2, kFlagTrueColor = 4, kFlagGrey = 8 };
  // No image larger than this many pixels is made: a header may ask for
  // anything, and every consumer needs stride x height bytes.
  static constexpr int64_t kMaxPixels = 16 * 1024 * 1024;
  static constexpr int kTableEntries = 256;

  VmDib();
  ~VmDib() override;

  void Serialize(CArchive& ar) override;
  virtual BOOL ReadLZ(INT lzFile);
  virtual BOOL Load(LPCSTR path, int flags);
  virtual BOOL Resize(int width, int height);
  virtual LONG GetWidth() const;
  virtual LONG GetHeight() const;

  // A blank image: gray-ramp table below 24 bits, every pixel 0.
  BOOL Create(int width, int height, int bitCount);
  int GetStride() const;
  int GetColorCount() const;
  CPalette* GetPalette();

  // Reads a BMP file held in memory, as ReadLZ reads one from a file.
  BOOL ReadMemory(const BYTE* data, size_t size);

  BITMAPINFOHEADER* GetHeader() const { return m_pInfo; }
  RGBQUAD* GetColors() const {
    return m_pInfo ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_pInfo) + sizeof(BITMAPINFOHEADER))
                   : nullptr;
  }
  BYTE* GetBits() const { return m_pBits; }
  DWORD GetTransparentColor() const { return m_transparent; }
  int GetFlags() const { return m_flags; }

  // Stride of a row of `width` pixels at `bitCount`, or -1 when the sizes are
  // out of range; and the bytes of a whole image, or -1.
  static int64_t StrideFor(int64_t width, int bitCount);
  static int64_t ImageBytes(int64_t width, int64_t height, int bitCount);

protected:
  // The source ReadLZ and ReadMemory read a BMP file from.
  struct Source {
    virtual ~Source() = default;
    virtual long Read(void* out, long count) = 0;  // bytes read
    virtual bool Seek(long position) = 0;          // from where reading began
  };
  BOOL ReadBmp(Source& in);

  static int ColorCountOf(const BITMAPINFOHEADER& h);
  static BITMAPINFOHEADER* AllocHeader();
  // A zeroed header block and `bytes` of zeroed pixels (at least 4), or
  // false with nothing allocated (also for a size of -1).
  static bool AllocImage(int64_t bytes, BITMAPINFOHEADER*& info, BYTE*& bits);
  static void FreeImage(BITMAPINFOHEADER* info, BYTE* bits);
  void Replace(BITMAPINFOHEADER* info, BYTE* bits);

  BITMAPINFOHEADER* m_pInfo = nullptr;  // header and 256 colour entries
  BYTE* m_pBits = nullptr;
  int m_ownsBits = 0;
  CPalette* m_pPalette = nullptr;
  DWORD m_transparent = 0xFFFFFFFF;
  int m_flags = 0;
};
