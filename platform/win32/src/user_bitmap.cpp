// Bitmap resources: LoadBitmapA turns an RT_BITMAP resource into a bitmap
// compatible with the display.
//
// Format notes. A bitmap resource is a packed DIB: a BITMAPINFOHEADER (or
// one of its longer successors, biSize 40 or more), the colour table (or,
// for BI_BITFIELDS with the 40-byte header, three DWORD masks), then the
// pixel rows, each padded to 4 bytes. The files under resources/ are plain
// BMP files and keep their 14-byte BITMAPFILEHEADER ("BM", size, offset of
// the bits), so that any viewer opens them; both forms are accepted, told
// apart by the "BM" signature (no packed DIB starts with it: its first
// DWORD is the header size). With a file header, the bits start at its
// bfOffBits. Every size is checked against the resource's bytes before a
// byte is read.
#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr LONG kMaxSide = 1 << 15;

// Header, colour table and bits copied into DWORD-aligned storage: the
// resource's bytes follow a 14-byte file header and need not be aligned.
struct PackedDib {
  std::vector<uint32_t> info;  // header and colour table (or masks)
  std::vector<uint32_t> bits;

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  const void* Bits() const { return bits.data(); }
};

uint32_t Read32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void CopyInto(std::vector<uint32_t>& out, const BYTE* from, size_t bytes) {
  out.assign((bytes + 3) / 4, 0);
  std::memcpy(out.data(), from, bytes);
}

bool OpenPackedDib(const BYTE* data, size_t size, PackedDib& dib) {
  if (!data) return false;
  size_t dibStart = 0;
  size_t bitsAt = 0;  // 0: right after the colour table
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (size < kFileHeaderSize) return false;
    dibStart = kFileHeaderSize;
    bitsAt = Read32(data + 10);  // bfOffBits, from the start of the file
  }
  if (size - dibStart < kInfoHeaderSize) return false;
  const BYTE* p = data + dibStart;
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  if (h.biSize < kInfoHeaderSize || h.biSize > size - dibStart) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
    return false;
  if (h.biPlanes != 1) return false;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  bool fields = h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32);
  if (h.biCompression != BI_RGB && !fields) return false;

  size_t table = 0;
  if (bpp <= 8) {
    size_t most = size_t(1) << bpp;
    if (h.biClrUsed > most) return false;
    table = (h.biClrUsed ? h.biClrUsed : most) * sizeof(RGBQUAD);
  } else if (fields && h.biSize == kInfoHeaderSize) {
    table = 3 * sizeof(DWORD);
  }
  size_t infoBytes = size_t(h.biSize) + table;
  if (infoBytes > size - dibStart) return false;

  size_t rows = size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  size_t stride = ((size_t(h.biWidth) * size_t(bpp) + 31) / 32) * 4;
  size_t bitsBytes = stride * rows;
  size_t bitsOffset = dibStart + infoBytes;
  if (bitsAt) {
    if (bitsAt < bitsOffset || bitsAt > size) return false;
    bitsOffset = bitsAt;
  }
  if (bitsBytes > size - bitsOffset) return false;

  CopyInto(dib.info, p, infoBytes);
  CopyInto(dib.bits, data + bitsOffset, bitsBytes);
  return true;
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  HRSRC res = FindResourceA(instance, name, RT_BITMAP);
  if (!res) return nullptr;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
  PackedDib dib;
  if (!OpenPackedDib(data, SizeofResource(instance, res), dib)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const BITMAPINFO* info = dib.Info();
  return CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, dib.Bits(), info, DIB_RGB_COLORS);
}
