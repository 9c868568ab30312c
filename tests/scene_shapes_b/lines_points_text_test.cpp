// Line sets, point sets and AsciiText in real worlds, read back as pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <string>
#include <vector>

#include "SceneHost.h"
#include "scene/VmAsciiTextGlyphs.h"
#include "scene/VmAsciiTextShape.h"
#include "scene/VmBBox.h"
#include "scene/VmLineSetShape.h"
#include "scene/VmPointSetShape.h"
#include "scene/VmTextureData.h"
#include "scene/VmTextureDecoder.h"
#include "scene_find.h"
#include "world_nodes.h"

namespace {

// The body comes after the camera and the material and so inherits both. The view is four units
// high, from -2 to 2, and the colour is purely emissive, so what is drawn comes out white without
// depending on any light.
std::string World(const std::string& body)
{
    return "#VRML V1.0 ascii\nSeparator {\n"
           "  OrthographicCamera { position 0 0 5 height 4 }\n"
           "  Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }\n" +
           body + "\n}\n";
}

// The mask drops the top byte, so a black pixel counts as unlit whatever that byte holds.
int LitPixels(const SceneHost& host)
{
    int lit = 0;
    for (uint32_t p : host.Pixels())
        lit += (p & 0xFFFFFF) != 0;
    return lit;
}

}  // namespace

TEST(LineSetPicture, SegmentsAreDrawnAndBadIndicesBreakThem)
{
    // Each good segment is 3 units long, which is 48 of the 64 columns. The limits leave room for
    // the thickness of a line, yet a picture filled by mistake, with 4096 pixels, would exceed
    // them.
    struct Row {
        const char* index;
        bool mesh;
        int minLit, maxLit;
    } rows[] = {
        {"[ 0, 1 ]", true, 20, 200},
        {"[ 0, 1, 9, 2, 3 ]", true, 20, 400},  // 9 names no point: two segments, nothing to or from it
        {"[ 0 ]", false, 0, 0},
        {"[ -1, 0, 1 ]", false, 0, 0},
    };
    for (const Row& r : rows) {
        SceneHost host(64, 64);
        ASSERT_TRUE(host.LoadText(World("Coordinate3 { point [ -1.5 0 0, 1.5 0 0, -1.5 1 0, 1.5 1 0 ] }"
                                        "IndexedLineSet { coordIndex " +
                                        std::string(r.index) + " }")))
            << r.index;
        host.Render();
        std::vector<VmLineSetShape*> shapes;
        shapesb::FindShapes(host.m_rootInstance, shapes);
        ASSERT_EQ(shapes.size(), 1u);
        // The last row has no mesh although 0 and 1 are valid points: the leading -1 alone rules
        // it out, as in the CanDraw rows of the segment tests.
        EXPECT_EQ(shapes[0]->m_mesh != 0, r.mesh) << r.index;
        EXPECT_EQ(shapes[0]->m_frame != 0, r.mesh) << r.index << ": the frame leaves the scene";
        const int lit = LitPixels(host);
        EXPECT_GE(lit, r.minLit) << r.index;
        EXPECT_LE(lit, r.maxLit) << r.index;
    }
}

TEST(PointSetPicture, PointsShareTexturesByColour)
{
    SceneHost host(64, 64);
    // Both sets use the same five points. The first starts at point 2 with a count of -1, and the
    // second asks for ten points, more than there are.
    ASSERT_TRUE(host.LoadText(World("Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0, 0 0 0 ] }"
                                    "PointSet { startIndex 2 numPoints -1 }"
                                    "Separator { Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } PointSet { numPoints 10 } }")));
    host.Render();
    host.Save("points");
    // Two colours, one texture each: white (points 2, 3, 4) and red (all five).
    std::vector<VmPointSetShape*> shapes;
    shapesb::FindShapes(host.m_rootInstance, shapes);
    ASSERT_EQ(shapes.size(), 2u);
    int32_t first, end;
    // The range is half open. A count of -1 runs to the end of the points, so 2 to 5 stands for
    // points 2, 3 and 4.
    shapes[0]->Range(first, end);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(end, 5);
    // The ten points asked for are cut to the five that exist.
    shapes[1]->Range(first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 5);
    // The set keeps no mesh of its own; its points show up through the textures looked up next.
    EXPECT_EQ(shapes[0]->m_mesh, 0);
    // The textures are found by colour, with alpha in the top byte: the emissive colours of the
    // two materials at full opacity.
    const RLColor white = 0xFFFFFFFF, red = 0xFFFF0000;
    EXPECT_NE(host.Context().m_pointTextures.Lookup(white), nullptr);
    EXPECT_NE(host.Context().m_pointTextures.Lookup(red), nullptr);
    // A point at the centre (white, and red on top or below): drawn.
    EXPECT_GT(LitPixels(host), 0);
    // At most 40 lit pixels out of 4096, so the points have to stay small dots.
    EXPECT_LT(LitPixels(host), 5 * 2 * 2 * 2 + 1);
}

