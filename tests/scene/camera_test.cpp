// Cameras: which one a world starts with, and the viewport's projection,
// clip distances and field it sets; the query pass and its VRML text.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "SceneHost.h"
#include "rl_test.h"

namespace {

// A scene box from (-10, -10, -10) to (10, 10, 10), made by a WWWInline's
// declared box (its world never arrives).
const char kBox[] = "WWWInline { bboxSize 20 20 20 } ";

// Gives the tangent of half the angle. Times the front distance, that is the half-height of the
// view where the front plane cuts it: 0.785398 gives 0.41421, so a front of 1.5 gives a field of
// about 0.6213.
float Tan(float heightAngle) { return std::tan(heightAngle * 0.5f); }

// One world and the viewport values it must lead to. The world text goes after kBox inside one
// Separator, so a Translation in it moves the camera but not the box.
struct CameraRow {
    const char* world;
    const char* current;  // DEF name of the camera expected current; null: the default
    int projection;
    float front;
    float back;
    float field;
};

TEST(Cameras, ChoiceAndViewportValues)
{
    // The back distance is 60 times the way from the camera to the farthest corner of the box.
    // From (0, 0, 30) that corner lies at z -10, 40 away in depth: sqrt(1800) is 42.43, times 60
    // is 2545.58.
    const float far30 = 60.0f * std::sqrt(10.0f * 10 + 10 * 10 + 40 * 40);  // 2545.58
    // The default camera stands at z 1, so the far corners are 11 away in depth: sqrt(321) is
    // 17.92, times 60 is about 1075.
    const float farDefault = 60.0f * std::sqrt(10.0f * 10 + 10 * 10 + 11 * 11);
    // With no usable nearDistance the front is the back divided by 32000, here about 0.0795. The
    // front thus shrinks and grows with the scene and keeps the ratio of the two distances fixed.
    const float front30 = far30 * 0.00003125f;
    const float frontDefault = farDefault * 0.00003125f;
    // Of several perspective cameras the last one reached wins, and a perspective camera beats an
    // orthographic one in either order. An orthographic field is half the camera's height and
    // ignores the front distance: height 2 gives 1.0.
    const CameraRow rows[] = {
        // No camera: the default camera (at (0, 0, 1)).
        {"", nullptr, RL_PROJECT_PERSPECTIVE, frontDefault, farDefault, Tan(0.785398f) * frontDefault},
        {"DEF A PerspectiveCamera { position 0 0 30 }", "A", RL_PROJECT_PERSPECTIVE, front30, far30,
         Tan(0.785398f) * front30},
        {"DEF A PerspectiveCamera { position 0 0 30 } DEF B PerspectiveCamera { position 0 0 30 heightAngle 0.5 }",
         "B", RL_PROJECT_PERSPECTIVE, front30, far30, Tan(0.5f) * front30},
        {"DEF O OrthographicCamera { position 0 0 30 height 2 }", "O", RL_PROJECT_ORTHOGRAPHIC, front30, far30, 1.0f},
        {"DEF P PerspectiveCamera { position 0 0 30 } DEF O OrthographicCamera { position 0 0 30 }", "P",
         RL_PROJECT_PERSPECTIVE, front30, far30, Tan(0.785398f) * front30},
        {"DEF O OrthographicCamera { position 0 0 30 } DEF P PerspectiveCamera { position 0 0 30 }", "P",
         RL_PROJECT_PERSPECTIVE, front30, far30, Tan(0.785398f) * front30},
        {"DEF A PerspectiveCamera { position 0 0 30 nearDistance 1.5 }", "A", RL_PROJECT_PERSPECTIVE, 1.5f, far30,
         Tan(0.785398f) * 1.5f},
        // nearDistance 1.0 counts as 0.01.
        {"DEF A PerspectiveCamera { position 0 0 30 nearDistance 1.0 }", "A", RL_PROJECT_PERSPECTIVE, front30, far30,
         Tan(0.785398f) * front30},
        // The back distance is measured from the camera's place in the world.
        {"Separator { Translation { translation 0 0 10 } DEF A PerspectiveCamera { position 0 0 20 } }", "A",
         RL_PROJECT_PERSPECTIVE, front30, far30, Tan(0.785398f) * front30},
        // The query follows whichChild and a LOD's first child only.
        {"Switch { whichChild -1 DEF A PerspectiveCamera { position 0 0 30 } }", nullptr, RL_PROJECT_PERSPECTIVE,
         frontDefault, farDefault, Tan(0.785398f) * frontDefault},
        {"DEF Cameras Switch { whichChild -1 DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } }", nullptr,
         RL_PROJECT_PERSPECTIVE, frontDefault, farDefault, Tan(0.785398f) * frontDefault},
        {"LOD { range [ 1 ] Separator { } DEF A PerspectiveCamera { position 0 0 30 } }", nullptr,
         RL_PROJECT_PERSPECTIVE, frontDefault, farDefault, Tan(0.785398f) * frontDefault},
        {"Switch { whichChild 1 DEF A PerspectiveCamera { } DEF B OrthographicCamera { position 0 0 30 height 2 } }",
         "B", RL_PROJECT_ORTHOGRAPHIC, front30, far30, 1.0f},
    };
    // One host serves all the rows, so every load must also drop the camera and clip values of the
    // world before it.
    SceneHost host(64, 64);
    for (const CameraRow& row : rows) {
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kBox + row.world + " }")) << row.world;
        VmRenderContext& context = host.Context();
        // The default camera is looked up after the load, in the state that the row's own world
        // left behind.
        QvNode* expected = row.current ? FindNamed(row.current) : context.m_defaultCamera;
        EXPECT_EQ(context.m_currentCamera, expected) << row.world;
        RLViewport viewport = context.m_viewport;
        EXPECT_EQ(rl_test_viewport_get_projection(viewport), row.projection) << row.world;
        // The tolerances scale with the expected value, since the rows run from fronts near 0.03
        // to backs above 2500 and no fixed margin would suit both.
        EXPECT_NEAR(rl_viewport_get_front(viewport), row.front, row.front * 1e-4f) << row.world;
        EXPECT_NEAR(rl_viewport_get_back(viewport), row.back, row.back * 1e-4f) << row.world;
        EXPECT_NEAR(rl_viewport_get_field(viewport), row.field, row.field * 1e-4f) << row.world;
    }
}

