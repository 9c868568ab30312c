// Lights of the world and the headlight.
#include <gtest/gtest.h>

#include "SceneHost.h"
#include "rl_test.h"

namespace {

// Expected results for one light. When made is false the remaining fields are not read, and umbra
// and penumbra are compared for spot rows only.
struct LightRow {
    const char* light;  // a light node named L
    bool made;
    int type;
    RLColor color;
    float umbra;
    float penumbra;
};

// The light instance of the node named L.
VmLightInstance* LightOf(const char* name)
{
    // Takes the first instance of the node, which is enough while the test scenes place each light
    // once. Gives null when the name is not found, when the node has no data or no instances yet,
    // and when the first instance is of another class.
    QvNode* node = FindNamed(name);
    VmNodeData* data = node ? node->getNodeData() : nullptr;
    if (!data || data->instances.IsEmpty())
        return nullptr;
    return dynamic_cast<VmLightInstance*>(data->instances.GetHead());
}

TEST(Lights, ColoursAndSpotAngles)
{
    // Intensity scales the colour but is held to 1: intensity 2 leaves 1 0.5 0 as it is, while 0.5
    // gives 0.5 0.25 0. Zero or negative intensity makes no light, just like on FALSE. In the spot
    // row the umbra is 0.3 of the cut-off angle, 0.3 * 0.785398 = 0.2356194, and the penumbra is
    // the whole angle.
    const LightRow rows[] = {
        {"DirectionalLight { intensity 2 color 1 0.5 0 }", true, RL_LIGHT_DIRECTIONAL,
         rl_create_color_rgba(1, 0.5f, 0, 1), 0, 0},
        {"DirectionalLight { intensity 0.5 color 1 0.5 0 }", true, RL_LIGHT_DIRECTIONAL,
         rl_create_color_rgba(0.5f, 0.25f, 0, 1), 0, 0},
        {"PointLight { on FALSE }", false, 0, 0, 0, 0},
        {"PointLight { intensity 0 }", false, 0, 0, 0, 0},
        {"PointLight { intensity -3 }", false, 0, 0, 0, 0},
        {"PointLight { location 1 2 3 color 0 1 0 }", true, RL_LIGHT_POINT, 0xFF00FF00u, 0, 0},
        {"SpotLight { cutOffAngle 0.785398 }", true, RL_LIGHT_SPOT, 0xFFFFFFFFu, 0.2356194f, 0.785398f},
    };
    SceneHost host(16, 16);
    for (const LightRow& row : rows) {
        ASSERT_TRUE(host.LoadText(std::string("Separator { DEF L ") + row.light + " }")) << row.light;
        VmLightInstance* instance = LightOf("L");
        ASSERT_NE(instance, nullptr) << row.light;
        // An unlit node still gets its instance, asserted just above; what it lacks is the light
        // and the frame, so both handles stay 0.
        if (!row.made) {
            EXPECT_EQ(instance->m_light, 0) << row.light;
            EXPECT_EQ(instance->m_frame, 0) << row.light;
            continue;
        }
        int type = -1;
        RLColor color = 0;
        RLValue umbra = 0;
        RLValue penumbra = 0;
        // The outputs start at values no row expects for a type, and the call must return 0 before
        // they are compared.
        ASSERT_EQ(rl_test_light_get(instance->m_light, &type, &color, &umbra, &penumbra), 0) << row.light;
        EXPECT_EQ(type, row.type) << row.light;
        EXPECT_EQ(color, row.color) << row.light;
        if (row.type == RL_LIGHT_SPOT) {
            EXPECT_NEAR(umbra, row.umbra, 1e-6f);
            EXPECT_NEAR(penumbra, row.penumbra, 1e-6f);
        }
    }
}

TEST(Lights, PlacedWhereTheNodeStands)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(
        "Separator { Translation { translation 10 0 0 } DEF L PointLight { location 1 2 3 } "
        "DEF D DirectionalLight { direction 1 0 0 } }"));
    VmLightInstance* point = LightOf("L");
    ASSERT_NE(point, nullptr);
    RLVector position{};
    // World coordinates of the scene are mirrored in z by the scene frame.
    rl_frame_get_position(point->m_frame, host.Context().m_sceneFrame, &position);
    // The Translation and the light's own location add up: 10 + 1 = 11 in x. The position is asked
    // for relative to the scene frame, so the mirroring does not show and z stays 3.
    EXPECT_NEAR(position.x, 11.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
    // The directional light's frame looks along its direction.
    VmLightInstance* directional = LightOf("D");
    ASSERT_NE(directional, nullptr);
    // Transforms the local z axis and the origin and subtracts them, so the frame's own position
    // cancels out and only the direction is left. For direction 1 0 0 the difference must run
    // along x.
    RLVector local{0, 0, 1};
    RLVector origin{0, 0, 0};
    RLVector tip{};
    RLVector base{};
    rl_frame_transform(directional->m_frame, &tip, &local);
    rl_frame_transform(directional->m_frame, &base, &origin);
    EXPECT_NEAR(tip.x - base.x, 1.0f, 1e-5f);
    EXPECT_NEAR(tip.y - base.y, 0.0f, 1e-5f);
}

