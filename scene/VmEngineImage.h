// The engine image record (RLImage): the engine's description of a pixel
// buffer. A texture keeps pointing at the record and its pixels instead of
// copying them, so both must stay valid for as long as the texture exists.
#pragma once

#include <cstdint>

#include "rl.h"

// Bytes of one record row: width x depth / 8, rounded up to a multiple of 4.
int32_t VmImageBytesPerLine(int32_t width, int32_t depth);

// Fills a direct-colour record over pixels: the given sides and aspect,
// depth 24 or 32, rows of VmImageBytesPerLine bytes, no second buffer, masks
// 0xFF0000, 0xFF00, 0xFF, the alpha mask 0xFF000000 at depth 32 (else 0), no
// palette.
void VmFillImageRecord(RLImage& record, int32_t width, int32_t height, int32_t aspectX, int32_t aspectY,
                       int32_t depth, void* pixels);