TEST(Cameras, ClipValuesWithoutSceneBox)
{
    SceneHost host(64, 64);
    VmRenderContext& context = host.Context();
    // No world is loaded here, so no scene box is known and the test has to make the default
    // camera itself before selecting.
    context.MakeDefaultCamera();
    context.SelectCamera(nullptr);
    // Before any scene box exists the back distance is 10000.
    EXPECT_FLOAT_EQ(rl_viewport_get_back(context.m_viewport), 10000.0f);
    // The ratio to the back distance holds here too: 10000 times 0.00003125 is 0.3125.
    EXPECT_FLOAT_EQ(rl_viewport_get_front(context.m_viewport), 0.3125f);
}

struct FieldRow {
    int width;
    int height;
    float scale;  // field / (tan(heightAngle / 2) x front)
};

// Only a viewport wider than it is high changes the field, which is then divided by height /
// width: 40 x 30 gives 1 / 0.75, or 1.333. A tall 30 x 40 one keeps the plain value, like a
// square.
TEST(Cameras, FieldFollowsTheViewportShape)
{
    const FieldRow rows[] = {{40, 30, 1.0f / 0.75f}, {30, 40, 1.0f}, {32, 32, 1.0f}};
    for (const FieldRow& row : rows) {
        SceneHost host(row.width, row.height);
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kBox + "PerspectiveCamera { position 0 0 30 } }"));
        RLViewport viewport = host.Context().m_viewport;
        // The front is read back instead of worked out again, so a failure below points to the
        // shape factor alone.
        float front = rl_viewport_get_front(viewport);
        EXPECT_NEAR(rl_viewport_get_field(viewport), Tan(0.785398f) * front * row.scale, 1e-6f)
            << row.width << "x" << row.height;
    }
}

