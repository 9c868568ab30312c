// VmSFImage: a bitmap built from the value of a VRML SFImage field.
#pragma once

#include "media/VmDib.h"

class VmSFImage : public VmDib {
  DECLARE_SERIAL(VmSFImage)

public:
  VmSFImage();
  BOOL Load(LPCSTR path, int flags) override;  // always 0: the image is written in the world

  // Pixels in the field's order, each its components one byte apiece; the
  // field's first row becomes the bottom row of the picture. `size` is the
  // number of pixel bytes available.
  BOOL Create(int width, int height, int components, const BYTE* pixels, size_t size);
};
