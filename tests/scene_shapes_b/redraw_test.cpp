// Worlds drawn again after a change - a level of detail choosing another
// child, a sphere given a finer mesh, a texture arriving after the first
// picture, an inline world attached, a world replaced by another - give the
// picture of the final state built afresh; and a face set seen from both
// sides gives the pictures of its SOLID twins. Real worlds through the
// reader, the build and the engine kit into a headless window, read back as
// pixels; the engine's pictures drawn merged are also compared with those of
// every mesh drawn on its own (rl_test_set_merging).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SceneHost.h"
#include "merging_off.h"
#include "scene/VmCameraData.h"
#include "scene/VmInstance.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmSphereShape.h"
#include "scene/VmTextureData.h"
#include "scene_find.h"

namespace {

constexpr int kSize = 64;

// Pixels that differ by more than `slack` in a channel.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int slack = 2)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 24; c += 8)
            if (std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF)) > slack) {
                ++n;
                break;
            }
    return n;
}

// Pixels that are not the background.
int Drawn(const std::vector<uint32_t>& pixels, uint32_t background)
{
    int n = 0;
    for (uint32_t p : pixels)
        n += (p & 0xFFFFFF) != background;
    return n;
}

// The picture of a world built afresh; `prepare` runs after the load and
// before the picture.
std::vector<uint32_t> Fresh(const std::string& world, int size = kSize, void (*prepare)(SceneHost&) = nullptr)
{
    SceneHost host(size, size);
    EXPECT_TRUE(host.LoadText(world));
    if (prepare)
        prepare(host);
    host.Render();
    return host.Pixels();
}

void MoveCamera(SceneHost& host, float x, float y, float z)
{
    VmCameraData* camera = host.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->m_position = VmVec3(x, y, z);
    host.Context().Lock();
    camera->Update();
    host.Context().Unlock();
}

std::string SquareWorld(const char* camera, const char* material, const char* hints)
{
    return std::string("#VRML V1.0 ascii\nSeparator {\n") + camera + "\n" + material + "\n" + hints +
           "\n  Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
           "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n}\n";
}

}  // namespace

// The square drawn from both sides (no ShapeHints) against its SOLID twins.
// The copy of a two-sided face in file order has the material's highlight,
// the reversed copy (facing the other way) only its colour: from the side
// the reversed copy faces the square is its SOLID twin in that order less
// the highlight, from the other side the twin in file order. Lit alike from
// both sides.
TEST(TwoSidedPicture, FaceSetAndItsSolidTwinsFromBothSides)
{
    const char* kFront = "  OrthographicCamera { position 0 0 5 height 4 }";
    const char* kBehind = "  OrthographicCamera { position 0 0 -5 orientation 0 1 0 3.14159265 height 4 }";
    const char* kPlain = "  Material { diffuseColor 0.2 0.12 0.08 }";
    const char* kShiny = "  Material { diffuseColor 0.2 0.12 0.08 specularColor 0.15 0.15 0.15 shininess 0.3 }";
    const char* kTwoSided = "";
    const char* kReversed = "  ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }";
    const char* kFileOrder = "  ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }";
    const uint32_t background = 0x000000;
    for (const char* material : {kPlain, kShiny}) {
        const bool shiny = material == kShiny;
        // From the front (+z) the reversed copy shows, and only the reversed
        // twin of the two.
        std::vector<uint32_t> front = Fresh(SquareWorld(kFront, material, kTwoSided));
        const std::vector<uint32_t> reversedTwin = Fresh(SquareWorld(kFront, material, kReversed));
        if (shiny) {
            // The twin has the highlight on this side: brighter everywhere
            // the square is, by the same amount.
            int brighter = 0, darker = 0;
            for (size_t i = 0; i < front.size(); ++i) {
                brighter += (reversedTwin[i] & 0xFF) > (front[i] & 0xFF) + 8;
                darker += (reversedTwin[i] & 0xFF) < (front[i] & 0xFF);
            }
            EXPECT_GT(brighter, kSize * kSize / 5);
            EXPECT_EQ(darker, 0);
        } else {
            EXPECT_EQ(Differing(front, reversedTwin, 1), 0);
        }
        EXPECT_EQ(Drawn(Fresh(SquareWorld(kFront, material, kFileOrder)), background), 0) << material;
        EXPECT_GT(Drawn(front, background), kSize * kSize / 5) << material;
        // From behind the copy in file order, with the material's highlight.
        std::vector<uint32_t> behind = Fresh(SquareWorld(kBehind, material, kTwoSided));
        EXPECT_EQ(Differing(behind, Fresh(SquareWorld(kBehind, material, kFileOrder)), 1), 0) << material;
        EXPECT_EQ(Drawn(Fresh(SquareWorld(kBehind, material, kReversed)), background), 0) << material;
        const uint32_t f = front[size_t(kSize / 2) * kSize + kSize / 2] & 0xFFFFFF;
        const uint32_t b = behind[size_t(kSize / 2) * kSize + kSize / 2] & 0xFFFFFF;
        if (shiny)
            EXPECT_GT(b & 0xFF, f & 0xFF) << "the highlight brightens the side in file order";
        else
            EXPECT_EQ(f, b) << "lit alike from both sides";
        // And just as each mesh drawn on its own, both copies of each face.
        MergingOff off;
        EXPECT_EQ(Differing(front, Fresh(SquareWorld(kFront, material, kTwoSided)), 1), 0) << material;
        EXPECT_EQ(Differing(behind, Fresh(SquareWorld(kBehind, material, kTwoSided)), 1), 0) << material;
    }
}

