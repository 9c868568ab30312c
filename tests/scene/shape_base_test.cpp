// What every shape shares: the build frame (Yield, built flag, Tick),
// ApplyTexture, the snapshot, and boxes of scenes made of cubes.
#include <gtest/gtest.h>

#include "SceneHost.h"

namespace {

VmShape* ShapeOf(const char* name, int use = 0)
{
    QvNode* node = FindNamed(name);
    VmNodeData* data = node ? node->getNodeData() : nullptr;
    POSITION pos = data ? data->instances.FindIndex(use) : nullptr;
    return pos ? dynamic_cast<VmShape*>(data->instances.GetAt(pos)) : nullptr;
}

TEST(ShapeBase, ASingleShapeWorldShowsTheShape)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("Cube { }"));
    ASSERT_NE(dynamic_cast<VmShape*>(host.m_rootInstance), nullptr);
    EXPECT_EQ(host.Context().m_root, host.m_rootInstance);
    EXPECT_NE(static_cast<VmShape*>(host.m_rootInstance)->m_mesh, 0);
    // The default camera at (0, 0, 1) stands on the cube's face; look from
    // farther off.
    VmCameraData* camera = host.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->m_position = VmVec3(0, 0, 6);
    camera->Apply();
    host.Render();
    EXPECT_NE(host.Pixel(16, 16), 0u);
    EXPECT_EQ(host.Pixel(0, 0), 0u);
    // Its box is the scene's.
    EXPECT_FLOAT_EQ(host.m_sceneBox->m_min[0], -1.0f);
    EXPECT_FLOAT_EQ(host.m_sceneBox->m_max[2], 1.0f);
}

TEST(ShapeBase, ASecondBuildMakesNothing)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { DEF C Cube { } }"));
    VmShape* cube = ShapeOf("C");
    ASSERT_NE(cube, nullptr);
    RLMesh mesh = cube->m_mesh;
    ASSERT_NE(mesh, 0);
    EXPECT_EQ(cube->m_built, 1);
    VmBuildAction action(&host.Context());
    action.m_phase = VmAction::PHASE_CHILD;
    EXPECT_EQ(cube->Build(&host.Context(), &action), 1);
    EXPECT_EQ(cube->m_mesh, mesh);
    EXPECT_EQ(action.m_count, 0);
}

TEST(ShapeBase, AnAbandonedBuildMakesNoMesh)
{
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    QvNode* root = ParseWorld("Separator { DEF C Cube { } }");
    ASSERT_NE(root, nullptr);
    context.Reset();
    VmBuildState state(&host);
    root->traverse(&state);
    context.SetRoot(state.GetRootInstance());
    VmShape* cube = ShapeOf("C");
    ASSERT_NE(cube, nullptr);
    // ApplyTexture before the build: no mesh, nothing happens.
    EXPECT_EQ(cube->ApplyTexture(nullptr), 0);
    VmBuildAction action(&context);
    action.m_abandoned = 1;
    EXPECT_EQ(cube->Build(&context, &action), 0);
    EXPECT_EQ(cube->m_mesh, 0);
    EXPECT_EQ(cube->m_built, 0);
    context.SetRoot(nullptr);
    VmReleaseTree(&host, root);
}

TEST(ShapeBase, SnapshotOfDefaultsLeavesWithTheShape)
{
    SceneHost host(16, 16);
    VmRenderContext& context = host.Context();
    QvNode* material = context.GetDefaultNode(QvTraversalState::MATERIAL);
    int before = material->getNodeData()->dependents.GetCount();
    ASSERT_TRUE(host.LoadText("Separator { DEF C Cube { } USE C }"));
    EXPECT_EQ(material->getNodeData()->dependents.GetCount(), before + 2);
    // A new world: the old shapes leave the default nodes' lists.
    ASSERT_TRUE(host.LoadText("Separator { }"));
    EXPECT_EQ(material->getNodeData()->dependents.GetCount(), before);
}

struct BoxRow {
    const char* world;
    VmVec3 minimum;
    VmVec3 maximum;
    VmVec3 centre;
};

TEST(ShapeBase, BoxesOfCubeScenes)
{
    const BoxRow rows[] = {
        {"Separator { Cube { } }", {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
        {"Separator { Translation { translation 10 0 0 } Cube { } }", {9, -1, -1}, {11, 1, 1}, {10, 0, 0}},
        {"Separator { Cube { width 4 } Separator { Translation { translation 0 4 0 } Cube { } } }", {-2, -1, -1},
         {2, 5, 1}, {0, 2, 0}},
        {"Separator { Rotation { rotation 0 0 1 1.5707963 } Cube { width 4 } }", {-1, -2, -1}, {1, 2, 1}, {0, 0, 0}},
    };
    SceneHost host(16, 16);
    for (const BoxRow& row : rows) {
        ASSERT_TRUE(host.LoadText(row.world)) << row.world;
        const VmBBox& box = *host.m_sceneBox;
        const float* expected[3] = {&row.minimum.x, &row.maximum.x, &row.centre.x};
        const float* actual[3] = {box.m_min, box.m_max, box.m_centre};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(actual[k][a], expected[k][a], 1e-5f) << row.world << " part " << k << " axis " << a;
    }
}

}  // namespace
