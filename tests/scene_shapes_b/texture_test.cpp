// Texture images: sides, and the engine image records made from BMP, GIF
// (with and without a transparent colour) and JPEG files and inline images.
#include "media/VmDib.h"
#include "media/VmSFImage.h"
#include "scene/VmMakeEngineImage.h"
#include "scene/VmTextureDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Fixture(const char* name)
{
    return std::string(SHAPES_B_DATA) + "/" + name;
}

// Blue, green, red, alpha (alpha 255 at depth 24) of a record pixel; y from
// the top row.
struct Px {
    int b, g, r, a;
    bool operator==(const Px& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

Px At(const RLImage& rec, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(rec.buffer1) + y * rec.bytes_per_line + x * (rec.depth / 8);
    return {p[0], p[1], p[2], rec.depth == 32 ? p[3] : 255};
}

bool Near(const Px& a, const Px& b, int tolerance)
{
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance &&
           a.a == b.a;
}

struct Decoded {
    RLImage record{};
    bool ok = false;
    Decoded(const std::string& path, int mime)
    {
        VmDecodedTexture d = VmTextureDecoder::Decode(path.c_str(), mime);
        ok = VmMakeEngineImage(record, *d.image, d.flags, d.transparentColor);
    }
    ~Decoded() { VmFreeEngineImage(record); }
};

}  // namespace

TEST(TextureSides, PowersOfTwo)
{
    struct Row {
        int32_t side, texture;
    } rows[] = {{100, 128}, {60, 64}, {300, 256}, {600, 512}, {40, 64},    {1024, 1024}, {2, 4},
                {256, 256}, {257, 256}, {255, 256}, {1, 4},   {0, 4},      {-5, 4},      {16384, 4096},
                {5000, 4096}, {129, 256}};
    for (const Row& r : rows)
        EXPECT_EQ(VmTextureSide(r.side), r.texture) << r.side;
}

TEST(TextureImages, RecordsFromEachFormat)
{
    const Px red{0, 0, 255, 255}, blue{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    struct Row {
        const char* file;
        int mime;
        int width, height, depth, bytesPerLine;
        struct {
            int x, y;
            Px px;
        } probes[4];
        int tolerance;
    } rows[] = {
        {"quad.bmp", 0, 8, 8, 24, 24, {{0, 0, green}, {7, 1, green}, {0, 7, red}, {7, 7, blue}}, 0},
        {"wide.bmp", 0, 128, 64, 24, 384, {{0, 0, {128, 128, 128, 255}}, {127, 63, {128, 128, 128, 255}},
                                            {64, 32, {128, 128, 128, 255}}, {1, 1, {128, 128, 128, 255}}}, 0},
        {"transparent.gif", VmTextureDecoder::kMimeGif, 4, 4, 32, 16,
         {{0, 0, {255, 255, 255, 255}}, {1, 0, {255, 0, 255, 0}}, {2, 3, {0, 0, 0, 255}}, {3, 3, {255, 0, 255, 0}}},
         0},
        {"opaque.gif", VmTextureDecoder::kMimeGif, 4, 4, 24, 12,
         {{0, 0, {255, 255, 255, 255}}, {1, 0, {255, 0, 255, 255}}, {2, 3, black}, {3, 3, {255, 0, 255, 255}}}, 0},
        {"quad.jpg", VmTextureDecoder::kMimeJpeg, 16, 16, 24, 48, {{0, 0, red}, {15, 0, blue}, {2, 15, red},
                                                                    {13, 15, blue}}, 8},
        // Files that cannot be read give the decoders' default image.
        {"missing.bmp", 0, 16, 16, 24, 48, {{0, 0, black}, {15, 15, black}, {3, 3, black}, {8, 8, black}}, 0},
        {"missing.jpg", VmTextureDecoder::kMimeJpeg, 16, 16, 24, 48,
         {{0, 0, black}, {15, 15, black}, {3, 3, black}, {8, 8, black}}, 0},
    };
    for (const Row& r : rows) {
        Decoded d(Fixture(r.file), r.mime);
        ASSERT_TRUE(d.ok) << r.file;
        const RLImage& rec = d.record;
        EXPECT_EQ(rec.width, r.width) << r.file;
        EXPECT_EQ(rec.height, r.height) << r.file;
        EXPECT_EQ(rec.depth, r.depth) << r.file;
        EXPECT_EQ(rec.bytes_per_line, r.bytesPerLine) << r.file;
        EXPECT_EQ(rec.aspectx, 2) << r.file;
        EXPECT_EQ(rec.aspecty, 1) << r.file;
        EXPECT_EQ(rec.rgb, 1) << r.file;
        EXPECT_EQ(rec.alpha_mask, r.depth == 32 ? 0xFF000000u : 0u) << r.file;
        for (const auto& probe : r.probes) {
            Px got = At(rec, probe.x, probe.y);
            EXPECT_TRUE(Near(got, probe.px, r.tolerance))
                << r.file << " at (" << probe.x << ", " << probe.y << "): " << got.b << " " << got.g << " " << got.r
                << " " << got.a;
        }
    }
}

TEST(TextureImages, AnImageWithoutPixelsGivesBlack)
{
    // An inline image of 0 pixels is refused; converting what the bitmap
    // then holds reads nothing outside it.
    VmSFImage image;
    EXPECT_FALSE(image.Create(0, 0, 3, nullptr, 0));
    RLImage rec{};
    ASSERT_TRUE(VmMakeEngineImage(rec, image, kVmImagePowerOf2, 0));
    EXPECT_GE(rec.width, 4);
    EXPECT_GE(rec.height, 4);
    EXPECT_EQ(At(rec, 0, 0), (Px{0, 0, 0, 255}));
    VmFreeEngineImage(rec);
    EXPECT_EQ(rec.buffer1, nullptr);
}

TEST(TextureImages, LargeSidesStopAtTheEngineLimit)
{
    // 16384 x 16384 pixels are more than a bitmap may hold; a row of 8192 x 4
    // is kept but drawn at the engine's largest side.
    VmSFImage huge;
    static const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_FALSE(huge.Create(16384, 16384, 3, pixel, sizeof pixel));
    VmDib wide;
    ASSERT_TRUE(wide.Create(8192, 4, 24));
    RLImage rec{};
    ASSERT_TRUE(VmMakeEngineImage(rec, wide, kVmImagePowerOf2, 0));
    EXPECT_EQ(rec.width, 4096);
    EXPECT_EQ(rec.height, 4);
    VmFreeEngineImage(rec);
}

TEST(TextureImages, InlineImageRowsRunBottomUp)
{
    // SFImage 2 x 2, RGB: the field's first row is the bottom of the picture.
    const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    VmSFImage image;
    ASSERT_TRUE(image.Create(2, 2, 3, pixels, sizeof pixels));
    RLImage rec{};
    ASSERT_TRUE(VmMakeEngineImage(rec, image, kVmImagePowerOf2, 0));
    EXPECT_EQ(rec.width, 4);
    EXPECT_EQ(rec.height, 4);
    // Stretched 2x: the top rows hold the field's second row (blue, white).
    EXPECT_EQ(At(rec, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(At(rec, 3, 0), (Px{255, 255, 255, 255}));
    EXPECT_EQ(At(rec, 0, 3), (Px{0, 0, 255, 255}));
    EXPECT_EQ(At(rec, 3, 3), (Px{0, 255, 0, 255}));
    VmFreeEngineImage(rec);
}