namespace {

const char kLodWorld[] =
    "#VRML V1.0 ascii\nSeparator {\n"
    "  PerspectiveCamera { position 0 0 %s }\n"
    "  LOD { range [ 8 ]\n"
    "    Separator { Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } Cube { } }\n"
    "    Separator { Material { diffuseColor 0.2 0.3 0.9 } Cylinder { } }\n"
    "  }\n"
    "  Translation { translation 2.5 0 0 } Material { diffuseColor 0.3 0.8 0.2 } Cube { }\n"
    "}\n";

std::string LodWorld(const char* z)
{
    char text[512];
    std::snprintf(text, sizeof text, kLodWorld, z);
    return text;
}

}  // namespace

// The camera moves away and back: the level of detail shows its other
// child, then the first again, as a world built with the camera there.
TEST(RedrawPicture, LevelOfDetailChoosingAnotherChild)
{
    SceneHost host(kSize, kSize);
    ASSERT_TRUE(host.LoadText(LodWorld("5")));
    host.Render();
    const std::vector<uint32_t> near = host.Pixels();
    EXPECT_EQ(host.Pixel(kSize / 2, kSize / 2), 0xFF0000u);
    EXPECT_EQ(Differing(near, Fresh(LodWorld("5"))), 0);
    MoveCamera(host, 0, 0, 12);
    host.Render();
    EXPECT_NE(host.Pixel(kSize / 2, kSize / 2), 0xFF0000u) << "the cylinder instead of the red cube";
    EXPECT_EQ(Differing(host.Pixels(), Fresh(LodWorld("12"))), 0);
    MoveCamera(host, 0, 0, 5);
    host.Render();
    EXPECT_EQ(Differing(host.Pixels(), near), 0);
}

namespace {

const char kSphereWorld[] =
    "#VRML V1.0 ascii\nSeparator {\n"
    "  OrthographicCamera { position 0 0 5 height 2.6 }\n"
    "  Material { diffuseColor 0.9 0.5 0.2 specularColor 0.4 0.4 0.4 shininess 0.4 }\n"
    "  Sphere { radius 1 }\n"
    "  Translation { translation 1 1 0 } Material { diffuseColor 0.2 0.2 0.9 } Cube { width 0.5 height 0.5 depth 0.5 }\n"
    "}\n";

}  // namespace

