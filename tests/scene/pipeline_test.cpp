// A world file through the reader, the scan, the build and one render tick
// into a headless window, read back as pixels; with threads (a load thread
// for 2048 bytes or more, a build thread) and without (Win32s).
#include <gtest/gtest.h>

#include <string>

#include "SceneHost.h"

namespace {

// A world of the given size in bytes, padded with a comment.
std::string PaddedWorld(const std::string& body, size_t size)
{
    std::string text = "#VRML V1.0 ascii\n" + body + "\n";
    std::string pad = "#";
    while (text.size() + pad.size() + 1 < size)
        pad += "x";
    text += pad + "\n";
    return text.substr(0, size);
}

const char kBackgroundWorld[] = "Separator { DEF BackgroundColor Info { string \"0.2 0.4 0.6\" } }";

TEST(ScenePipeline, BackgroundOfTheWorldFillsTheWindow)
{
    for (size_t size : {size_t(2047), size_t(2048), size_t(8000)}) {
        SceneHost host(32, 24);
        ASSERT_TRUE(host.LoadText(PaddedWorld(kBackgroundWorld, size))) << size;
        host.Render();
        uint32_t expected = rl_create_color_rgba(0.2f, 0.4f, 0.6f, 1.0f) & 0xFFFFFFu;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(host.Pixel(x, y), expected) << size << " at " << x << "," << y;
        // The build posted "computing" at its start and "complete" at its end.
        EXPECT_EQ(host.progress, (std::vector<int>{VM_PROGRESS_COMPUTING, VM_PROGRESS_COMPLETE})) << size;
        EXPECT_EQ(host.m_sceneGeneration, 1);
    }
}

}  // namespace

namespace {

const char kCubeWorld[] =
    "Separator { PerspectiveCamera { position 0 0 6 } Material { diffuseColor 1 0 0 } "
    "Rotation { rotation 1 1 0 0.6 } Cube { } }";

TEST(ScenePipeline, CubeIsDrawnInTheWindow)
{
    SceneHost host(32, 24);
    ASSERT_TRUE(host.LoadText(kCubeWorld));
    host.Render();
    host.Save(host.Threads() ? "scene_pipeline_cube" : "scene_pipeline_cube.win32s");
    uint32_t centre = host.Pixel(16, 12);
    EXPECT_GT((centre >> 16) & 0xFF, 40u) << std::hex << centre;
    EXPECT_EQ(centre & 0xFFFF, 0u) << std::hex << centre;
    EXPECT_EQ(host.Pixel(0, 0), 0u);
    EXPECT_EQ(host.Pixel(31, 23), 0u);
}

}  // namespace

namespace {

// The same world gives the same frames and the same picture with threads
// and without (this test runs in both flavours against one reference).
TEST(ScenePipeline, SameFramesAndPixelsWithAndWithoutThreads)
{
    SceneHost host(32, 24);
    ASSERT_TRUE(host.LoadText(
        "Separator { PerspectiveCamera { position 0 0 8 } DirectionalLight { direction 0 0 -1 } "
        "Material { diffuseColor 1 0 0 } Translation { translation -1.5 0 0 } Cube { } "
        "Separator { Material { diffuseColor 0 1 0 } Translation { translation 3 0 0 } Cube { } } "
        "LOD { range [ 100 ] Separator { Translation { translation 0 1.5 0 } Cube { height 0.5 } } Separator { } } }"));
    host.Render();
    host.Save(host.Threads() ? "scene_same_threads" : "scene_same_win32s");
    std::string difference =
        CompareWithReference("pipeline_same.txt", host.FrameTree() + "pixels\n" + PixelText(host.Pixels(), 32));
    EXPECT_TRUE(difference.empty()) << difference;
}

}  // namespace
