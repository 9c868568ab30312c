/*
 * Draws the strings of a text node with GDI into a one-bit bitmap and gives the quad that shows
 * it. Layout measures the strings in an unstretched font and has the layout object work out the
 * bitmap's size and stretch. Draw and Quad only read that result, so they need a layout for which
 * Layout returned true. The bitmap from Draw and the font from MakeFont belong to the caller, who
 * must delete them.
 */
#include "scene/VmAsciiTextGlyphs.h"

#include "scene/VmRenderContext.h"
#include "vrml/QvNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kBold = 700;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr float kDefaultSize = 10.0f;
// Where a string starts, in the bitmap's pixels, as an integer: the layout
// keeps it far inside one, and a start beyond this (or not a number) is
// pinned to it; such glyphs fall outside the bitmap either way.
constexpr float kMaxOffset = float(1 << 30);

int ToOffset(float v)
{
    // A value that is not a number fails both comparisons and becomes -kMaxOffset; converting it
    // straight to int would be undefined.
    return int(v > kMaxOffset ? kMaxOffset : (v > -kMaxOffset ? v : -kMaxOffset));
}

const char* FaceFor(int32_t family)
{
    switch (family) {
    case QvFontStyle::SERIF:
        return "Times New Roman";
    case QvFontStyle::TYPEWRITER:
        return "Courier New";
    default:
        return "Arial";
    }
}

}  // namespace

VmAsciiTextGlyphs::VmAsciiTextGlyphs(const QvAsciiText* text, const QvFontStyle* fontStyle, int32_t quality)
    : m_text(text), m_fontStyle(fontStyle), m_quality(quality),
      m_size(fontStyle ? fontStyle->size.value : kDefaultSize)
{
}

const char* VmAsciiTextGlyphs::StringAt(int32_t i) const
{
    return m_text->string.values[i].getString();
}

HFONT VmAsciiTextGlyphs::MakeFont(int32_t cellHeight, float widthFactor) const
{
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    // A positive height asks GDI for a cell height; a negative one would mean the character height
    // and give larger glyphs.
    lf.lfHeight = cellHeight;
    lf.lfWidth = 0;
    const int32_t family = m_fontStyle ? m_fontStyle->family.value : QvFontStyle::SANS;
    const int32_t style = m_fontStyle ? m_fontStyle->style.value : 0;
    std::strncpy(lf.lfFaceName, FaceFor(family), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    if (style & QvFontStyle::BOLD)
        lf.lfWeight = kBold;
    if (style & QvFontStyle::ITALIC)
        lf.lfItalic = 1;
    HFONT font = CreateFontIndirectA(&lf);
    // The stretch needs the font's natural average width, so a first font is made just to be
    // measured. With an average of 8 pixels, a factor of 1.5 gives a second font of width 12, and
    // 0.05 gives 0.4, which is raised to 1.
    if (widthFactor == 0.0f || font == nullptr)
        return font;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    std::memset(&tm, 0, sizeof tm);
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // At least 1: a width of 0 asks for the font's own width, which would
    // undo the squeeze of a string far wider than the bitmap.
    lf.lfWidth = std::max<LONG>(1, LONG(float(tm.tmAveCharWidth) * widthFactor));
    DeleteObject(font);
    return CreateFontIndirectA(&lf);
}

float VmAsciiTextGlyphs::MeasureString(HFONT font, const char* string) const
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, string, int(std::strlen(string)), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // A failed measurement leaves the extent at zero; dividing by 1 then yields width 0. Normally
    // the pixel height cancels out: size 10 with an extent of 120 x 40 is 30 units wide.
    const float height = extent.cy != 0 ? float(extent.cy) : 1.0f;
    return m_size * float(extent.cx) / height;
}

bool VmAsciiTextGlyphs::Stopped(int32_t i) const
{
    // The first question comes at string 4095 and the next at 8191, so shorter texts run through
    // without asking, as does any text without a context.
    return m_context && i % kStringsPerLook == kStringsPerLook - 1 && m_context->StepStopped();
}

bool VmAsciiTextGlyphs::HasGivenWidth(int32_t i) const
{
    // The width list may be shorter than the string list; strings past its end are measured.
    return i < m_text->width.num && m_text->width.values[i] > 0.0f;
}

float VmAsciiTextGlyphs::GetStringWidth(HFONT font, int32_t i) const
{
    return HasGivenWidth(i) ? m_text->width.values[i] : MeasureString(font, StringAt(i));
}

float VmAsciiTextGlyphs::GetTextHeight() const
{
    return m_size * float(m_text->string.num) * m_text->spacing.value;
}

float VmAsciiTextGlyphs::GetLineOffset() const
{
    return -0.75f * m_size * m_text->spacing.value;
}

