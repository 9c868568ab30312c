// Line sets, point sets and AsciiText in real worlds, read back as pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneHost.h"
#include "scene/VmAsciiTextShape.h"
#include "scene/VmBBox.h"
#include "scene/VmLineSetShape.h"
#include "scene/VmPointSetShape.h"
#include "scene/VmTextureData.h"
#include "scene/VmTextureDecoder.h"
#include "scene_find.h"

namespace {

std::string World(const std::string& body)
{
    return "#VRML V1.0 ascii\nSeparator {\n"
           "  OrthographicCamera { position 0 0 5 height 4 }\n"
           "  Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }\n" +
           body + "\n}\n";
}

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
    shapes[0]->Range(first, end);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(end, 5);
    shapes[1]->Range(first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(shapes[0]->m_mesh, 0);
    const RLColor white = 0xFFFFFFFF, red = 0xFFFF0000;
    EXPECT_NE(host.Context().m_pointTextures.Lookup(white), nullptr);
    EXPECT_NE(host.Context().m_pointTextures.Lookup(red), nullptr);
    // A point at the centre (white, and red on top or below): drawn.
    EXPECT_GT(LitPixels(host), 0);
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
    ASSERT_EQ(shapes[0]->GetBoundingBox(&box), 1);
    // The drawn quad: a centred string one size high, from 0 up to size.
    EXPECT_LT(box.m_min[0], 0.0f);
    EXPECT_NEAR(box.m_min[0], -box.m_max[0], 0.1f);
    EXPECT_FLOAT_EQ(box.m_min[1], 0.0f);
    EXPECT_FLOAT_EQ(box.m_max[1], 1.0f);
    EXPECT_FLOAT_EQ(box.m_min[2], -0.01f);
    const int lit = LitPixels(host);
    EXPECT_GT(lit, 20) << "glyphs are drawn";
    EXPECT_LT(lit, 256 * 128 / 8) << "and only the glyphs: the rest of the quad is transparent";
}

TEST(AsciiTextPicture, KeepsItsGlyphTextureWhenATexture2Arrives)
{
    SceneHost host(128, 64);
    ASSERT_TRUE(host.LoadText(World("Texture2 { filename \"quad.bmp\" } FontStyle { size 1 }"
                                    "AsciiText { string \"HIH\" justification CENTER }")));
    host.Render();
    const std::vector<uint32_t> before = host.Pixels();
    auto* texture = shapesb::FindNode<QvTexture2>(host.m_root, QV_TEXTURE2);
    auto* data = dynamic_cast<VmTextureData*>(texture->getNodeData());
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(SHAPES_B_DATA) + "/quad.bmp";
    EXPECT_EQ(data->OnFile(&host, path.c_str(), 0), 1);
    host.Render();
    EXPECT_EQ(host.Pixels(), before);
}

TEST(AsciiTextPicture, SizesThatDrawNothing)
{
    for (const char* size : {"0", "-2", "1e-12"}) {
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
