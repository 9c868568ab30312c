// VmAsciiTextLayout: the sizes of the bitmap an AsciiText node is drawn into
// and the stretch that makes its strings fill it. The bitmap sides are powers
// of two, at most the largest texture side the engine draws: text larger
// than that is squeezed into it.
#pragma once

#include <cstdint>
#include <vector>

struct VmAsciiTextLayout {
    // Inputs.
    float size = 10.0f;  // FontStyle size
    int32_t strings = 0;
    float spacing = 1.0f;
    int32_t justification = 0;  // LEFT 0, CENTER 1, RIGHT 2
    int32_t quality = 0;        // clamped to 0..2

    // Step one: the resolution.
    float scale = 1.0f;
    float pixelHeight = 0.0f;
    // Step two: from the strings' widths in node units.
    int32_t minX = 0, maxX = 0;
    int32_t textWidth = 0, textHeight = 0;
    int32_t bitmapWidth = 0, bitmapHeight = 0;
    float kx = 1.0f, ky = 1.0f;
    float sx = 1.0f, sy = 1.0f;
    int32_t minXp = 0, maxXp = 0;
    float widthFactor = 1.0f;

    // Raises the scale until the text is at least 20 x 2^quality pixels
    // high. False for a size that can never get there (0, negative, not a
    // number, or so small that the text would need millions of steps): such
    // text is not drawn.
    bool ComputeScale();
    // Lays the strings out; false when there is nothing to draw (no width or
    // no height).
    bool ComputeBitmap(const std::vector<float>& widths);

    static int32_t PowerOf2AtLeast(int32_t v);
};
