// Reads the rows and the colour table of a decoded image, as the texture
// code does, so that the sanitizer sees any overrun of what the decoder made.
#pragma once

#include "media/VmDib.h"

inline volatile unsigned g_touchSink;

inline void TouchImage(const VmDib& dib) {
  unsigned sum = 0;
  const BYTE* bits = dib.GetBits();
  const int64_t size = int64_t(dib.GetStride()) * dib.GetHeight();
  for (int64_t i = 0; i < size; i += 61) sum += bits[i];
  if (size > 0) sum += bits[size - 1];
  for (int i = 0; i < dib.GetColorCount(); i++) sum += dib.GetColors()[i].rgbRed;
  g_touchSink = sum;
}