// The first two fields are settings put into the host; the last two are the grey levels expected
// of the directional lights and of the ambient one.
struct HeadlightRow {
    int on;
    float brightness;
    float directional;
    float ambient;
};

TEST(Lights, HeadlightColoursByBrightness)
{
    // The directional level is the brightness itself and the ambient level is 0.63 of it, so
    // brightness 0.5 gives 0.5 and 0.5 * 0.63 = 0.315. Switched off, both are 0 whatever the
    // brightness.
    const HeadlightRow rows[] = {
        {1, 1.0f, 1.0f, 0.63f},
        {1, 0.5f, 0.5f, 0.315f},
        {1, 0.0f, 0.0f, 0.0f},
        {0, 1.0f, 0.0f, 0.0f},
    };
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { DirectionalLight { } }"));
    VmRenderContext& context = host.Context();
    ASSERT_NE(context.m_headlightFrame, 0);
    for (const HeadlightRow& row : rows) {
        host.m_settingsRecord.m_headlightOn = row.on;
        host.m_settingsRecord.m_headlightBrightness = row.brightness;
        // The settings take effect through this call. It recolours the lights the frame already
        // has: the count must still be 4 after every row.
        context.UpdateHeadlight();
        int count = 0;
        RLLight* lights = nullptr;
        // The array is handed over to the caller, who frees it with rl_free once per row.
        rl_frame_get_lights(context.m_headlightFrame, &count, &lights);
        ASSERT_EQ(count, 4);
        for (int i = 0; i < 4; ++i) {
            int type = -1;
            RLColor color = 0;
            rl_test_light_get(lights[i], &type, &color, nullptr, nullptr);
            // Order matters here: the three directional lights come first and the ambient light is
            // last.
            float level = i < 3 ? row.directional : row.ambient;
            EXPECT_EQ(type, i < 3 ? RL_LIGHT_DIRECTIONAL : RL_LIGHT_AMBIENT);
            EXPECT_EQ(color, rl_create_color_rgba(level, level, level, 1)) << row.on << " " << row.brightness << " " << i;
        }
        rl_free(lights);
    }
}

TEST(Lights, ANewWorldGetsANewHeadlight)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { }"));
    RLFrame first = host.Context().m_headlightFrame;
    ASSERT_NE(first, 0);
    ASSERT_TRUE(host.LoadText("Separator { }"));
    RLFrame second = host.Context().m_headlightFrame;
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    int count = 0;
    RLLight* lights = nullptr;
    rl_frame_get_lights(second, &count, &lights);
    EXPECT_EQ(count, 4);
    rl_free(lights);
    // The old frame went with the old scene frame.
    EXPECT_EQ(rl_frame_get_lights(first, &count, &lights), RLERR_OBJECT_EXPECTED);
}

// With a single light, the first light is also the last, the place where the four-light frame has
// its ambient light. At brightness 0.5 it must come out as 0.5, not as the ambient share of 0.315.
TEST(Lights, ASingleHeadlightLightHasNoAmbientShare)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { }"));
    VmRenderContext& context = host.Context();
    // A headlight frame of one light of its own.
    RLFrame frame = rl_create_frame(context.m_cameraFrame);
    RLLight light = rl_create_light(RL_LIGHT_DIRECTIONAL, 0.5f, 0.5f, 0.5f);
    rl_frame_add_light(frame, light);
    RLFrame saved = context.m_headlightFrame;
    // The context works on whatever frame this member names, so the test's frame is swapped in.
    // The context's own frame is put back at the end, before the host is torn down.
    context.m_headlightFrame = frame;
    host.m_settingsRecord.m_headlightBrightness = 0.5f;
    context.UpdateHeadlight();
    RLColor color = 0;
    rl_test_light_get(light, nullptr, &color, nullptr, nullptr);
    EXPECT_EQ(color, rl_create_color_rgba(0.5f, 0.5f, 0.5f, 1));
    context.m_headlightFrame = saved;
}

}  // namespace
