// Real worlds through the reader, the build and the engine kit into a
// headless window, read back as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SceneHost.h"
#include "merging_off.h"
#include "scene/VmTextureData.h"
#include "scene/VmTextureDecoder.h"
#include "scene_find.h"

namespace {

const uint32_t kRed = 0xFF0000, kBlack = 0x000000;

std::string World(const std::string& body)
{
    return "#VRML V1.0 ascii\nSeparator {\n"
           "  OrthographicCamera { position 0 0 5 height 4 }\n"
           "  Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }\n" +
           body + "\n}\n";
}

// Pixel of the 64 x 64 window at a point of the plane z = 0, seen by the
// camera above: x and y from -2 to 2.
uint32_t At(SceneHost& host, float x, float y)
{
    int px = int((x + 2.0f) / 4.0f * 64.0f);
    int py = int((2.0f - y) / 4.0f * 64.0f);
    return host.Pixel(px, py);
}

}  // namespace

TEST(FaceSetPicture, ConvexAndConcaveFaces)
{
    struct Row {
        const char* name;
        const char* body;
        struct {
            float x, y;
            uint32_t colour;
        } probes[4];
    } rows[] = {
        {"square",
         "Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         {{0, 0, kRed}, {0.9f, 0.9f, kRed}, {1.5f, 0, kBlack}, {-1.5f, -1.5f, kBlack}}},
        {"concave L, triangulated",
         "ShapeHints { faceType UNKNOWN_FACE_TYPE }"
         "Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 0 0, 0 0 0, 0 1 0, -1 1 0 ] }"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, 5, -1 ] }",
         {{-0.5f, -0.5f, kRed}, {0.5f, -0.5f, kRed}, {-0.5f, 0.5f, kRed}, {0.5f, 0.5f, kBlack}}},
        {"a use whose indices do not fit its points draws nothing",
         "Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0 ] }"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         {{0, 0, kBlack}, {0.9f, -0.9f, kBlack}, {1.5f, 0, kBlack}, {-1.5f, -1.5f, kBlack}}},
    };
    for (const Row& r : rows) {
        SceneHost host(64, 64);
        ASSERT_TRUE(host.LoadText(World(r.body))) << r.name;
        host.Render();
        host.Save(std::string("faceset_") + std::to_string(&r - rows));
        for (const auto& p : r.probes)
            EXPECT_EQ(At(host, p.x, p.y), p.colour) << r.name << " at " << p.x << ", " << p.y;
    }
}