TEST(Cameras, ResizeKeepsTheProjectionAndTheCamera)
{
    SceneHost host(40, 40);
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kBox + "OrthographicCamera { position 0 0 30 height 2 } }"));
    host.ResizeWindow(80, 40);
    // Fetch the viewport after the resize: a window that outgrows its device gets a new one, so a
    // handle taken earlier could be stale.
    RLViewport viewport = host.Context().m_viewport;
    EXPECT_EQ(rl_viewport_get_width(viewport), 80);
    EXPECT_EQ(rl_test_viewport_get_projection(viewport), RL_PROJECT_ORTHOGRAPHIC);
    // A wider viewport: the field grows by the aspect.
    EXPECT_NEAR(rl_viewport_get_field(viewport), 1.0f / 0.5f, 1e-5f);
}

// A camera's text, the movement mode (0 walks, 1 flies) and the unit vectors expected from turning
// (0, 0, -1) and (0, 1, 0) by its orientation.
struct OrientationRow {
    const char* camera;
    int movementMode;
    VmVec3 direction;
    VmVec3 up;
};

TEST(Cameras, DirectionAndUpFromTheOrientation)
{
    // A roll of 0.5 about the z axis takes the up vector (0, 1, 0) to (-sin 0.5, cos 0.5, 0),
    // about (-0.479, 0.878, 0).
    const float s = std::sin(0.5f);
    const float c = std::cos(0.5f);
    // In the last row the view runs along the world's vertical, so there is no level up vector to
    // choose. Turning (0, 1, 0) by -90 degrees about x gives the (0, 0, -1) expected instead.
    const OrientationRow rows[] = {
        {"PerspectiveCamera { }", 0, {0, 0, -1}, {0, 1, 0}},
        {"PerspectiveCamera { orientation 0 1 0 1.5708 }", 0, {-1, 0, 0}, {0, 1, 0}},
        // A camera rolled about its view direction: walking levels it, flying keeps the roll.
        {"PerspectiveCamera { orientation 0 0 1 0.5 }", 0, {0, 0, -1}, {0, 1, 0}},
        {"PerspectiveCamera { orientation 0 0 1 0.5 }", 1, {0, 0, -1}, {-s, c, 0}},
        // Looking straight down in walk mode: the up vector of the orientation.
        {"PerspectiveCamera { orientation 1 0 0 -1.5707963 }", 0, {0, -1, 0}, {0, 0, -1}},
    };
    SceneHost host(32, 32);
    for (const OrientationRow& row : rows) {
        // The mode has to be set before the load, because the vectors are checked straight after
        // it with no other call between.
        host.m_settingsRecord.m_movementMode = row.movementMode;
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + row.camera + " }")) << row.camera;
        VmCameraData* camera = host.CurrentCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->m_direction.x, row.direction.x, 1e-4f) << row.camera;
        EXPECT_NEAR(camera->m_direction.y, row.direction.y, 1e-4f) << row.camera;
        EXPECT_NEAR(camera->m_direction.z, row.direction.z, 1e-4f) << row.camera;
        EXPECT_NEAR(camera->m_up.x, row.up.x, 1e-4f) << row.camera;
        EXPECT_NEAR(camera->m_up.y, row.up.y, 1e-4f) << row.camera;
        EXPECT_NEAR(camera->m_up.z, row.up.z, 1e-4f) << row.camera;
    }
}

TEST(Cameras, UpdateWritesTheCameraBackIntoItsNode)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("Separator { DEF A PerspectiveCamera { orientation 0 1 0 1.5708 } }"));
    VmCameraData* camera = host.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    // Only the camera data is changed; the node keeps its old position until Update copies it
    // over.
    camera->m_position = VmVec3(1, 2, 3);
    camera->Update();
    QvPerspectiveCamera* node = static_cast<QvPerspectiveCamera*>(FindNamed("A"));
    EXPECT_FLOAT_EQ(node->position.value[0], 1.0f);
    EXPECT_FLOAT_EQ(node->position.value[2], 3.0f);
    // The direction (-1, 0, 0) has to turn back into the axis and angle it was loaded from.
    EXPECT_NEAR(node->orientation.axis[1], 1.0f, 1e-5f);
    EXPECT_NEAR(node->orientation.angle, 1.5708f, 1e-4f);
    // A direction straight ahead turns about (0, 1, 0) by 0; rounding past
    // -1 stays a number.
    camera->m_direction = VmVec3(0, 0, -1.0000001f);
    camera->Update();
    EXPECT_FLOAT_EQ(node->orientation.angle, 0.0f);
    EXPECT_FLOAT_EQ(node->orientation.axis[1], 1.0f);
    // The last Update left an angle of 0 in the node, which would give a direction with x 0.
    // Getting -1 back shows that Restore does not take the node's present orientation.
    camera->Restore();
    EXPECT_NEAR(camera->m_direction.x, -1.0f, 1e-4f);
}