TEST(AsciiTextPicture, GlyphsOnTheQuadAndItsBox)
{
    SceneHost host(256, 128);
    ASSERT_TRUE(host.LoadText(World("FontStyle { size 1 } AsciiText { string \"HIH\" justification CENTER }")));
    host.Render();
    host.Save("asciitext");
    std::vector<VmAsciiTextShape*> shapes;
    shapesb::FindShapes(host.m_rootInstance, shapes);
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_NE(shapes[0]->m_mesh, 0);
    VmBBox box;
    // The box is read only after the call has reported success with 1.
    ASSERT_EQ(shapes[0]->GetBoundingBox(&box), 1);
    // The drawn quad: a centred string one size high, from 0 up to size.
    EXPECT_LT(box.m_min[0], 0.0f);
    // Only roughly symmetric: the layout truncates each end of a centred string to a whole unit,
    // as a width of 150 gives -75 and 74.
    EXPECT_NEAR(box.m_min[0], -box.m_max[0], 0.1f);
    EXPECT_FLOAT_EQ(box.m_min[1], 0.0f);
    EXPECT_FLOAT_EQ(box.m_max[1], 1.0f);
    // The box is not flat: it reaches slightly behind the plane of the text.
    EXPECT_FLOAT_EQ(box.m_min[2], -0.01f);
    const int lit = LitPixels(host);
    EXPECT_GT(lit, 20) << "glyphs are drawn";
    EXPECT_LT(lit, 256 * 128 / 8) << "and only the glyphs: the rest of the quad is transparent";
}

// The text draws with a texture of its own glyphs, so the picture must be the same before and
// after the file for the surrounding Texture2 is delivered.
TEST(AsciiTextPicture, KeepsItsGlyphTextureWhenATexture2Arrives)
{
    SceneHost host(128, 64);
    ASSERT_TRUE(host.LoadText(World("Texture2 { filename \"quad.bmp\" } FontStyle { size 1 }"
                                    "AsciiText { string \"HIH\" justification CENTER }")));
    host.Render();
    // A copy, because the second Render replaces the host's pixels.
    const std::vector<uint32_t> before = host.Pixels();
    auto* texture = shapesb::FindNode<QvTexture2>(host.m_root, QV_TEXTURE2);
    auto* data = dynamic_cast<VmTextureData*>(texture->getNodeData());
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(SHAPES_B_DATA) + "/quad.bmp";
    // The result 1 shows that the texture took the file. If it had been refused, the equal
    // pictures below would prove nothing.
    EXPECT_EQ(data->OnFile(&host, path.c_str(), 0), 1);
    host.Render();
    EXPECT_EQ(host.Pixels(), before);
}

// Huge sizes are laid out at the largest bitmap's height and drawn: the
// quad is as large as the text, and it shows its glyph (scaled down to the
// camera's view).
TEST(AsciiTextPicture, HugeSizesAreDrawnAtTheLargestBitmap)
{
    // The Scale node cancels the font size, so the text is about one unit high on screen for all
    // three sizes, while the layout and the quad still have to cope with the full number.
    for (float size : {5e3f, 3e9f, 1e30f}) {
        SceneHost host(128, 128);
        char text[160];
        // Nine significant digits are enough for a float to come back unchanged from its text,
        // which the exact comparison of the box with size relies on.
        std::snprintf(text, sizeof text,
                      "Scale { scaleFactor %.9g %.9g %.9g } FontStyle { size %.9g } AsciiText { string \"W\" }",
                      1.0 / size, 1.0 / size, 1.0 / size, double(size));
        ASSERT_TRUE(host.LoadText(World(text)));
        host.Render();
        // The name carries the whole part of the decimal exponent: 5e3 saves as 3, 3e9 as 9.
        host.Save("asciitext_size_" + std::to_string(int(std::log10(size))));
        std::vector<VmAsciiTextShape*> shapes;
        shapesb::FindShapes(host.m_rootInstance, shapes);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_NE(shapes[0]->m_mesh, 0) << size;
        VmBBox box;
        ASSERT_EQ(shapes[0]->GetBoundingBox(&box), 1) << size;
        // The box is in the text's own units, before the Scale node applies, so its top is the
        // font size itself. Its width depends on the font, hence the loose limits of 0.3 and 3
        // sizes.
        EXPECT_FLOAT_EQ(box.m_max[1], size);
        EXPECT_GT(box.m_max[0], 0.3f * size);
        EXPECT_LT(box.m_max[0], 3.0f * size);
        EXPECT_GT(LitPixels(host), 20) << size;
    }
}

TEST(AsciiTextPicture, SizesThatDrawNothing)
{
    // The sizes are strings so that the reader converts them itself; 1e39 is beyond the range of a
    // float. The world must still load and the shape must still exist, just without a mesh.
    for (const char* size : {"0", "-2", "1e-12", "-1e30", "1e39"}) {
        SceneHost host(32, 32);
        ASSERT_TRUE(host.LoadText(World(std::string("FontStyle { size ") + size + " } AsciiText { string \"A\" }")));
        host.Render();
        std::vector<VmAsciiTextShape*> shapes;
        shapesb::FindShapes(host.m_rootInstance, shapes);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0]->m_mesh, 0) << size;
        EXPECT_EQ(LitPixels(host), 0) << size;
    }
}