namespace {

std::string TexturedWorld(const char* file)
{
    return "#VRML V1.0 ascii\nSeparator {\n"
           "  OrthographicCamera { position 0 0 5 height 4 }\n"
           "  Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }\n"
           "  Texture2 { filename \"" +
           std::string(file) +
           "\" }\n"
           "  Coordinate3 { point [ -2 -2 0, 2 -2 0, 2 2 0, -2 2 0 ] }\n"
           "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n"
           "}\n";
}

bool Close(uint32_t got, uint32_t want, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((got >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

}  // namespace

TEST(TexturePicture, QuadFromEachFormat)
{
    struct Row {
        const char* file;
        int mime;
        struct {
            float x, y;
            uint32_t colour;
        } probes[3];
    } rows[] = {
        // Top quarter green, below it red on the left and blue on the right.
        {"quad.bmp", 0, {{-1.0f, 1.8f, 0x00FF00}, {-1.0f, -1.0f, 0xFF0000}, {1.0f, -1.0f, 0x0000FF}}},
        {"quad.jpg", VmTextureDecoder::kMimeJpeg, {{-1.0f, 1.0f, 0xFF0000}, {-1.5f, -1.5f, 0xFF0000}, {1.0f, -1.0f, 0x0000FF}}},
        // Columns white, magenta (transparent), black, magenta (transparent).
        {"transparent.gif", VmTextureDecoder::kMimeGif, {{-1.5f, 0, 0xFFFFFF}, {-0.5f, 0, 0x000000}, {0.5f, 0, 0x000000}}},
        {"opaque.gif", VmTextureDecoder::kMimeGif, {{-1.5f, 0, 0xFFFFFF}, {-0.5f, 0, 0xFF00FF}, {1.5f, 0, 0xFF00FF}}},
    };
    for (const Row& r : rows) {
        SceneHost host(64, 64);
        ASSERT_TRUE(host.LoadText(TexturedWorld(r.file))) << r.file;
        auto* texture = shapesb::FindNode<QvTexture2>(host.m_root, QV_TEXTURE2);
        ASSERT_NE(texture, nullptr);
        auto* data = dynamic_cast<VmTextureData*>(texture->getNodeData());
        ASSERT_NE(data, nullptr) << r.file;
        // What the shell does when the browser has delivered the file.
        const std::string path = std::string(SHAPES_B_DATA) + "/" + r.file;
        EXPECT_EQ(data->OnFile(&host, path.c_str(), r.mime), 1) << r.file;
        EXPECT_EQ(data->OnFile(&host, path.c_str(), r.mime), 0) << r.file << ": a second file is ignored";
        host.Render();
        host.Save(std::string("texture_") + r.file);
        for (const auto& p : r.probes)
            EXPECT_TRUE(Close(At(host, p.x, p.y), p.colour, 24))
                << r.file << " at " << p.x << ", " << p.y << ": " << std::hex << At(host, p.x, p.y);
    }
}

TEST(TexturePicture, PixelsOutliveTheNodeWhileAMeshDrawsThem)
{
    SceneHost host(64, 64);
    ASSERT_TRUE(host.LoadText(TexturedWorld("quad.bmp")));
    auto* texture = shapesb::FindNode<QvTexture2>(host.m_root, QV_TEXTURE2);
    auto* data = dynamic_cast<VmTextureData*>(texture->getNodeData());
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(SHAPES_B_DATA) + "/quad.bmp";
    ASSERT_EQ(data->OnFile(&host, path.c_str(), 0), 1);
    host.Render();
    const std::vector<uint32_t> before = host.Pixels();
    // The world's nodes go (and the texture's data with them) while its
    // frames are still drawn until the next scene resets the context.
    host.ClearScene();
    host.Render();
    EXPECT_EQ(host.Pixels(), before);
}

namespace {

// A sphere lit only from the side away from the camera, a little to one
// side: the camera sees the unlit half but for a rim, on the side of the
// light, where the surface starts to turn toward it.
struct BackLight {
    const char* name;
    const char* camera;
    const char* light;
    bool litOnTheLeft;  // of the picture
};

const BackLight kBackLights[] = {
    // Seen from the front (+z), the light travelling forward and to the
    // right: it comes from behind on the left.
    {"directional light from behind", "PerspectiveCamera { position 0 0 4 }",
     "DirectionalLight { direction 1 0 1 }", true},
    // Seen from behind (-z), a point light in front, on the right of the
    // world: the left of the camera's picture.
    {"point light in front, seen from behind",
     "PerspectiveCamera { position 0 0 -4 orientation 0 1 0 3.14159265 }",
     "PointLight { location 2.5 0 2.5 }", true},
    {"point light in front on the left, seen from behind",
     "PerspectiveCamera { position 0 0 -4 orientation 0 1 0 3.14159265 }",
     "PointLight { location -2.5 0 2.5 }", false},
};

// A unit sphere as a face set of triangles, smooth (its normals generated
// with a crease angle wider than its facets meet at) and seen from both
// sides (no vertex ordering).
std::string FaceSetSphere()
{
    constexpr int kRings = 12, kSegments = 24;
    std::string points, faces;
    for (int r = 0; r <= kRings; ++r)
        for (int k = 0; k < kSegments; ++k) {
            const double a = 3.14159265 * r / kRings, b = 2 * 3.14159265 * k / kSegments;
            points += std::to_string(std::sin(a) * std::cos(b)) + " " + std::to_string(std::cos(a)) + " " +
                      std::to_string(std::sin(a) * std::sin(b)) + ", ";
        }
    for (int r = 0; r < kRings; ++r)
        for (int k = 0; k < kSegments; ++k) {
            const int p = r * kSegments + k, q = r * kSegments + (k + 1) % kSegments;
            faces += std::to_string(p) + ", " + std::to_string(q) + ", " + std::to_string(q + kSegments) + ", -1, " +
                     std::to_string(p) + ", " + std::to_string(q + kSegments) + ", " + std::to_string(p + kSegments) +
                     ", -1, ";
        }
    return "ShapeHints { creaseAngle 1.2 }\nCoordinate3 { point [ " + points + " ] }\nIndexedFaceSet { coordIndex [ " +
           faces + " ] }\n";
}

}  // namespace

// A sphere's normals point outward, and its faces are seen from outside
// only: where the light does not reach the half the camera sees, no part
// of the outline is lit on the far side from the light. The same holds for
// a smooth face set drawn from both sides, merged or each mesh alone.
TEST(SpherePicture, LitFromBehindOnlyAlongTheRimTowardTheLight)
{
    constexpr int kSide = 128;
    const std::string shapes[] = {"Sphere { }\n", FaceSetSphere()};
    for (const std::string& shape : shapes)
        for (const BackLight& row : kBackLights)
            for (int merged = 1; merged >= 0; --merged) {
        MergingOff off(!merged);
        SceneHost host(kSide, kSide);
        host.m_settingsRecord.m_headlightOn = 0;
        ASSERT_TRUE(host.LoadText(std::string("#VRML V1.0 ascii\nSeparator {\n") + row.camera + "\n" + row.light +
                                  "\nMaterial { ambientColor 0 0 0 diffuseColor 0.8 0.8 0.8 }\n" + shape + "}\n"));
        host.Render();
        if (merged)
            host.Save(std::string(&shape == shapes ? "sphere" : "face_set_sphere") + "_lit_from_behind_" +
                      (row.litOnTheLeft ? "left" : "right") + (std::strstr(row.camera, "-4") ? "_behind" : "_front"));
        // The brightest pixel of each half of the picture.
        uint32_t brightest[2] = {0, 0};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint32_t& b = brightest[x < kSide / 2 ? 0 : 1];
                b = std::max(b, (host.Pixel(x, y) >> 8) & 0xFF);
            }
        const uint32_t lit = brightest[row.litOnTheLeft ? 0 : 1], dark = brightest[row.litOnTheLeft ? 1 : 0];
        EXPECT_GT(lit, 40u) << row.name << ": the rim toward the light";
        EXPECT_EQ(dark, 0u) << row.name << ": the rim away from the light";
        EXPECT_EQ(host.Pixel(kSide / 2, kSide / 2), 0u) << row.name << ": the middle faces away from the light";
            }
}

// A smooth face set seen from both sides is drawn once for both sides (its
// lighting picks the side each pixel shows): the same triangles, in as many
// draws, as the same face set seen from outside only.
TEST(SpherePicture, ASmoothFaceSetSeenFromBothSidesIsDrawnOnce)
{
    struct Drawn {
        int draws = 0;
        int64_t triangles = 0;
    };
    auto draw = [](const std::string& hints) {
        SceneHost host(64, 64);
        std::string sphere = FaceSetSphere();
        const std::string plain = "ShapeHints { creaseAngle 1.2 ";
        sphere.replace(sphere.find(plain), plain.size(), plain + hints);
        EXPECT_TRUE(host.LoadText("#VRML V1.0 ascii\nSeparator {\nPerspectiveCamera { position 0 0 4 }\n" + sphere +
                                  "}\n"));
        host.Render();
        Drawn d;
        EXPECT_EQ(rl_test_scene_draws(host.Context().m_sceneFrame, &d.draws, &d.triangles), 0);
        return d;
    };
    const Drawn solid = draw("vertexOrdering COUNTERCLOCKWISE shapeType SOLID ");
    const Drawn both = draw("");
    EXPECT_GT(solid.triangles, 500);
    EXPECT_EQ(both.triangles, solid.triangles);
    EXPECT_EQ(both.draws, solid.draws);
}