TEST(Cameras, DefaultCameraStandsAtTheTopOfTheScene)
{
    SceneHost host(32, 32);
    VmRenderContext& context = host.Context();
    // Whatever the matrix stack holds, the default camera gets the identity.
    context.MultMatrix(VmMatrix4(0, 1, 0, 1.0f));
    context.MakeDefaultCamera();
    QvNode* first = context.m_defaultCamera;
    EXPECT_EQ(context.m_currentCamera, first);
    VmCameraData* camera = host.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    // Every fifth element of the 16 is on the diagonal (0, 5, 10, 15), so this compares with the
    // identity. The rotation put on the stack above would show up here.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->m_world.Get()[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(camera->m_position.z, 1.0f);
    EXPECT_FLOAT_EQ(camera->m_up.y, 1.0f);
    // A new default replaces the current one.
    context.MakeDefaultCamera();
    EXPECT_NE(context.m_defaultCamera, nullptr);
    // If the current camera were not switched along with the default, it would still point to the
    // node made first.
    EXPECT_EQ(context.m_currentCamera, context.m_defaultCamera);
}

TEST(Cameras, QueryFindsTheLastCameraAndWritesItsText)
{
    SceneHost host(16, 16);
    // The tree is only parsed, not loaded into the context, so the test has to release it itself
    // at the end.
    QvNode* root = ParseWorld(
        "Separator { DEF A PerspectiveCamera { position 1 2 3 } Separator { DEF B PerspectiveCamera { position 4 5 6 } } "
        "Switch { whichChild -1 DEF C PerspectiveCamera { } } LOD { range [ 1 ] Group { } DEF D PerspectiveCamera { } } }");
    ASSERT_NE(root, nullptr);
    VmNodeQuery query(&host, "QvPerspectiveCamera");
    // A is met first and then replaced by B. C sits under a Switch that shows nothing and D is a
    // LOD's second child, so neither is reached.
    EXPECT_EQ(query.Run(root), 1);
    QvNode* b = FindNamed("B");
    EXPECT_EQ(query.m_found, b);
    std::ostringstream text;
    b->write(text);
    EXPECT_EQ(std::string(query.m_foundText), text.str());
    EXPECT_NE(std::string(query.m_foundText).find("PerspectiveCamera"), std::string::npos);
    // No match: found nothing, text empty; a null root: 0.
    VmNodeQuery none(&host, "QvOrthographicCamera");
    // The result says that the pass ran, not that it matched; a caller has to look at m_found for
    // that.
    EXPECT_EQ(none.Run(root), 1);
    EXPECT_EQ(none.m_found, nullptr);
    EXPECT_TRUE(none.m_foundText.IsEmpty());
    EXPECT_EQ(none.Run(nullptr), 0);
    VmReleaseTree(&host, root);
}

// The Switch named Cameras gets data for its cameras although whichChild is -1. The name matters,
// as C under Other stays without data, and so does the type, as the cube K is left out.
TEST(Cameras, CamerasSwitchBuildsEveryCamera)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(
        "Separator { DEF Cameras Switch { whichChild -1 DEF A PerspectiveCamera { } DEF B PerspectiveCamera { } "
        "DEF K Cube { } } DEF Other Switch { whichChild -1 DEF C PerspectiveCamera { } } }"));
    // The cast gives null both for missing data and for data of another type, so one check covers
    // the two.
    EXPECT_NE(dynamic_cast<VmCameraData*>(FindNamed("A")->getNodeData()), nullptr);
    EXPECT_NE(dynamic_cast<VmCameraData*>(FindNamed("B")->getNodeData()), nullptr);
    EXPECT_EQ(FindNamed("K")->getNodeData(), nullptr);
    EXPECT_EQ(FindNamed("C")->getNodeData(), nullptr);
    // Neither is reached by the query pass: the default camera is current.
    EXPECT_EQ(host.Context().m_currentCamera, host.Context().m_defaultCamera);
}

}  // namespace
