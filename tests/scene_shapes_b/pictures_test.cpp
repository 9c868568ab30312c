// Real worlds through the reader, the build and the engine kit into a
// headless window, read back as pixels.
#include <gtest/gtest.h>

#include <string>

#include "SceneHost.h"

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
