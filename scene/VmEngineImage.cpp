/*
 * Describes a caller's pixel buffer to the engine, storing the pointer without copying, with a row
 * length that both functions share.
 */
#include "scene/VmEngineImage.h"

int32_t VmImageBytesPerLine(int32_t width, int32_t depth)
{
    // The product is formed in 64 bits so that a large width cannot overflow before rounding. Five
    // pixels at depth 24 take 15 bytes, rounded up to 16.
    int64_t bytes = int64_t(width) * (depth / 8);
    return int32_t((bytes + 3) & ~int64_t(3));
}

void VmFillImageRecord(RLImage& record, int32_t width, int32_t height, int32_t aspectX, int32_t aspectY,
                       int32_t depth, void* pixels)
{
    record.width = width;
    record.height = height;
    record.aspectx = aspectX;
    record.aspecty = aspectY;
    record.depth = depth;
    record.rgb = 1;
    record.bytes_per_line = VmImageBytesPerLine(width, depth);
    record.buffer1 = pixels;
    record.buffer2 = nullptr;
    record.red_mask = 0xFF0000u;
    record.green_mask = 0xFF00u;
    record.blue_mask = 0xFFu;
    record.alpha_mask = depth == 32 ? 0xFF000000u : 0u;
    record.palette_size = 0;
    record.palette = nullptr;
}
