// VmAsciiTextGlyphs: an AsciiText node's strings drawn with the window
// system's fonts into a one-bit-per-pixel bitmap, and the quad that shows
// it. The font follows the FontStyle (family, bold, italic, size); the
// resolution follows the AsciiText quality (0..2). Runs on whichever thread
// builds the shape: it uses only memory device contexts and the screen's.
#pragma once

#include <cstdint>

#include "rl.h"
#include "scene/VmAsciiTextLayout.h"
#include "windows.h"

class QvAsciiText;
class QvFontStyle;
class VmRenderContext;

class VmAsciiTextGlyphs {
public:
    VmAsciiTextGlyphs(const QvAsciiText* text, const QvFontStyle* fontStyle, int32_t quality);

    // A new font of the given cell height; a width factor other than 0
    // stretches its average character width by that factor.
    HFONT MakeFont(int32_t cellHeight, float widthFactor) const;
    // The string's width in the node's units: size x extent width / extent
    // height as the font measures it on the screen.
    float MeasureString(HFONT font, const char* string) const;
    // The given width of string i when it has one (above 0), else its
    // measured width.
    float GetStringWidth(HFONT font, int32_t i) const;
    bool HasGivenWidth(int32_t i) const;
    float GetTextHeight() const;  // size x strings x spacing
    float GetLineOffset() const;  // -0.75 x size x spacing

    // The layout of the bitmap (resolution, extent, stretch); false when the
    // text draws nothing.
    bool Layout(VmAsciiTextLayout& layout) const;
    // Draws every string into a new monochrome bitmap of the layout's size,
    // white glyphs on black. Null when the bitmap cannot be made.
    HBITMAP Draw(const VmAsciiTextLayout& layout) const;
    // The quad of the text in the node's coordinates: corners top left, top
    // right, bottom right, bottom left.
    void Quad(const VmAsciiTextLayout& layout, RLVector corners[4]) const;

    float GetSize() const { return m_size; }

    // A text of many strings is a long step: measuring and drawing end part
    // way (Layout false, Draw null) once the context's pass is stopped or
    // its window is to close.
    void StopWith(VmRenderContext* context) { m_context = context; }

private:
    const char* StringAt(int32_t i) const;
    // Asked every kStringsPerLook strings.
    bool Stopped(int32_t i) const;
    static constexpr int32_t kStringsPerLook = 4096;

    const QvAsciiText* m_text;
    const QvFontStyle* m_fontStyle;
    int32_t m_quality;
    float m_size;
    VmRenderContext* m_context = nullptr;
};