// The window grows: the sphere is given a finer mesh by its job, swapped in
// on a later frame, and the picture is that of the world built at that size.
TEST(RedrawPicture, SphereRetessellated)
{
    SceneHost host(24, 24);
    ASSERT_TRUE(host.LoadText(kSphereWorld));
    VmSphereShape* sphere = shapesb::FindOnlyShape<VmSphereShape>(host.m_rootInstance);
    ASSERT_NE(sphere, nullptr);
    host.Render();
    const int coarse = sphere->m_currentLevel;
    host.ResizeWindow(128, 128);
    SceneHost fresh(128, 128);
    ASSERT_TRUE(fresh.LoadText(kSphereWorld));
    VmSphereShape* freshSphere = shapesb::FindOnlyShape<VmSphereShape>(fresh.m_rootInstance);
    ASSERT_NE(freshSphere, nullptr);
    fresh.Render();
    const int fine = freshSphere->m_currentLevel;
    ASSERT_GT(fine, coarse + 1);
    for (int frame = 0; frame < 20000 && sphere->m_currentLevel != fine; ++frame) {
        host.Render();
        std::this_thread::yield();
    }
    ASSERT_EQ(sphere->m_currentLevel, fine);
    host.Render();
    host.Save("redraw_sphere");
    EXPECT_EQ(Differing(host.Pixels(), fresh.Pixels()), 0);
}

namespace {

const char kTextureWorld[] =
    "#VRML V1.0 ascii\nSeparator {\n"
    "  OrthographicCamera { position 0 0 5 height 4 }\n"
    "  Material { diffuseColor 1 1 1 }\n"
    "  Separator { Material { diffuseColor 0.9 0.2 0.2 } Translation { translation -1.3 0 0 } Cube { } }\n"
    "  Texture2 { filename \"quad.bmp\" }\n"
    "  Coordinate3 { point [ -0.2 -1 0, 1.8 -1 0, 1.8 1 0, -0.2 1 0 ] }\n"
    "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n"
    "}\n";

void DeliverTexture(SceneHost& host)
{
    auto* texture = shapesb::FindNode<QvTexture2>(host.m_root, QV_TEXTURE2);
    ASSERT_NE(texture, nullptr);
    auto* data = dynamic_cast<VmTextureData*>(texture->getNodeData());
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(SHAPES_B_DATA) + "/quad.bmp";
    ASSERT_EQ(data->OnFile(&host, path.c_str(), 0), 1);
}

}  // namespace

// The texture file arrives after the first picture: the textured face set
// shows it as if it had been there from the start.
TEST(RedrawPicture, TextureArrivingLate)
{
    SceneHost host(kSize, kSize);
    ASSERT_TRUE(host.LoadText(kTextureWorld));
    host.Render();
    const std::vector<uint32_t> before = host.Pixels();
    DeliverTexture(host);
    host.Render();
    EXPECT_GT(Differing(before, host.Pixels()), kSize * kSize / 8) << "the texture shows";
    EXPECT_EQ(Differing(host.Pixels(), Fresh(kTextureWorld, kSize, DeliverTexture)), 0);
}

namespace {

const char kOuterWorld[] =
    "#VRML V1.0 ascii\nSeparator {\n"
    "  OrthographicCamera { position 0 0 5 height 4 }\n"
    "  Material { diffuseColor 0.3 0.8 0.3 } Translation { translation -1 0 0 } Cube { }\n"
    "  Translation { translation 2 0 0 } DEF W WWWInline { name \"part.wrl\" bboxSize 1 1 1 }\n"
    "}\n";
const char kInlinePart[] = "Separator { Material { diffuseColor 0.9 0.3 0.6 } Cone { } }";
const char kInlinedWorld[] =
    "#VRML V1.0 ascii\nSeparator {\n"
    "  OrthographicCamera { position 0 0 5 height 4 }\n"
    "  Material { diffuseColor 0.3 0.8 0.3 } Translation { translation -1 0 0 } Cube { }\n"
    "  Translation { translation 2 0 0 } Separator { Material { diffuseColor 0.9 0.3 0.6 } Cone { } }\n"
    "}\n";

}  // namespace

