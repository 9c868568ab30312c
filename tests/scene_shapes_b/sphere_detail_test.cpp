// A sphere's level of detail changing over frames as its size on screen
// changes, with threads (the worker makes the mesh, a later frame swaps it
// in) and without (made at once within the frame's budget).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SceneHost.h"
#include "scene/VmSphereDetail.h"
#include "scene/VmSphereShape.h"
#include "scene/VmTextureData.h"
#include "scene_find.h"

namespace {

const char kSphereWorld[] =
    "#VRML V1.0 ascii\nSeparator {\n"
    "  OrthographicCamera { position 0 0 5 height 2.2 }\n"
    "  Material { diffuseColor 0 0 0 emissiveColor 0 1 0 }\n"
    "  Sphere { radius 1 }\n"
    "}\n";

VmSphereShape* TheSphere(SceneHost& host)
{
    return shapesb::FindOnlyShape<VmSphereShape>(host.m_rootInstance);
}

// Renders until the sphere shows `level` (the worker may need a few frames
// to make the mesh); gives up after a bounded number of frames.
bool RenderUntilLevel(SceneHost& host, VmSphereShape* sphere, int level)
{
    for (int frame = 0; frame < 20000; ++frame) {
        host.Render();
        if (sphere->m_currentLevel == level)
            return true;
        std::this_thread::yield();
    }
    return false;
}

int Expected(int pixels)
{
    return VmSphereDetail::LevelForSize(pixels);
}

}  // namespace

TEST(SphereDetail, LevelChangesOverFrames)
{
    SceneHost host(32, 32);
    const char* windows = std::getenv("PALIX_WINDOWS");
    EXPECT_EQ(host.Threads(), !(windows && std::string(windows) == "win32s"));
    ASSERT_TRUE(host.LoadText(kSphereWorld));
    VmSphereShape* sphere = TheSphere(host);
    ASSERT_NE(sphere, nullptr);
    host.Render();
    const int small = sphere->m_currentLevel;
    EXPECT_GE(small, 1);
    EXPECT_LE(small, Expected(32));
    EXPECT_NE(host.Pixel(16, 16), 0u) << "the sphere is drawn";

    // The window grows: the sphere is about 470 pixels across.
    host.ResizeWindow(512, 512);
    EXPECT_TRUE(RenderUntilLevel(host, sphere, 8)) << "level " << sphere->m_currentLevel;
    EXPECT_EQ(sphere->m_pendingMesh, 0) << "the pending mesh was swapped in";
    EXPECT_NE(host.Pixel(256, 256), 0u);

    // And shrinks again: a coarser mesh.
    host.ResizeWindow(16, 16);
    EXPECT_TRUE(RenderUntilLevel(host, sphere, Expected(15))) << "level " << sphere->m_currentLevel;
    EXPECT_NE(host.Pixel(8, 8), 0u);
}

TEST(SphereDetail, TessellationsAreSharedAndKept)
{
    SceneHost host(64, 64);
    ASSERT_TRUE(host.LoadText(kSphereWorld));
    host.Render();
    VmRenderContext& context = host.Context();
    context.Lock();
    VmSphereTessellation* one = context.GetSphereTessellation(1);
    EXPECT_EQ(context.GetSphereTessellation(0), one);
    EXPECT_EQ(context.GetSphereTessellation(12), context.GetSphereTessellation(10));
    context.Unlock();
}

TEST(SphereDetail, APendingMeshGetsTheTextureThatArrivedMeanwhile)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("#VRML V1.0 ascii\nSeparator {\n"
                              "  OrthographicCamera { position 0 0 5 height 2.2 }\n"
                              "  Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }\n"
                              "  Texture2 { filename \"quad.bmp\" }\n"
                              "  Sphere { radius 1 }\n"
                              "}\n"));
    VmSphereShape* sphere = TheSphere(host);
    ASSERT_NE(sphere, nullptr);
    host.Render();
    // The sphere grows on screen and its job makes a finer mesh, which waits
    // to be swapped in; the texture file arrives before the swap.
    host.ResizeWindow(128, 128);
    sphere->RunJob(&host.Context());
    ASSERT_NE(sphere->m_pendingMesh, 0);
    const int finer = sphere->m_pendingLevel;
    ASSERT_GT(finer, sphere->m_currentLevel + 1);
    auto* texture = shapesb::FindNode<QvTexture2>(host.m_root, QV_TEXTURE2);
    auto* data = dynamic_cast<VmTextureData*>(texture->getNodeData());
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(SHAPES_B_DATA) + "/quad.bmp";
    ASSERT_EQ(data->OnFile(&host, path.c_str(), 0), 1);
    ASSERT_TRUE(RenderUntilLevel(host, sphere, finer));
    host.Save("sphere_textured");
    // The front of the sphere (around +z, u = 0.5) shows the image's middle:
    // red left of it, blue right of it, never the untextured white.
    int white = 0, coloured = 0;
    for (int y = 40; y < 88; ++y)
        for (int x = 40; x < 88; ++x) {
            const uint32_t p = host.Pixel(x, y);
            white += p == 0xFFFFFF;
            coloured += (p == 0xFF0000 || p == 0x0000FF);
        }
    EXPECT_EQ(white, 0);
    EXPECT_GT(coloured, 48 * 48 / 2);
}
