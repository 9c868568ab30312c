// The scene scan also finds the camera a world starts from, so that setting
// a scene walks the world once instead of three times: on a table of worlds
// it must name the same camera as the two node queries (the last
// PerspectiveCamera the query pass reaches, else the last
// OrthographicCamera), together with the scan's own hints unchanged.
#include <gtest/gtest.h>

#include <string>

#include "SceneHost.h"

namespace {

struct WorldCameraRow {
    const char* world;
    const char* camera;  // DEF name of the expected camera; null: none (the default camera)
};

QvNode* QueriedCamera(SceneHost& host, QvNode* root)
{
    VmNodeQuery perspective(&host, "QvPerspectiveCamera");
    perspective.Run(root);
    if (perspective.m_found)
        return perspective.m_found;
    VmNodeQuery orthographic(&host, "QvOrthographicCamera");
    orthographic.Run(root);
    return orthographic.m_found;
}

TEST(SceneScan, FindsTheCameraTheQueriesFind)
{
    const WorldCameraRow rows[] = {
        {"Separator { Cube { } }", nullptr},
        {"Separator { DEF A PerspectiveCamera { } }", "A"},
        {"Separator { DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } }", "B"},
        {"Separator { DEF A PerspectiveCamera { } DEF O OrthographicCamera { } }", "A"},
        {"Separator { DEF O OrthographicCamera { } DEF A PerspectiveCamera { } DEF P OrthographicCamera { } }", "A"},
        {"Separator { DEF O OrthographicCamera { } DEF P OrthographicCamera { } }", "P"},
        // Inside groups of every kind, in traversal order.
        {"Separator { DEF A PerspectiveCamera { } Separator { Group { DEF B PerspectiveCamera { } } } }", "B"},
        {"Separator { TransformSeparator { DEF A PerspectiveCamera { } } Translation { } }", "A"},
        {"Separator { WWWAnchor { name \"x.wrl\" DEF A PerspectiveCamera { } } }", "A"},
        // A Switch: only its whichChild; -3 all; out of range nothing.
        {"Separator { DEF A PerspectiveCamera { } Switch { whichChild -1 DEF B PerspectiveCamera { } } }", "A"},
        {"Separator { Switch { whichChild 1 DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } } }", "B"},
        {"Separator { Switch { whichChild -3 DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } } }", "B"},
        {"Separator { Switch { whichChild 5 DEF A PerspectiveCamera { } } DEF O OrthographicCamera { } }", "O"},
        // A Switch named Cameras builds every camera, but the choice follows
        // whichChild like any other Switch.
        {"Separator { DEF Cameras Switch { whichChild -1 DEF A PerspectiveCamera { } } }", nullptr},
        {"Separator { DEF Cameras Switch { whichChild 0 DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } } }",
         "A"},
        // A LOD: its first child only.
        {"Separator { LOD { range [ 1 ] DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } } }", "A"},
        {"Separator { LOD { range [ 1 ] Group { } DEF B PerspectiveCamera { } } }", nullptr},
        // A camera used twice: the same node both times.
        {"Separator { DEF A PerspectiveCamera { } DEF O OrthographicCamera { } Separator { USE A } }", "A"},
        // A world that is a camera alone.
        {"DEF A OrthographicCamera { }", "A"},
    };
    for (const WorldCameraRow& row : rows) {
        SCOPED_TRACE(row.world);
        SceneHost host(16, 16);
        QvNode* root = ParseWorld(row.world);
        ASSERT_NE(root, nullptr);
        VmSceneScanState scan(&host);
        root->traverse(&scan);
        QvNode* expected = row.camera ? FindNamed(row.camera) : nullptr;
        ASSERT_TRUE(!row.camera || expected);
        EXPECT_EQ(QueriedCamera(host, root), expected);
        EXPECT_EQ(scan.GetWorldCamera(), expected);
        VmReleaseTree(&host, root);
    }
}

// The camera recorded by the scan changes none of the scan's hints.
TEST(SceneScan, CameraRecordLeavesTheHints)
{
    SceneHost host(16, 16);
    QvNode* root = ParseWorld(
        "Separator { DEF BackgroundColor Info { string \"0.2 0.4 0.6\" } DEF Viewer Info { string \"fly\" } "
        "DEF A PerspectiveCamera { } DEF CollisionDetection Info { string \"TRUE\" } PointLight { on FALSE } }");
    ASSERT_NE(root, nullptr);
    VmSceneScanState scan(&host);
    root->traverse(&scan);
    EXPECT_EQ(scan.GetWorldCamera(), FindNamed("A"));
    EXPECT_EQ(scan.m_backgroundColor, rl_create_color_rgba(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(scan.m_viewerHint, 1);
    EXPECT_EQ(scan.m_collisionHint, 2);
    EXPECT_EQ(scan.m_lightOn, 0);
    VmReleaseTree(&host, root);
}

// Setting a scene with the scan's camera gives the same current camera,
// scene box and hints as setting it with the queries.
TEST(SceneScan, AttachWithTheScannedCameraMatchesTheQueries)
{
    const char* worlds[] = {
        "Separator { Translation { translation 10 0 0 } Cube { } }",
        "Separator { DEF A PerspectiveCamera { position 0 0 30 } Sphere { radius 2 } }",
        "Separator { DEF O OrthographicCamera { height 4 } Separator { Translation { translation 0 5 0 } Cone { } } }",
        "Separator { Switch { whichChild 1 DEF A PerspectiveCamera { } DEF B PerspectiveCamera { position 1 2 40 } } "
        "Cylinder { } }",
    };
    for (const char* world : worlds) {
        SCOPED_TRACE(world);
        float box[2][9];
        std::string cameras[2];
        for (int pass = 0; pass < 2; ++pass) {
            SceneHost host(32, 32);
            QvNode* root = ParseWorld(world);
            ASSERT_NE(root, nullptr);
            VmSceneScanState scan(&host);
            root->traverse(&scan);
            VmRenderContext& context = host.Context();
            if (pass == 0)
                context.AttachScene(root);
            else
                context.AttachScene(root, scan.GetWorldCamera());
            QvNode* current = context.m_currentCamera;
            cameras[pass] = current == context.m_defaultCamera ? "default" : current->nodeName().getString();
            ASSERT_NE(host.m_sceneBox, nullptr);
            VmMatrix4 matrix;
            host.m_sceneBox->Get(box[pass], box[pass] + 3, matrix);
            host.m_sceneBox->GetCentre(box[pass] + 6);
            context.SetRoot(nullptr);
            VmReleaseTree(&host, root);
        }
        EXPECT_EQ(cameras[0], cameras[1]);
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(box[0][i], box[1][i]) << i;
    }
}

}  // namespace
