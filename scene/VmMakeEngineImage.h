// The engine image record of a Texture2 node: the power-of-two pixel buffer
// made from a decoded bitmap, which the engine texture points at without
// copying. The record owns its pixels and must outlive the texture.
#pragma once

#include <cstdint>

#include "rl.h"
#include "win/types.h"

class VmDib;

// Flag bits of VmMakeEngineImage.
enum : int {
    kVmImageAlpha = 8,      // 32-bit pixels, alpha 0 where the colour is the transparent one
    kVmImagePowerOf2 = 16,  // always set: sides are rounded to powers of two
};

// The side a texture gets for an image side: the power of two at or below
// it, or the next one up when that is at most 256; exact powers of two stay
// (at most the largest side the engine takes); never below 4.
int32_t VmTextureSide(int32_t side);

// Fills the record from the image, resizing the image first when its sides
// are not already the chosen ones. Returns false when no pixel buffer could
// be made (the record is then left empty). An image that cannot be read or
// resized gives black pixels rather than reading outside its rows.
bool VmMakeEngineImage(RLImage& record, VmDib& image, int flags, DWORD transparentColor);

// Frees the record's pixels and clears it.
void VmFreeEngineImage(RLImage& record);
