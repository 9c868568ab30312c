/*
 * Keeps one bitmap as two heap blocks, a header with its colour table and the pixel rows, and
 * fills them with a blank image, a BMP file or a stretched copy. Create, ReadBmp and Resize all
 * check the size through ImageBytes, build a new pair with AllocImage, and pass it to Replace once
 * nothing more can fail, so a failed call leaves the old image in place. ReadMemory and ReadLZ
 * wrap their input in a Source for ReadBmp, and Load opens a file and goes through ReadLZ.
 * GetPalette makes a palette from the colour table on demand and keeps it until ReadBmp drops it.
 */
#include "media/VmDib.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/VmPalettes.h"

IMPLEMENT_SERIAL(VmDib, CObject, 0)

namespace {

constexpr WORD kBmpSignature = 0x4D42;  // "BM"
constexpr DWORD kInfoHeaderSize = 40, kCoreHeaderSize = 12;
constexpr long kFileHeaderSize = 14;
constexpr size_t kHeaderBlockSize = sizeof(BITMAPINFOHEADER) + VmDib::kTableEntries * sizeof(RGBQUAD);

uint16_t Get16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened before its shift, since 0x80 or more shifted by 24 would run into the
// sign bit of an int.
uint32_t Get32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

bool SupportedBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

// If this allocation fails, m_pInfo stays null, which is why the getters test it.
VmDib::VmDib() { Create(16, 16, 8); }

VmDib::~VmDib() {
  // The block was allocated as a BYTE array, so it has to be deleted as one.
  delete[] reinterpret_cast<BYTE*>(m_pInfo);
  if (m_ownsBits) delete[] m_pBits;
  delete m_pPalette;
}

void VmDib::Serialize(CArchive&) {}

int64_t VmDib::StrideFor(int64_t width, int bitCount) {
  if (width <= 0 || width > kMaxPixels || !SupportedBitCount(bitCount)) return -1;
  // Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) /
  // 32 = 4 words, 16 bytes.
  return (width * bitCount + 31) / 32 * 4;
}

int64_t VmDib::ImageBytes(int64_t width, int64_t height, int bitCount) {
  int64_t stride = StrideFor(width, bitCount);
  // StrideFor has already bounded the width, so the product cannot overflow. A row takes at most 4
  // bytes per pixel, padding included, so an accepted image has at most 64 MB and its size fits
  // the later casts. A negative height, which marks a top-down BMP, is refused.
  if (stride < 0 || height <= 0 || height > kMaxPixels || width * height > kMaxPixels) return -1;
  return stride * height;
}

BITMAPINFOHEADER* VmDib::AllocHeader() {
  // Always the full block, zeroed, so that a table of up to 256 entries can
  // be written in place whatever the depth.
  BYTE* block = new (std::nothrow) BYTE[kHeaderBlockSize]();
  return reinterpret_cast<BITMAPINFOHEADER*>(block);
}

bool VmDib::AllocImage(int64_t bytes, BITMAPINFOHEADER*& info, BYTE*& bits) {
  info = nullptr;
  bits = nullptr;
  if (bytes < 0 || !(info = AllocHeader())) return false;
  bits = new (std::nothrow) BYTE[std::max<int64_t>(bytes, 4)]();
  if (!bits) {
    FreeImage(info, bits);
    return false;
  }
  return true;
}

void VmDib::FreeImage(BITMAPINFOHEADER* info, BYTE* bits) {
  delete[] reinterpret_cast<BYTE*>(info);
  delete[] bits;
}

// Takes ownership of both blocks; the caller must not free them afterwards.
void VmDib::Replace(BITMAPINFOHEADER* info, BYTE* bits) {
  delete[] reinterpret_cast<BYTE*>(m_pInfo);
  if (m_ownsBits) delete[] m_pBits;
  m_pInfo = info;
  m_pBits = bits;
  m_ownsBits = 1;
}

BOOL VmDib::Create(int width, int height, int bitCount) {
  // Everything is allocated before the current image is given up, so a
  // failure leaves the image as it was.
  BITMAPINFOHEADER* info;
  BYTE* bits;
  if (!AllocImage(ImageBytes(width, height, bitCount), info, bits)) return FALSE;
  // Fields not set here stay zero from AllocHeader: no compression, and a biClrUsed of 0, which
  // ColorCountOf takes as a full table at 8 bits or fewer.
  info->biSize = kInfoHeaderSize;
  info->biWidth = width;
  info->biHeight = height;
  info->biPlanes = 1;
  info->biBitCount = static_cast<WORD>(bitCount);
  if (bitCount < 24) {
    RGBQUAD* colors = reinterpret_cast<RGBQUAD*>(info + 1);
    for (int i = 0; i < kTableEntries; i++)
      colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  Replace(info, bits);
  return TRUE;
}

// Limits the count to what the depth can index and the block can hold: 8 bits with biClrUsed 0
// gives 256, 4 bits with 300 gives 16, 24 bits with 300 gives 256 and with 0 none.
int VmDib::ColorCountOf(const BITMAPINFOHEADER& h) {
  int full;
  switch (h.biBitCount) {
    case 1: full = 2; break;
    case 4: full = 16; break;
    case 8: full = 256; break;
    default: return static_cast<int>(std::min<DWORD>(h.biClrUsed, kTableEntries));
  }
  return h.biClrUsed == 0 ? full : static_cast<int>(std::min<DWORD>(h.biClrUsed, DWORD(full)));
}

int VmDib::GetColorCount() const { return m_pInfo ? ColorCountOf(*m_pInfo) : 0; }

int VmDib::GetStride() const {
  return m_pInfo ? static_cast<int>(std::max<int64_t>(StrideFor(m_pInfo->biWidth, m_pInfo->biBitCount), 0)) : 0;
}

LONG VmDib::GetWidth() const { return m_pInfo ? m_pInfo->biWidth : 0; }
LONG VmDib::GetHeight() const { return m_pInfo ? m_pInfo->biHeight : 0; }

BOOL VmDib::ReadBmp(Source& in) {
  BYTE file[kFileHeaderSize];
  if (in.Read(file, kFileHeaderSize) != kFileHeaderSize || Get16(file) != kBmpSignature) return FALSE;
  // Held in 64 bits so that an offset beyond the stated file size gives a negative difference
  // below instead of wrapping.
  const int64_t fileSize = Get32(file + 2), bitsOffset = Get32(file + 10);

  BYTE raw[kInfoHeaderSize];
  long got = in.Read(raw, kInfoHeaderSize);
  // Four bytes are enough to learn the header's size; a short read is not yet an error, because a
  // core header needs only 12.
  if (got < 4) return FALSE;
  BITMAPINFOHEADER h = {};
  bool core = false;
  DWORD headerSize = Get32(raw);
  if (headerSize == kInfoHeaderSize) {
    if (got != long(kInfoHeaderSize)) return FALSE;
    h.biSize = kInfoHeaderSize;
    h.biWidth = static_cast<LONG>(Get32(raw + 4));
    h.biHeight = static_cast<LONG>(Get32(raw + 8));
    h.biPlanes = Get16(raw + 12);
    h.biBitCount = Get16(raw + 14);
    h.biCompression = Get32(raw + 16);
    h.biSizeImage = Get32(raw + 20);
    h.biXPelsPerMeter = static_cast<LONG>(Get32(raw + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Get32(raw + 28));
    h.biClrUsed = Get32(raw + 32);
    h.biClrImportant = Get32(raw + 36);
  } else if (headerSize == kCoreHeaderSize) {
    // The OS/2 core header: 16-bit sides, 3-byte colour entries.
    core = true;
    // The 40-byte read ran past this header into the colour table, so reading starts again and
    // ends where the table begins.
    if (!in.Seek(kFileHeaderSize) || in.Read(raw, kCoreHeaderSize) != long(kCoreHeaderSize)) return FALSE;
    h.biSize = kInfoHeaderSize;
    h.biWidth = Get16(raw + 4);
    h.biHeight = Get16(raw + 6);
    h.biPlanes = Get16(raw + 8);
    h.biBitCount = Get16(raw + 10);
  } else {
    return FALSE;
  }

  // Sizes from the file decide allocations: all are checked before use.
  const int64_t imageBytes = ImageBytes(h.biWidth, h.biHeight, h.biBitCount);
  if (imageBytes < 0) return FALSE;
  const int64_t pixelBytes = fileSize - bitsOffset;
  if (pixelBytes <= 0) return FALSE;
  const int n = ColorCountOf(h);
  if (h.biBitCount >= 16) h.biClrUsed = static_cast<DWORD>(n);  // the table holds at most 256

  BITMAPINFOHEADER* info;
  BYTE* bits;
  if (!AllocImage(imageBytes, info, bits)) return FALSE;
  *info = h;
  RGBQUAD* colors = reinterpret_cast<RGBQUAD*>(info + 1);
  bool ok = true;
  if (core) {
    for (int i = 0; i < n && ok; i++) {
      BYTE e[3];
      ok = in.Read(e, 3) == 3;
      colors[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  } else {
    // The file's 4-byte entries have the layout of RGBQUAD, so they are read in one go; with n at
    // 0 this reads nothing and succeeds.
    ok = in.Read(colors, n * long(sizeof(RGBQUAD))) == n * long(sizeof(RGBQUAD));
  }
  if (!ok || !in.Seek(static_cast<long>(bitsOffset))) {
    FreeImage(info, bits);
    return FALSE;
  }
  // Every consumer reads stride x height bytes: shorter pixel data is padded
  // with zeros, longer data is read (to prove the file holds it) but not kept.
  int64_t keep = std::min(pixelBytes, imageBytes);
  // A 2 x 2 image at 24 bits needs 16 bytes: if the file states 12, the last 4 stay zero; if it
  // states 20, the other 4 go through scrap.
  ok = in.Read(bits, static_cast<long>(keep)) == keep;
  for (int64_t rest = pixelBytes - keep; ok && rest > 0;) {
    BYTE scrap[4096];
    long n2 = static_cast<long>(std::min<int64_t>(rest, sizeof scrap));
    ok = in.Read(scrap, n2) == n2;
    rest -= n2;
  }
  if (!ok) {
    FreeImage(info, bits);
    return FALSE;
  }
  Replace(info, bits);
  // The cached palette belongs to the old colours; GetPalette makes a new one when next asked.
  delete m_pPalette;
  m_pPalette = nullptr;
  return TRUE;
}

BOOL VmDib::ReadMemory(const BYTE* data, size_t size) {
  struct MemorySource : Source {
    const BYTE* data;
    size_t size, pos = 0;
    long Read(void* out, long count) override {
      // pos never exceeds size, as Seek refuses anything beyond it, so the subtraction cannot
      // wrap. A negative count reads nothing.
      size_t n = std::min<size_t>(size - pos, count > 0 ? size_t(count) : 0);
      std::memcpy(out, data + pos, n);
      pos += n;
      return static_cast<long>(n);
    }
    bool Seek(long position) override {
      if (position < 0 || size_t(position) > size) return false;
      pos = size_t(position);
      return true;
    }
  } source;
  source.data = data;
  source.size = size;
  return ReadBmp(source);
}

BOOL VmDib::ReadLZ(INT lzFile) {
  struct LZSource : Source {
    INT file;
    LONG start;
    long Read(void* out, long count) override {
      long done = 0;
      // Reads in pieces of at most 64 KB until the count is met or LZRead gives no more; ReadBmp
      // recognises a truncated file by the short total.
      while (done < count) {
        INT n = LZRead(file, static_cast<LPSTR>(out) + done, static_cast<INT>(std::min<long>(count - done, 0x10000)));
        if (n <= 0) break;
        done += n;
      }
      return done;
    }
    bool Seek(long position) override { return LZSeek(file, start + position, 0) >= 0; }
  } source;
  source.file = lzFile;
  // The current position becomes the origin of Seek, so a BMP that starts partway through a file
  // is read correctly.
  source.start = LZSeek(lzFile, 0, 1);
  if (source.start < 0) return FALSE;
  return ReadBmp(source);
}

BOOL VmDib::Load(LPCSTR path, int) {
  CString chosen;
  if (!path || !*path) {
    CFileDialog dialog(TRUE, NULL, NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||");
    if (dialog.DoModal() != IDOK) return FALSE;
    chosen = dialog.GetPathName();
    // The pointer refers to the buffer of chosen, which is therefore declared outside this block.
    path = chosen;
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // LZInit accepts both plain and LZ-compressed files; a negative result is an error code.
  INT lz = LZInit(static_cast<INT>(reinterpret_cast<INT_PTR>(file)));
  BOOL ok = FALSE;
  if (lz >= 0) {
    ok = ReadLZ(lz);
    LZClose(lz);
  }
  CloseHandle(file);
  return ok;
}

// The palette stays the object's property, and callers must not delete it. Null means a depth of
// 16 bits or more, or a failure, which is not remembered, so the next call tries again.
CPalette* VmDib::GetPalette() {
  if (!m_pInfo || m_pInfo->biBitCount >= 16) return nullptr;
  if (m_pPalette) return m_pPalette;
  int n = GetColorCount();
  BYTE block[sizeof(LOGPALETTE) + kTableEntries * sizeof(PALETTEENTRY)] = {};
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block);
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  const RGBQUAD* colors = GetColors();
  for (int i = 0; i < n; i++)
    lp->palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
  CPalette* palette = new (std::nothrow) CPalette;
  if (!palette) return nullptr;
  if (!palette->CreatePalette(lp)) {
    delete palette;
    return nullptr;
  }
  m_pPalette = palette;
  return m_pPalette;
}

BOOL VmDib::Resize(int width, int height) {
  if (width == 0 || height == 0 || !m_pInfo) return FALSE;
  if (width == GetWidth() && height == GetHeight()) return TRUE;
  const int bitCount = m_pInfo->biBitCount;
  BITMAPINFOHEADER* info;
  BYTE* bits;
  if (!AllocImage(ImageBytes(width, height, bitCount), info, bits)) return FALSE;
  // Copies the colour table along with the header, so the new image starts with the same depth and
  // colours.
  std::memcpy(info, m_pInfo, kHeaderBlockSize);
  info->biWidth = width;
  info->biHeight = height;

  CPalette* palette;
  if (bitCount == 8) palette = GetPalette();
  else if (m_flags & kFlagGrey) palette = VmGetGreyPalette();
  else palette = VmGetSharedPalette();

  // The stretch goes through a bitmap compatible with the screen: rows and
  // columns are dropped or repeated, never blended.
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  HDC memory = CreateCompatibleDC(screen);
  HPALETTE oldPalette = NULL;
  if (palette && palette->GetSafeHandle()) {
    oldPalette = SelectPalette(memory, (HPALETTE)palette->GetSafeHandle(), TRUE);
    RealizePalette(memory);
  }
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  SetStretchBltMode(memory, COLORONCOLOR);
  StretchDIBits(memory, 0, 0, width, height, 0, 0, GetWidth(), GetHeight(), m_pBits,
                reinterpret_cast<BITMAPINFO*>(m_pInfo), DIB_RGB_COLORS, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context.
  SelectObject(memory, oldBitmap);
  int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits,
                       reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS);
  if (oldPalette) SelectPalette(memory, oldPalette, TRUE);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(desktop, screen);
  // Anything short of all rows counts as failure; the old image, which was only read from, stays
  // current.
  if (rows != height) {
    FreeImage(info, bits);
    return FALSE;
  }
  Replace(info, bits);
  return TRUE;
}
