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
    std::vector<VmSphereShape*> spheres;
    shapesb::FindShapes(host.m_rootInstance, spheres);
    return spheres.size() == 1 ? spheres[0] : nullptr;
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