// An inline world arrives after the first picture: it is drawn where the
// inline stands, as in a world that has it written in.
TEST(RedrawPicture, InlineWorldAttached)
{
    SceneHost host(kSize, kSize);
    ASSERT_TRUE(host.LoadText(kOuterWorld));
    host.Render();
    const std::vector<uint32_t> before = host.Pixels();
    auto* node = static_cast<QvWWWInline*>(FindNamed("W"));
    ASSERT_NE(node, nullptr);
    auto* data = dynamic_cast<VmInlineData*>(node->getNodeData());
    ASSERT_NE(data, nullptr);
    QvNode* part = ParseWorld(kInlinePart);
    ASSERT_NE(part, nullptr);
    node->getChildList()->append(part);
    ++host.m_pendingCompletes;
    data->BuildArrivedWorld(&host, part);
    host.WaitForBuild();
    host.Render();
    EXPECT_GT(Differing(before, host.Pixels()), 100) << "the cone shows";
    EXPECT_EQ(Differing(host.Pixels(), Fresh(kInlinedWorld)), 0);
}

// Another world replaces the first in the same view: its picture is that of
// the second world alone.
TEST(RedrawPicture, ReplacedWorld)
{
    const std::string second = "#VRML V1.0 ascii\nSeparator {\n"
                               "  OrthographicCamera { position 0 0 5 height 4 }\n"
                               "  Material { diffuseColor 0.2 0.4 0.9 } Translation { translation 1 0 0 } Sphere { }\n"
                               "  Translation { translation -2 1 0 } Cone { }\n"
                               "}\n";
    SceneHost host(kSize, kSize);
    ASSERT_TRUE(host.LoadText(kTextureWorld));
    host.Render();
    const std::vector<uint32_t> first = host.Pixels();
    ASSERT_TRUE(host.LoadText(second));
    host.Render();
    EXPECT_GT(Differing(first, host.Pixels()), 100);
    EXPECT_EQ(Differing(host.Pixels(), Fresh(second)), 0);
    // And each mesh drawn on its own gives the same picture.
    const std::vector<uint32_t> merged = host.Pixels();
    MergingOff off;
    EXPECT_EQ(Differing(merged, Fresh(second)), 0);
}

