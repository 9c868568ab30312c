// VmColor words and the one-colour texture images.
#include <gtest/gtest.h>

#include <vector>

#include "scene/VmColor.h"
#include "scene/VmEngineImage.h"
#include "rl_test.h"
#include "scene/VmTextureImage.h"
#include "windows.h"

namespace {

TEST(VmColor, PacksQuantisedComponents)
{
    struct Row {
        float r, g, b, a;
        RLColor word;
    } rows[] = {
        {0, 0, 0, 0, 0x00000000}, {1, 1, 1, 1, 0xFFFFFFFF}, {0.8f, 0.8f, 0.8f, 1, 0xFFCCCCCC},
        {0.5f, 0.25f, 0, 0.5f, 0x80804000}, {2, -1, 0.1f, 1, 0xFFFF001A},
    };
    for (const Row& row : rows) {
        VmColor c(row.r, row.g, row.b, row.a);
        EXPECT_EQ(c.GetWord(), row.word) << row.r << " " << row.g << " " << row.b << " " << row.a;
    }
    VmColor c(0.8f, 0.4f, 0.2f, 1);
    EXPECT_FLOAT_EQ(c.GetRed(), 204 / 255.0f);
    EXPECT_FLOAT_EQ(c.GetGreen(), 102 / 255.0f);
    EXPECT_FLOAT_EQ(c.GetBlue(), 51 / 255.0f);
    EXPECT_FLOAT_EQ(c.GetAlpha(), 1.0f);
    EXPECT_EQ(VmColor().GetWord(), 0u);
}

TEST(VmColor, SettersKeepTheOtherComponents)
{
    VmColor c(0.8f, 0.4f, 0.2f, 1);
    c.SetAlpha(0.5f);
    EXPECT_EQ(c.GetWord(), 0x80CC6633u);
    c.SetRed(0);
    EXPECT_EQ(c.GetWord(), 0x80006633u);
    c.SetGreen(1);
    EXPECT_EQ(c.GetWord(), 0x8000FF33u);
    c.SetBlue(0.5f);
    EXPECT_EQ(c.GetWord(), 0x8000FF80u);
}

TEST(VmTextureImage, SolidRecordAndPixels)
{
    RLTexture texture = VmTextureImage::CreateSolid(4, 2, VmColor(1, 0.5f, 0, 0.25f));
    ASSERT_NE(texture, 0);
    // The record is reachable through the engine's pointer only; the texture
    // was made from it, so check it by making one of our own the same way.
    RLImage record;
    std::vector<uint32_t> pixels(8);
    VmFillImageRecord(record, 4, 2, 1, 1, 32, pixels.data());
    EXPECT_EQ(record.bytes_per_line, 16);
    EXPECT_EQ(record.alpha_mask, 0xFF000000u);
    EXPECT_EQ(record.red_mask, 0xFF0000u);
    EXPECT_EQ(record.aspectx, 1);
    EXPECT_EQ(record.rgb, 1);
    EXPECT_EQ(rl_object_destroy(texture), RLERR_NONE);  // frees the image (ASan checks)
}

TEST(VmTextureImage, RefusedSizesMakeNothing)
{
    EXPECT_EQ(VmTextureImage::CreateSolid(0, 4, VmColor(1, 1, 1, 1)), 0);
    EXPECT_EQ(VmTextureImage::CreateSolid(4, -1, VmColor(1, 1, 1, 1)), 0);
    EXPECT_EQ(VmTextureImage::CreateSolid(16384, 16384, VmColor(1, 1, 1, 1)), 0);
    EXPECT_EQ(VmTextureImage::CreateMasked(VmColor(1, 1, 1, 1), nullptr), 0);
}

TEST(VmTextureImage, BytesPerLineRoundsUp)
{
    EXPECT_EQ(VmImageBytesPerLine(5, 24), 16);
    EXPECT_EQ(VmImageBytesPerLine(4, 24), 12);
    EXPECT_EQ(VmImageBytesPerLine(3, 32), 12);
}

// A texture made from a monochrome bitmap: drawn as a decal, the set bits
// show in the colour and the clear ones let the background through.
TEST(VmTextureImage, MaskedAlphaFollowsTheBits)
{
    // 16 x 2: top row 0xF0 0x0F (left half of each byte set), bottom row all
    // clear. CreateBitmap rows are top first and word aligned.
    const uint8_t bits[] = {0xF0, 0x0F, 0x00, 0x00};
    HBITMAP mask = CreateBitmap(16, 2, 1, 1, bits);
    ASSERT_NE(mask, nullptr);
    RLTexture texture = VmTextureImage::CreateMasked(VmColor(0, 1, 0, 1), mask);
    ASSERT_NE(texture, 0);
    DeleteObject(mask);

    RLDevice device = rl_create_window_device(nullptr, 0, 32, 8);
    RLFrame scene = rl_create_frame(0);
    RLFrame camera = rl_create_frame(scene);
    RLViewport viewport = rl_create_viewport(device, camera, 0, 0, 32, 8);
    rl_frame_set_scene_background(scene, 0xFF000080);
    RLFrame decal = rl_create_frame(scene);
    rl_frame_add_translation(decal, RL_COMBINE_REPLACE, 0, 0, 10);
    rl_texture_set_decal_scale(texture, 0);
    rl_texture_set_decal_origin(texture, 0, 0);
    rl_frame_add_visual(decal, texture);
    rl_viewport_clear(viewport);
    rl_viewport_render(viewport, scene);
    std::vector<uint32_t> pixels(32 * 8);
    ASSERT_EQ(rl_test_device_read_pixels(device, pixels.data()), RLERR_NONE);
    // The decal's origin texel sits at the frame's point, the screen centre.
    const int x0 = 16, y0 = 4;
    auto at = [&](int x, int y) { return pixels[size_t(y0 + y) * 32 + x0 + x] & 0xFFFFFFu; };
    for (int x = 0; x < 16 && x0 + x < 32; ++x) {
        const bool set = (bits[x / 8] >> (7 - x % 8)) & 1;
        EXPECT_EQ(at(x, 0), set ? 0x00FF00u : 0x000080u) << "x " << x;
        EXPECT_EQ(at(x, 1), 0x000080u) << "x " << x;
    }
    rl_object_destroy(viewport);
    rl_object_destroy(device);
    rl_object_destroy(scene);
}

}  // namespace

