/*
 * Makes engine textures from a single colour, optionally with alpha read from a bitmap mask. An
 * image owns its pixels and engine record, and the texture draws from that record, so both must
 * live as long as the texture. Publish therefore ties the image to the texture's destroy callback;
 * before that point a failed image is deleted directly.
 */
#include "scene/VmTextureImage.h"

#include <new>
#include <vector>

#include "scene/VmEngineImage.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

bool ValidSides(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= VmTextureImage::kMaxSide && height <= VmTextureImage::kMaxSide;
}

}  // namespace

// Pixel allocation may fail without throwing, leaving m_pixels null; callers must check it before
// writing pixels, while Publish handles it through the engine's refusal.
VmTextureImage::VmTextureImage(int32_t width, int32_t height, VmColor color)
    : m_record(new RLImage), m_pixels(new (std::nothrow) uint32_t[size_t(width) * size_t(height)])
{
    VmFillImageRecord(*m_record, width, height, 1, 1, 32, m_pixels);
    if (!m_pixels)
        return;
    const uint32_t word = color.GetWord() | kOpaque;
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
        m_pixels[i] = word;
}

VmTextureImage::~VmTextureImage()
{
    delete[] m_pixels;
    delete m_record;
}

// Null for sides outside 1..kMaxSide or when the engine makes no texture.
VmTextureImage* VmTextureImage::MakeSolid(int32_t width, int32_t height, VmColor color)
{
    return ValidSides(width, height) ? Publish(new VmTextureImage(width, height, color)) : nullptr;
}

// Adds no reference of its own, unlike NewSolid.
RLTexture VmTextureImage::CreateSolid(int32_t width, int32_t height, VmColor color)
{
    VmTextureImage* image = MakeSolid(width, height, color);
    return image ? image->m_texture : 0;
}

// The added reference keeps the image valid for the caller, who gives it up through
// VmDeleteTextureImage.
VmTextureImage* VmTextureImage::NewSolid(int32_t width, int32_t height, VmColor color)
{
    VmTextureImage* image = MakeSolid(width, height, color);
    if (image)
        rl_object_reference(image->m_texture);
    return image;
}

// The mask sets the texture's size. It must not be selected into a device context, as GetDIBits
// requires.
RLTexture VmTextureImage::CreateMasked(VmColor color, HBITMAP mask)
{
    BITMAP info = {};
    if (!mask || !GetObject(mask, sizeof info, &info))
        return 0;
    const int32_t width = info.bmWidth;
    const int32_t height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (!ValidSides(width, height))
        return 0;
    VmTextureImage* image = new VmTextureImage(width, height, color);
    // No texture exists yet, so the image is deleted here rather than by the callback.
    if (!image->m_pixels || !image->ReadMask(mask)) {
        delete image;
        return 0;
    }
    image = Publish(image);
    return image ? image->m_texture : 0;
}

bool VmTextureImage::ReadMask(HBITMAP mask)
{
    const int32_t width = m_record->width;
    const int32_t height = m_record->height;
    // A 1-bit DIB, bottom up, each row padded to a 32-bit boundary.
    const size_t rowBytes = size_t((width + 31) / 32) * 4;
    // Rows are padded: a width of 33 takes 8 bytes per row.
    std::vector<uint8_t> bits(rowBytes * size_t(height));
    struct {
        BITMAPINFOHEADER header;
        // GetDIBits writes the two colour-table entries right after the header, so they need room
        // here.
        RGBQUAD colors[2];
    } dib = {};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = width;
    dib.header.biHeight = height;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 1;
    dib.header.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    int rows = GetDIBits(dc, mask, 0, UINT(height), bits.data(), reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows <= 0)
        return false;
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* dibRow = bits.data() + rowBytes * size_t(i);
        // The DIB starts at the bottom row: with height 4, its row 0 fills image row 3.
        uint32_t* row = m_pixels + size_t(height - 1 - i) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            // Bit 7 - (x mod 8) of byte x / 8 picks the colour-table entry;
            // its red value is the pixel's alpha.
            const int bit = (dibRow[x / 8] >> (7 - x % 8)) & 1;
            const uint32_t alpha = dib.colors[bit].rgbRed;
            // Only the top byte changes: 0xFF112233 under an entry with red 0 becomes 0x00112233.
            row[x] = (row[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    return true;
}

// Takes ownership: on failure the image is already deleted, and on success it belongs to the
// texture, so callers must not delete it.
VmTextureImage* VmTextureImage::Publish(VmTextureImage* image)
{
    // The engine refuses a record without pixels (memory ran out).
    image->m_texture = rl_create_texture(image->m_record);
    if (!image->m_texture) {
        delete image;
        return nullptr;
    }
    rl_object_add_destroy_callback(image->m_texture, &VmTextureImage::OnTextureDestroyed, image);
    return image;
}

void VmTextureImage::OnTextureDestroyed(RLObject, void* arg)
{
    delete static_cast<VmTextureImage*>(arg);
}

void VmDeleteTextureImage(VmTextureImage* image)
{
    // Frees the image through its destroy callback when nothing else holds
    // the texture.
    if (image)
        rl_object_destroy(image->m_texture);
}
