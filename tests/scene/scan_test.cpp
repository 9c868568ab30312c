// The scene scan: the hints of Info nodes and whether a light is on.
#include <gtest/gtest.h>

#include "SceneHost.h"

namespace {

struct HintRow {
    const char* world;
    RLColor background;
    int viewer;
    int collision;
    int lightOn;
};

RLColor Rgb(float r, float g, float b) { return rl_create_color_rgba(r, g, b, 1.0f); }

TEST(SceneScan, HintsAndLights)
{
    const RLColor black = 0xFF000000u;
    const HintRow rows[] = {
        {"DEF BackgroundColor Info { string \"0.2 0.4 0.6\" }", Rgb(0.2f, 0.4f, 0.6f), -1, -1, 0},
        {"DEF BackgroundColor Info { string \"0.2 0.4\" }", black, -1, -1, 0},
        {"DEF BackgroundColor Info { string \"2 0 0\" }", 0xFFFF0000u, -1, -1, 0},
        {"DEF BackgroundColor Info { string \"nan -1 0.5\" }", Rgb(0, 0, 0.5f), -1, -1, 0},
        {"DEF backgroundcolor Info { string \"1 1 1\" }", black, -1, -1, 0},
        {"DEF Viewer Info { string \"FLY\" }", black, 1, -1, 0},
        {"DEF Viewer Info { string \"walk\" }", black, 0, -1, 0},
        {"DEF Viewer Info { string \"examine\" }", black, -1, -1, 0},
        {"DEF Viewer Info { string \"walk\" } DEF Viewer Info { string \"fly\" }", black, 1, -1, 0},
        {"DEF Viewer Info { string \"fly\" } DEF Viewer Info { string \"examine\" }", black, 1, -1, 0},
        {"DEF CollisionDetection Info { string \"TRUE\" }", black, -1, 2, 0},
        {"DEF CollisionDetection Info { string \"yes\" }", black, -1, 0, 0},
        {"DEF AspectRatio Info { string \"2\" } DEF Shading Info { string \"flat\" }", black, -1, -1, 0},
        {"PointLight { on FALSE }", black, -1, -1, 0},
        {"DirectionalLight { intensity 0 }", black, -1, -1, 1},
        {"SpotLight { }", black, -1, -1, 1},
        {"Switch { whichChild -1 DirectionalLight { } }", black, -1, -1, 0},
        {"LOD { range [ 1 ] Separator { } DirectionalLight { } }", black, -1, -1, 0},
        {"Switch { whichChild 0 DEF Viewer Info { string \"fly\" } }", black, 1, -1, 0},
    };
    SceneHost host(16, 16);
    for (const HintRow& row : rows) {
        QvNode* root = ParseWorld(std::string("Separator { ") + row.world + " }");
        ASSERT_NE(root, nullptr) << row.world;
        VmSceneScanState scan(&host);
        root->traverse(&scan);
        EXPECT_EQ(scan.m_backgroundColor, row.background) << row.world;
        EXPECT_EQ(scan.m_viewerHint, row.viewer) << row.world;
        EXPECT_EQ(scan.m_collisionHint, row.collision) << row.world;
        EXPECT_EQ(scan.m_lightOn, row.lightOn) << row.world;
        VmReleaseTree(&host, root);
    }
}

TEST(SceneScan, HintsReachTheViewAndTheHeadlightComesOn)
{
    SceneHost host(16, 16);
    host.m_settingsRecord.m_headlightOn = 0;
    ASSERT_TRUE(host.LoadText("Separator { DEF Viewer Info { string \"fly\" } PointLight { on FALSE } }"));
    EXPECT_EQ(host.m_sceneMovementMode, 1);
    EXPECT_EQ(host.m_sceneCollisionMode, -1);
    EXPECT_EQ(host.m_settingsRecord.m_headlightOn, 1);
    // A later world without hints gives the view none: they never carry over.
    ASSERT_TRUE(host.LoadText("Separator { DirectionalLight { } }"));
    EXPECT_EQ(host.m_sceneMovementMode, -1);
    EXPECT_EQ(host.m_sceneGeneration, 2);
}

struct ModeRow {
    int sceneMode;
    int settingsMode;
    int override;
    int expected;
};

TEST(SceneScan, MovementModeFromHintAndSettings)
{
    const ModeRow rows[] = {
        {-1, 2, 0, 2}, {0, 1, 0, 0}, {1, 0, 0, 1}, {1, 2, 1, 2}, {-1, 0, 1, 0},
    };
    SceneHost host(16, 16);
    for (const ModeRow& row : rows) {
        host.m_sceneMovementMode = row.sceneMode;
        host.m_settingsRecord.m_movementMode = row.settingsMode;
        host.m_settingsRecord.m_movementOverride = row.override;
        EXPECT_EQ(host.Context().GetMovementMode(), row.expected)
            << row.sceneMode << " " << row.settingsMode << " " << row.override;
    }
}

}  // namespace