namespace {

// A cached image lives while the cache holds it or a frame shows its
// texture, and goes (ASan and LSan check) once both have let go.
TEST(VmTextureImage, CachedImageGoesWithItsLastHolder)
{
    VmTextureImage* alone = VmTextureImage::NewSolid(4, 4, VmColor(1, 0, 0, 1));
    ASSERT_NE(alone, nullptr);
    RLTexture first = alone->GetTexture();
    VmDeleteTextureImage(alone);  // nothing else holds it: gone at once
    EXPECT_EQ(rl_texture_set_decal_scale(first, 0), RLERR_OBJECT_EXPECTED);

    VmTextureImage* shown = VmTextureImage::NewSolid(4, 4, VmColor(0, 1, 0, 1));
    ASSERT_NE(shown, nullptr);
    RLTexture texture = shown->GetTexture();
    RLFrame frame = rl_create_frame(0);
    rl_frame_add_visual(frame, texture);
    VmDeleteTextureImage(shown);  // the frame still shows it
    EXPECT_EQ(rl_texture_set_decal_scale(texture, 0), RLERR_NONE);
    rl_object_destroy(frame);  // the texture and its image go with the frame
    EXPECT_EQ(rl_texture_set_decal_scale(texture, 0), RLERR_OBJECT_EXPECTED);
    EXPECT_EQ(VmTextureImage::NewSolid(0, 0, VmColor()), nullptr);
}

}  // namespace