namespace {

// Face sets with corners that have no normal, faces without area and faces
// of one or two distinct points. A bumpy grid of 4 x 4 quads (points 0..24)
// with three points in a line beside it (25..27); the odd faces stand
// first and between the quads.
struct DegenerateNormals {
    const char* name;
    const char* binding;  // NormalBinding value, or none (normals generated)
};

const DegenerateNormals kDegenerateNormals[] = {
    {"generated", nullptr},
    {"per face", "PER_FACE"},
    {"per face, indexed", "PER_FACE_INDEXED"},
    {"per vertex", "PER_VERTEX"},
    {"per vertex, indexed", "PER_VERTEX_INDEXED"},
};

const char* const kDegenerateOrders[] = {
    "",
    "  ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }\n",
    "  ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }\n",
};

std::string DegenerateWorld(const DegenerateNormals& normals, const char* order, const char* camera)
{
    std::string points, coord, normalIndex, vectors;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            const double x = i - 2.0, y = j - 2.0;
            points += std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(0.3 * std::sin(1.3 * x) * std::cos(y)) + ", ";
        }
    points += "-1 -0.5 0.8, 0.2 0.1 0.8, 1.5 0.75 0.8";
    // Faces as lists of points; normals count faces (per face) or index
    // positions (per vertex), and every third is the zero vector.
    // (A face of fewer than three corners would make the whole set invalid.)
    std::vector<std::vector<int>> faces = {{25, 26, 27}, {6, 6, 6}, {7, 7, 7, 7}, {1, 8, 8}, {12, 18, 12}, {3, 3, 9, 9}};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int p = j * 5 + i;
            faces.push_back({p, p + 1, p + 6, p + 5});
            if (p == 6)
                faces.push_back({26, 27, 25, 26});  // no area, between the quads
        }
    int positions = 0;
    for (size_t f = 0; f < faces.size(); ++f) {
        for (int p : faces[f]) {
            coord += std::to_string(p) + ", ";
            // One normal per point (the last of them zero) when indexed.
            normalIndex += std::to_string(positions % 3 == 0 ? 28 : p) + ", ";
            ++positions;
        }
        coord += "-1, ";
        normalIndex += "-1, ";
        ++positions;
    }
    const bool perFace = normals.binding && std::strncmp(normals.binding, "PER_FACE", 8) == 0;
    const bool indexed = normals.binding && std::strstr(normals.binding, "INDEXED") != nullptr;
    if (perFace && indexed) {
        normalIndex.clear();
        for (size_t f = 0; f < faces.size(); ++f)
            normalIndex += std::to_string(f % 3 == 0 ? 28 : int(f) % 25) + ", ";
    }
    // Per point (and the zero vector last) when indexed; per face or per
    // position otherwise.
    const int count = indexed ? 29 : perFace ? int(faces.size()) : positions;
    for (int k = 0; k < count; ++k) {
        const bool zero = indexed ? k == 28 : k % 3 == 0;
        const double a = 0.4 * k;
        vectors += zero ? "0 0 0, " : std::to_string(0.3 * std::sin(a)) + " " + std::to_string(0.3 * std::cos(a)) + " 1, ";
    }
    std::string text = std::string("#VRML V1.0 ascii\nSeparator {\n") + camera + "\n" +
                       "  DirectionalLight { direction -0.3 -0.4 -1 intensity 0.5 }\n"
                       "  PointLight { location 1.5 1 1.5 intensity 0.3 }\n"
                       "  Material { ambientColor 0 0 0 diffuseColor 0.12 0.1 0.08 specularColor 0.1 0.1 0.1 shininess 0.2 }\n" +
                       order + "  Coordinate3 { point [ " + points + " ] }\n";
    if (normals.binding)
        text += std::string("  Normal { vector [ ") + vectors + " ] }\n  NormalBinding { value " + normals.binding + " }\n";
    text += "  IndexedFaceSet { coordIndex [ " + coord + " ]";
    if (indexed)
        text += " normalIndex [ " + normalIndex + " ]";
    return text + " }\n}\n";
}

}  // namespace

// Each of these worlds, from the front and from behind, drawn merged gives
// the picture of every mesh drawn on its own.
TEST(DegeneratePicture, MergedAsEachMeshAlone)
{
    const char* const cameras[] = {
        "  PerspectiveCamera { position 0.5 -1 7 orientation 1 0 0 0.2 }",
        "  PerspectiveCamera { position 0 0.5 -7 orientation 0 1 0 3.14159265 }",
    };
    for (const DegenerateNormals& normals : kDegenerateNormals)
        for (const char* order : kDegenerateOrders)
            for (const char* camera : cameras) {
                const std::string world = DegenerateWorld(normals, order, camera);
                const std::vector<uint32_t> merged = Fresh(world);
                std::vector<uint32_t> alone;
                {
                    MergingOff off;
                    alone = Fresh(world);
                }
                EXPECT_EQ(Differing(merged, alone, 1), 0) << world;
                // The quads run counter-clockwise seen from the front
                // camera: solid, they are seen from one side only.
                const bool front = camera == cameras[0];
                const bool seen = order == kDegenerateOrders[0] || (order == kDegenerateOrders[1]) == front;
                EXPECT_EQ(Drawn(merged, 0x000000) > kSize * kSize / 6, seen) << world;
            }
}
