/*
 * Copies a field's raw pixels into a newly created bitmap, swapping red and blue for 24-bit rows;
 * loading from a path is refused.
 */
#include "media/VmSFImage.h"

#include <cstring>

IMPLEMENT_SERIAL(VmSFImage, VmDib, 0)

VmSFImage::VmSFImage() = default;

BOOL VmSFImage::Load(LPCSTR, int) { return FALSE; }

BOOL VmSFImage::Create(int width, int height, int components, const BYTE* pixels, size_t size) {
  // Sides of 0 or less describe no image.
  if (width <= 0 || height <= 0 || components < 1) return FALSE;
  if (!VmDib::Create(width, height, components == 3 || components == 4 ? 24 : 8)) return FALSE;
  // With at most 4 components, the 64-bit product below cannot wrap, even for the largest int
  // sides.
  if (components > 4) return FALSE;  // the blank bitmap stays
  // The field must hold every pixel it announces.
  if (!pixels || uint64_t(width) * uint64_t(height) * uint64_t(components) > size) return FALSE;
  const int stride = GetStride();
  for (int y = 0; y < height; y++) {
    BYTE* row = m_pBits + int64_t(y) * stride;
    const BYTE* in = pixels + (int64_t(y) * width) * components;
    for (int x = 0; x < width; x++, in += components) {
      if (components >= 3) {
        row[x * 3] = in[2];
        row[x * 3 + 1] = in[1];
        row[x * 3 + 2] = in[0];
      } else {
        // With two components only the first is kept; likewise, the fourth of four is skipped
        // above.
        row[x] = in[0];
      }
    }
  }
  return TRUE;
}
