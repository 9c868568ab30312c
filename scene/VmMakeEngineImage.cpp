#include "scene/VmMakeEngineImage.h"

#include "media/VmDib.h"
#include "scene/VmEngineImage.h"
#include "scene/VmTextureImage.h"

#include <cstring>
#include <new>

namespace {

// Sides that are not powers of two are rounded up only this far; beyond it
// they are rounded down, so a large image does not double its memory.
constexpr int32_t kRoundUpLimit = 256;
constexpr int32_t kMinSide = 4;

struct Bgr {
    uint8_t b, g, r;
};

// One pixel of the record; alpha only at depth 32.
void Put(uint8_t* out, const Bgr& c, bool alpha, uint8_t a)
{
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
    if (alpha)
        out[3] = a;
}

}  // namespace

int32_t VmTextureSide(int32_t side)
{
    int32_t low = 1;
    if (side >= 2)
        while (low <= side / 2 && low < (1 << 30))
            low *= 2;
    int32_t chosen = low;
    if (side != low && low * 2 <= kRoundUpLimit)
        chosen = low * 2;
    if (chosen > VmTextureImage::kMaxSide)
        chosen = VmTextureImage::kMaxSide;
    return chosen < kMinSide ? kMinSide : chosen;
}

bool VmMakeEngineImage(RLImage& record, VmDib& image, int flags, DWORD transparent)
{
    std::memset(&record, 0, sizeof record);
    const int32_t width = VmTextureSide(int32_t(image.GetWidth()));
    const int32_t height = VmTextureSide(int32_t(image.GetHeight()));
    if (image.GetWidth() != width || image.GetHeight() != height)
        image.Resize(width, height);

    const bool alpha = (flags & kVmImageAlpha) != 0;
    const int32_t bytesPerPixel = alpha ? 4 : 3;
    const int32_t bytesPerLine = VmImageBytesPerLine(width, bytesPerPixel * 8);
    uint8_t* pixels = new (std::nothrow) uint8_t[size_t(bytesPerLine) * size_t(height)]();
    if (pixels == nullptr)
        return false;
    VmFillImageRecord(record, width, height, 2, 1, bytesPerPixel * 8, pixels);

    // Only an image that really has the chosen sides is copied; anything else
    // (a failed resize, an image without pixels) stays black.
    const BITMAPINFOHEADER* h = image.GetHeader();
    const uint8_t* bits = image.GetBits();
    if (!h || !bits || image.GetWidth() != width || image.GetHeight() != height)
        return true;
    const int bitCount = h->biBitCount;
    const int stride = image.GetStride();
    const RGBQUAD* table = image.GetColors();
    const int tableEntries = image.GetColorCount();
    auto entry = [&](int index) {
        if (index >= tableEntries || index >= VmDib::kTableEntries)
            return Bgr{0, 0, 0};
        const RGBQUAD& q = table[index];
        return Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed};
    };
    const uint8_t tr = uint8_t(transparent & 0xFF), tg = uint8_t((transparent >> 8) & 0xFF),
                  tb = uint8_t((transparent >> 16) & 0xFF);

    for (int32_t y = 0; y < height; ++y) {
        // Record rows run top first; the image's rows bottom first.
        const uint8_t* in = bits + size_t(stride) * size_t(height - 1 - y);
        uint8_t* out = pixels + size_t(bytesPerLine) * size_t(y);
        switch (bitCount) {
        case 8:
            for (int32_t x = 0; x < width; ++x) {
                Bgr c = entry(in[x]);
                // Every entry of the transparent colour is transparent, not
                // only the file's transparent index.
                bool clear = c.r == tr && c.g == tg && c.b == tb;
                Put(out + size_t(x) * bytesPerPixel, c, alpha, clear ? 0 : 255);
            }
            break;
        case 24:
            if (!alpha) {
                std::memcpy(out, in, size_t(width) * 3);
                break;
            }
            for (int32_t x = 0; x < width; ++x)
                Put(out + size_t(x) * 4, Bgr{in[x * 3], in[x * 3 + 1], in[x * 3 + 2]}, true, 255);
            break;
        case 32:
            for (int32_t x = 0; x < width; ++x)
                Put(out + size_t(x) * bytesPerPixel, Bgr{in[x * 4], in[x * 4 + 1], in[x * 4 + 2]}, alpha, 255);
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x) {
                int nibble = (x & 1) ? (in[x / 2] & 15) : (in[x / 2] >> 4);
                Put(out + size_t(x) * bytesPerPixel, entry(nibble), alpha, 255);
            }
            break;
        case 1:
            for (int32_t x = 0; x < width; ++x) {
                int bit = (in[x / 8] >> (7 - x % 8)) & 1;
                Put(out + size_t(x) * bytesPerPixel, entry(bit), alpha, 255);
            }
            break;
        default:  // 16-bit images stay black
            break;
        }
    }
    return true;
}

void VmFreeEngineImage(RLImage& record)
{
    delete[] static_cast<uint8_t*>(record.buffer1);
    std::memset(&record, 0, sizeof record);
}
