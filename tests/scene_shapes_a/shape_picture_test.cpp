// Pictures of real worlds with a cube, a cone and a cylinder, rendered
// headless through the test host and read back as pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SceneHost.h"
#include "scene/VmEngineImage.h"
#include "scene/VmShape.h"

namespace {

constexpr int kSize = 48;

uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }

// A camera on +z looking at the origin, and a black background.
const char kView[] = "PerspectiveCamera { position 0 0 6 } ";

TEST(SolidPictures, RedCube)
{
    SceneHost host(kSize, kSize);
    // Emissive red is drawn unlit in exactly its colour.
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kView +
                              "Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } Cube {} }"));
    host.Render();
    host.Save("shapes_a_red_cube");
    EXPECT_EQ(host.Pixel(kSize / 2, kSize / 2), 0xFF0000u);
    EXPECT_EQ(host.Pixel(1, 1), 0x000000u);
    // The cube's front face spans about 2 / (2 x 5 x tan(pi / 8)) of the
    // view: a band across the middle is red, the corners are background.
    int red = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            red += host.Pixel(x, y) == 0xFF0000u;
    EXPECT_GT(red, kSize * kSize / 5);
    EXPECT_LT(red, kSize * kSize / 2);
}

TEST(SolidPictures, LitCone)
{
    SceneHost host(kSize, kSize);
    // A white light from the left front, the headlight off: the cone's left
    // flank faces the light, its right flank turns away from it.
    host.m_settingsRecord.m_headlightOn = 0;
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kView +
                              "DirectionalLight { direction 1 0 -1 } "
                              "Material { ambientColor 0 0 0 diffuseColor .8 .8 0 } "
                              "Cone { bottomRadius 1.5 height 3 } }"));
    host.Render();
    host.Save("shapes_a_lit_cone");
    // Yellow: red and green, no blue.
    const uint32_t left = host.Pixel(kSize / 2 - 6, kSize / 2 + 6);
    const uint32_t right = host.Pixel(kSize / 2 + 6, kSize / 2 + 6);
    EXPECT_GT(Red(left), 60u);
    EXPECT_EQ(Red(left), Green(left));
    EXPECT_EQ(Blue(left), 0u);
    EXPECT_GT(Red(left), Red(right) + 20) << std::hex << left << " " << right;
    // Above the apex only background.
    EXPECT_EQ(host.Pixel(kSize / 2, 2), 0x000000u);
}

TEST(SolidPictures, CylinderPartsTakeTheirMaterials)
{
    SceneHost host(kSize, kSize);
    // Seen from above and in front: the top (material 1, green) above the
    // side (material 0, red); unlit emissive colours keep the values exact.
    ASSERT_TRUE(host.LoadText(
        "Separator { PerspectiveCamera { position 0 4 5 orientation 1 0 0 -0.6747 } "
        "Material { diffuseColor 0 0 0 emissiveColor [ 1 0 0, 0 1 0, 0 0 1 ] } "
        "MaterialBinding { value PER_PART } Cylinder { radius 1.2 height 2 } }"));
    host.Render();
    host.Save("shapes_a_cylinder_parts");
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t p = host.Pixel(x, y);
            red += p == 0xFF0000u;
            green += p == 0x00FF00u;
            blue += p == 0x0000FFu;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
    EXPECT_EQ(blue, 0);  // the bottom faces away
    // The top is above the side on the screen.
    int topRow = -1, sideRow = -1;
    for (int y = 0; y < kSize; ++y) {
        if (topRow < 0 && host.Pixel(kSize / 2, y) == 0x00FF00u)
            topRow = y;
        if (sideRow < 0 && host.Pixel(kSize / 2, y) == 0xFF0000u)
            sideRow = y;
    }
    EXPECT_GE(topRow, 0);
    EXPECT_GT(sideRow, topRow);
}