TEST(AsciiTextLayout, BitmapSizesByQualityThroughTheFonts)
{
    // This is the World type of the shapesb namespace, not the function above: the nodes are used
    // directly, with no scene host and no rendering.
    shapesb::World w("FontStyle { size 10 } AsciiText { string \"Hello\" }");
    ASSERT_TRUE(w.ok);
    auto* text = w.Find<QvAsciiText>(QV_ASCII_TEXT);
    auto* style = w.Find<QvFontStyle>(QV_FONT_STYLE);
    // Size 10 times the scale gives the text height, and the next power of two gives the bitmap
    // height: 20 goes to 32, 40 to 64, 80 to 128.
    struct Row {
        int32_t quality;
        float scale;
        int32_t textHeight, bitmapHeight;
    } rows[] = {{0, 2, 20, 32}, {1, 4, 40, 64}, {2, 8, 80, 128}};
    int32_t previousWidth = 0;
    for (const Row& r : rows) {
        // The quality is fixed at construction, so each row needs its own glyphs. Layout then
        // fills in the sizes that Draw takes.
        VmAsciiTextGlyphs glyphs(text, style, r.quality);
        VmAsciiTextLayout layout;
        ASSERT_TRUE(glyphs.Layout(layout)) << r.quality;
        EXPECT_FLOAT_EQ(layout.scale, r.scale) << r.quality;
        EXPECT_EQ(layout.textHeight, r.textHeight) << r.quality;
        EXPECT_EQ(layout.bitmapHeight, r.bitmapHeight) << r.quality;
        // The width is the text's, rounded up to a power of two, and grows
        // with the quality.
        EXPECT_GE(layout.bitmapWidth, layout.textWidth) << r.quality;
        // Together with the check before it and the one after, this pins the width to the smallest
        // power of two that holds the text: 100 would have to give 128, since 256 is not below
        // 200.
        EXPECT_LT(layout.bitmapWidth, 2 * layout.textWidth) << r.quality;
        EXPECT_EQ(layout.bitmapWidth & (layout.bitmapWidth - 1), 0) << r.quality;
        EXPECT_GT(layout.bitmapWidth, previousWidth) << r.quality;
        previousWidth = layout.bitmapWidth;
        // The test owns the bitmap it gets back and deletes it at the end of the round.
        HBITMAP bitmap = glyphs.Draw(layout);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        // GetObjectA returns the number of bytes it stored, and 0 when it fails.
        ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, layout.bitmapWidth);
        EXPECT_EQ(info.bmHeight, layout.bitmapHeight);
        EXPECT_EQ(info.bmBitsPixel, 1);
        DeleteObject(bitmap);
    }
}

TEST(BadInputPicture, BrokenShapesBuildWhatTheyCan)
{
    SceneHost host(64, 64);
    // All of it is one world, and properties stay in force for the shapes after them, so the order
    // matters: the bad normal index meets a single normal, the texture index 7 only two
    // coordinates, and the empty Coordinate3 comes last because it takes the points away from
    // everything that follows.
    ASSERT_TRUE(host.LoadText(World(
        "Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, 0 0 0, 0 0 0, 0 0 0 ] }"
        "IndexedFaceSet { coordIndex [ 0, 1, -5, 2, -1 ] }"                 // an index below -1
        "IndexedFaceSet { coordIndex [ 3, 4, 5, -1 ] }"                     // all corners in one spot
        "IndexedFaceSet { coordIndex [ -1, -1, -1, -1 ] }"                  // no face
        "NormalBinding { value PER_VERTEX_INDEXED } Normal { vector [ 0 0 1 ] }"
        "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ 0, 5, 0, -1 ] }"
        "TextureCoordinate2 { point [ 0 0, 1 0 ] } Texture2 { image 2 1 1 0xFF 0x00 }"
        "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 0, 1, 7, -1 ] }"
        "Texture2 { image 0 0 0 } Cube { }"
        "IndexedLineSet { coordIndex [ ] } IndexedLineSet { coordIndex [ 0, 99, 1 ] }"
        "PointSet { startIndex 100 numPoints 5 } PointSet { startIndex -3 numPoints 2 }"
        "Sphere { radius 0 } Sphere { radius -1 }"
        "AsciiText { string \"\" } AsciiText { string [ ] }"
        "Coordinate3 { point [ ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } PointSet { }")));
    host.Render();
    // The faces that can be drawn are: the triangle with its bad normal index
    // (generated normals instead) and the textured one (box mapping instead).
    int lit = 0;
    for (uint32_t p : host.Pixels())
        lit += (p & 0xFFFFFF) != 0;
    // The triangle 0, 1, 2 alone has two sides of 2 units, 32 pixels each, and so covers about 512
    // pixels, well above the limit.
    EXPECT_GT(lit, 100);
}