bool VmAsciiTextGlyphs::Layout(VmAsciiTextLayout& layout) const
{
    layout.size = m_size;
    layout.strings = m_text->string.num;
    layout.spacing = m_text->spacing.value;
    layout.justification = m_text->justification.value;
    layout.quality = m_quality;
    // ComputeScale must come first, since it sets the pixel height the font below is made with.
    if (layout.strings < 1 || !layout.ComputeScale())
        return false;
    HFONT font = MakeFont(int32_t(layout.pixelHeight), 0.0f);
    std::vector<float> widths;
    for (int32_t i = 0; i < layout.strings; ++i) {
        if (Stopped(i)) {
            DeleteObject(font);
            return false;
        }
        widths.push_back(GetStringWidth(font, i));
    }
    DeleteObject(font);
    return layout.ComputeBitmap(widths);
}

HBITMAP VmAsciiTextGlyphs::Draw(const VmAsciiTextLayout& l) const
{
    // Size 10 at quality 0 gets scale 2, so a single line at spacing 1 is 20 pixels high in a
    // 32-pixel bitmap. That makes sy 3.2 and the cell height 32, and the line fills the bitmap.
    HFONT font = MakeFont(int32_t(m_size * l.sy), l.widthFactor);
    HBITMAP bitmap = CreateBitmap(l.bitmapWidth, l.bitmapHeight, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !dc || !font) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, l.bitmapWidth, l.bitmapHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc, kWhite);
    SetBkColor(dc, kBlack);
    // 0 means left and top alignment, so x and y below are the upper left corner of a string's
    // cell.
    SetTextAlign(dc, 0);
    INT advances[256];
    GetCharWidthA(dc, 0, 255, advances);

    std::vector<INT> dx;
    bool stopped = false;
    for (int32_t s = 0; s < l.strings; ++s) {
        if ((stopped = Stopped(s)))
            break;
        const char* str = StringAt(s);
        const int length = int(std::strlen(str));
        const bool given = HasGivenWidth(s);
        float w = GetStringWidth(font, s) * l.sx;
        // The font is already stretched, so a measured width contains the width factor. Dividing
        // it out leaves the natural width, which sx alone turns into bitmap pixels; a given width
        // never contained it.
        if (!given)
            w /= l.widthFactor;
        float x = 0.0f;
        if (l.justification == QvAsciiText::CENTER)
            x = -w / 2.0f;
        else if (l.justification == QvAsciiText::RIGHT)
            x = -w;
        // minXp is the text's left edge, 0 or negative; subtracting it moves that edge to column
        // 0. A right-justified string 64 pixels wide goes from -64 to 0.
        x -= float(l.minXp);
        const float y = l.spacing * float(s) * m_size * l.sy;
        // A given width must be met exactly, whereas the bitmap's width is only an upper limit for
        // the other strings.
        const float target = given ? std::round(m_text->width.values[s] * l.sx) : float(l.bitmapWidth);
        dx.assign(size_t(length), 0);
        double sum = 0.0;
        for (int j = 0; j < length; ++j) {
            dx[size_t(j)] = advances[static_cast<unsigned char>(str[j])];
            sum += dx[size_t(j)];
        }
        const double factor = sum > 0.0 ? target / sum : 1.0;
        if (given || factor < 1.0) {
            // Fit the advances to the target: each the step between truncated
            // running totals, so they add up to trunc(sum x factor).
            double running = 0.0;
            // Advances 5, 5, 6 with target 12 have factor 0.75 and running totals 3, 7, 12, hence
            // steps 3, 4, 5. Truncating each advance alone would give 3, 3, 4, two pixels short.
            INT placed = 0;
            for (int j = 0; j < length; ++j) {
                running += advances[static_cast<unsigned char>(str[j])];
                INT total = INT(running * factor);
                dx[size_t(j)] = total - placed;
                placed = total;
            }
        }
        ExtTextOutA(dc, ToOffset(x), ToOffset(y), 0, nullptr, str, UINT(length), dx.data());
    }
    // The old objects go back first, because GDI objects must not be deleted while selected into a
    // device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(font);
    if (stopped) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

void VmAsciiTextGlyphs::Quad(const VmAsciiTextLayout& l, RLVector corners[4]) const
{
    // Two strings of size 10 at spacing 1 reach from y = 10 down to -10. Dividing by sx takes the
    // pixel edges back to node units, so the quad's sides match the bitmap's.
    const float top = m_size * l.spacing;
    const float bottom = top - m_size * float(l.strings) * l.spacing;
    const float left = float(l.minXp) / l.sx, right = float(l.maxXp) / l.sx;
    corners[0] = {left, top, 0.0f};
    corners[1] = {right, top, 0.0f};
    corners[2] = {right, bottom, 0.0f};
    corners[3] = {left, bottom, 0.0f};
}