// A 64 x 64 image in four quadrants: red top left, green top right, blue
// bottom left, white bottom right. Kept alive by the test while the engine
// texture made from it exists.
struct QuadrantImage {
    static constexpr int kSide = 64;
    QuadrantImage() : pixels(size_t(kSide) * kSide)
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const bool right = x >= kSide / 2, bottom = y >= kSide / 2;
                pixels[size_t(y) * kSide + x] = bottom ? (right ? 0xFFFFFFFFu : 0xFF0000FFu)
                                                       : (right ? 0xFF00FF00u : 0xFFFF0000u);
            }
        VmFillImageRecord(record, kSide, kSide, 1, 1, 32, pixels.data());
    }
    std::vector<uint32_t> pixels;
    RLImage record;
};

// The world's shape named S with the quadrant texture put on its mesh, the
// way a texture that arrives later is put on.
void ShowTextured(SceneHost& host, QuadrantImage& image, const std::string& shape, const char* camera = kView)
{
    // The image written in the world makes the shape textured; the
    // engine texture is made here, from the quadrant image.
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + camera +
                              "Material { diffuseColor 0 0 0 emissiveColor 1 1 1 } "
                              "Texture2 { image 1 1 3 0xFF0000 } DEF S " + shape + " }"));
    QvNode* node = FindNamed("S");
    ASSERT_NE(node, nullptr);
    VmShape* s = dynamic_cast<VmShape*>(node->getNodeData()->instances.GetHead());
    ASSERT_NE(s, nullptr);
    RLTexture texture = rl_create_texture(&image.record);
    ASSERT_NE(texture, 0);
    ASSERT_EQ(rl_mesh_set_texture(s->m_mesh, texture), RLERR_NONE);
    host.Render();
}

// The four quadrants' colours at d pixels up or down and left or right of
// the picture's centre.
void ExpectQuadrants(const SceneHost& host, int d)
{
    const int c = kSize / 2;
    EXPECT_EQ(host.Pixel(c - d, c - d), 0xFF0000u);
    EXPECT_EQ(host.Pixel(c + d, c - d), 0x00FF00u);
    EXPECT_EQ(host.Pixel(c - d, c + d), 0x0000FFu);
    EXPECT_EQ(host.Pixel(c + d, c + d), 0xFFFFFFu);
}

TEST(SolidPictures, TexturedCubeFaceShowsTheImageUpright)
{
    QuadrantImage image;
    SceneHost host(kSize, kSize);
    ShowTextured(host, image, "Cube {}");
    host.Save("shapes_a_textured_cube");
    ExpectQuadrants(host, 6);
}

TEST(SolidPictures, TexturedCylinderAndConeSidesWrapLeftToRight)
{
    for (const char* shape : {"Cylinder {}", "Cone {}"}) {
        QuadrantImage image;
        SceneHost host(kSize, kSize);
        ShowTextured(host, image, shape);
        host.Save(std::string("shapes_a_textured_") + (shape[1] == 'y' ? "cylinder" : "cone"));
        // The side facing the viewer is the middle of the image: left of the
        // centre its left half, right of it its right half; the top row at
        // the top.
        const int c = kSize / 2, d = 2;
        EXPECT_EQ(host.Pixel(c - d, c - 1), 0xFF0000u) << shape;
        EXPECT_EQ(host.Pixel(c + d, c - 1), 0x00FF00u) << shape;
        EXPECT_EQ(host.Pixel(c - d, c + 6), 0x0000FFu) << shape;
        EXPECT_EQ(host.Pixel(c + d, c + 6), 0xFFFFFFu) << shape;
    }
}

TEST(SolidPictures, TexturedCylinderTopIsNotMirrored)
{
    // Looking down on the top from a little in front (so that the walk
    // mode's upright view has -z up on the screen): the image's top row lies
    // toward -z and its left column toward -x.
    QuadrantImage image;
    SceneHost host(kSize, kSize);
    ShowTextured(host, image, "Cylinder { radius 1.5 }",
                 "PerspectiveCamera { position 0 8 1 orientation 1 0 0 -1.45 } ");
    host.Save("shapes_a_textured_cylinder_top");
    ExpectQuadrants(host, 5);
}

}  // namespace
