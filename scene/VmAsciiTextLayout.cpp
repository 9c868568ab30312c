#include "scene/VmAsciiTextLayout.h"

#include "scene/VmTextureImage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMinPixelHeight = 20;  // times 2^quality
// Sizes needing more steps than this to reach the minimum height are not
// drawn: a size of 1e-9 would otherwise loop for ever in effect.
constexpr float kMaxScaleSteps = 100000.0f;
// The text is never laid out at more pixels per line than the bitmap can be
// high: a larger text is squeezed into it anyway (the glyphs are drawn at
// the bitmap's height), so a huge size gives the same picture as this one
// and every pixel value stays far inside an integer.
constexpr float kMaxPixelHeight = float(VmTextureImage::kMaxSide);
// Strings may still stretch far (a given width of 1e30, a string of a
// million characters at the largest pixel height): wider than this many
// pixels they are not drawn. A centred string twice as wide, stretched by
// up to 2 into the bitmap, still lies well within an int32_t.
constexpr float kMaxExtent = float(1 << 28);
constexpr float kWidthFactorFloor = 0.01f;

}  // namespace

int32_t VmAsciiTextLayout::PowerOf2AtLeast(int32_t v)
{
    int32_t p = 1;
    while (p < v && p < VmTextureImage::kMaxSide)
        p *= 2;
    return p;
}

bool VmAsciiTextLayout::ComputeScale()
{
    quality = std::clamp(quality, 0, 2);
    const float minimum = float(kMinPixelHeight << quality);
    scale = float(1 << quality);
    pixelHeight = size * scale;
    if (!(size > 0.0f) || !std::isfinite(size) || minimum / size > kMaxScaleSteps)
        return false;
    if (pixelHeight > kMaxPixelHeight) {
        scale = kMaxPixelHeight / size;
        pixelHeight = kMaxPixelHeight;
        return true;
    }
    // The minimum is a whole number, so comparing the height itself is
    // comparing its truncation.
    while (pixelHeight < minimum) {
        scale += 1.0f;
        pixelHeight += size;
    }
    return true;
}

bool VmAsciiTextLayout::ComputeBitmap(const std::vector<float>& widths)
{
    minX = maxX = 0;
    for (float width : widths) {
        const float w = width * scale;
        float x0 = 0.0f;
        if (justification == 1)
            x0 = -(w + 1.0f) / 2.0f;
        else if (justification == 2)
            x0 = -w;
        if (!(std::fabs(x0) <= kMaxExtent) || !(std::fabs(x0 + w) <= kMaxExtent))
            return false;
        minX = int32_t(std::min(float(minX), x0));
        maxX = int32_t(std::max(float(maxX), x0 + w));
    }
    textWidth = maxX - minX;
    float height = size * float(strings) * spacing * scale;
    if (!(height > 0.0f) || !(height <= kMaxExtent))
        return false;
    textHeight = int32_t(height);
    if (textWidth <= 0 || textHeight <= 0)
        return false;
    bitmapWidth = PowerOf2AtLeast(textWidth);
    bitmapHeight = PowerOf2AtLeast(textHeight);
    kx = float(bitmapWidth) / float(textWidth);
    ky = float(bitmapHeight) / float(textHeight);
    sx = scale * kx;
    sy = scale * ky;
    minXp = int32_t(float(minX) * kx);
    maxXp = int32_t(float(maxX) * kx);
    widthFactor = ky > kWidthFactorFloor ? kx / ky : 1.0f;
    return true;
}
