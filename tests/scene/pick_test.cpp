// Picking anchors and the collision probe ahead of the camera.
#include <gtest/gtest.h>

#include "SceneHost.h"

namespace {

TEST(Picking, AnchorsUnderThePointer)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText(
        "Separator { PerspectiveCamera { position 0 0 8 } "
        "DEF A WWWAnchor { name \"next.wrl\" map POINT Separator { Translation { translation -2 0 0 } Cube { } } } "
        "Separator { Translation { translation 2 0 0 } Cube { } } }"));
    host.Render();
    VmAnchor* anchor = nullptr;
    // The left cube is the anchor's; the hit point is in the cube's frame.
    ASSERT_EQ(host.Context().PickAnchor(8, 16, &anchor), 1);
    ASSERT_NE(anchor, nullptr);
    QvNode* node = FindNamed("A");
    EXPECT_EQ(anchor->m_instance->GetNode(), node);
    EXPECT_NEAR(anchor->m_point[2], 1.0f, 1e-3f);  // on the front face
    // The right cube is no anchor's; nothing at all in the corner.
    EXPECT_EQ(host.Context().PickAnchor(24, 16, &anchor), 0);
    EXPECT_EQ(anchor, nullptr);
    EXPECT_EQ(host.Context().PickAnchor(0, 0, &anchor), 0);
}

TEST(Picking, AnchorWithoutPointMapKeepsItsPoint)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("Separator { PerspectiveCamera { position 0 0 8 } WWWAnchor { name \"x\" Cube { } } }"));
    host.Render();
    VmAnchor* anchor = nullptr;
    ASSERT_EQ(host.Context().PickAnchor(16, 16, &anchor), 1);
    EXPECT_EQ(anchor->m_point[0], 0.0f);
    EXPECT_EQ(anchor->m_point[2], 0.0f);
}

TEST(Picking, DistanceAhead)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("Separator { PerspectiveCamera { position 0 0 8 } Cube { } }"));
    host.Render();
    VmRenderContext& context = host.Context();
    float front = rl_viewport_get_front(context.m_viewport);
    // The cube's front face is 7 units ahead.
    EXPECT_NEAR(context.GetDistanceAhead(), 7.0f - front, 5e-3f);
    // Nothing ahead: 1000.
    ASSERT_TRUE(host.LoadText("Separator { PerspectiveCamera { position 0 0 8 } Translation { translation 5 0 0 } Cube { } }"));
    host.Render();
    EXPECT_FLOAT_EQ(context.GetDistanceAhead(), 1000.0f);
    // Close ahead: the distance beyond the front clip plane.
    ASSERT_TRUE(host.LoadText("Separator { PerspectiveCamera { position 0 0 1.25 } Cube { } }"));
    host.Render();
    front = rl_viewport_get_front(context.m_viewport);
    EXPECT_NEAR(context.GetDistanceAhead(), 0.25f - front, 5e-3f);
}

}  // namespace
