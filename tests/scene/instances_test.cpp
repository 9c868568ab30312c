// Render instances made by the build pass: groups and their scoping, Switch
// and LOD, transform sources, the release pass and the boxes of a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneHost.h"

namespace {

// The first instance of a named node.
template <class T = VmInstance>
T* InstanceOf(const char* name, int index = 0)
{
    QvNode* node = FindNamed(name);
    VmNodeData* data = node ? node->getNodeData() : nullptr;
    if (!data)
        return nullptr;
    POSITION pos = data->instances.FindIndex(index);
    return pos ? dynamic_cast<T*>(data->instances.GetAt(pos)) : nullptr;
}

void PlaceCamera(SceneHost& host, float x, float y, float z)
{
    VmCameraData* camera = host.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->m_position = VmVec3(x, y, z);
}

struct LodRow {
    const char* ranges;
    int children;
    float distance;
    int expected;
};

TEST(Instances, LodChoiceByDistance)
{
    const LodRow rows[] = {
        {"", 3, 100.0f, 0},         {"10, 20", 3, 5.0f, 0},  {"10, 20", 3, 10.0f, 1},
        {"10, 20", 3, 15.0f, 1},    {"10, 20", 3, 25.0f, 2}, {"10, 20, 30", 2, 50.0f, 1},
        {"10, 20, 30", 2, 12.0f, 1}, {"10", 0, 1.0f, -1},
    };
    SceneHost host(16, 16);
    for (const LodRow& row : rows) {
        std::string children;
        for (int i = 0; i < row.children; ++i)
            children += "Separator { } ";
        ASSERT_TRUE(host.LoadText(std::string("Separator { Translation { translation 0 0 -5 } DEF Lod LOD { range [ ") +
                                  row.ranges + " ] center 0 0 5 " + children + "} }"));
        VmLODInstance* lod = InstanceOf<VmLODInstance>("Lod");
        ASSERT_NE(lod, nullptr);
        // The centre is at the world origin; the camera on the z axis.
        PlaceCamera(host, 0, 0, row.distance);
        EXPECT_EQ(lod->ChooseChild(&host.Context()), row.expected) << row.ranges << " / " << row.distance;
    }
}

// The frames hanging under a frame.
std::vector<RLFrame> ChildFrames(RLFrame frame)
{
    int count = 0;
    RLFrame* children = nullptr;
    rl_frame_get_children(frame, &count, &children);
    std::vector<RLFrame> out(children, children + count);
    rl_free(children);
    return out;
}

TEST(Instances, LodShowsOneChildFrameAtATime)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(
        "Separator { DEF Lod LOD { range [ 10, 20 ] DEF A Separator { } PointLight { on FALSE } DEF C Separator { } } }"));
    VmLODInstance* lod = InstanceOf<VmLODInstance>("Lod");
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->GetChildCount(), 3);
    RLFrame a = InstanceOf("A")->m_frame;
    RLFrame c = InstanceOf("C")->m_frame;
    // After the build only the last child hangs under the LOD.
    EXPECT_EQ(ChildFrames(lod->m_frame), std::vector<RLFrame>{c});
    PlaceCamera(host, 0, 0, 5);
    host.Render();
    EXPECT_EQ(ChildFrames(lod->m_frame), std::vector<RLFrame>{a});
    // The middle child has no frame of its own: nothing is shown for it,
    // and the LOD never hangs its own frame under itself.
    PlaceCamera(host, 0, 0, 15);
    host.Render();
    EXPECT_TRUE(ChildFrames(lod->m_frame).empty());
    PlaceCamera(host, 0, 0, 50);
    host.Render();
    EXPECT_EQ(ChildFrames(lod->m_frame), std::vector<RLFrame>{c});
}

// Many children: the build detaches all but the last (last to first), and
// each child shows in its turn with the frame of its own instance.
TEST(Instances, LodOfManyChildrenShowsEachInItsTurn)
{
    constexpr int kChildren = 3000;
    std::string ranges, children;
    for (int i = 0; i < kChildren; ++i) {
        ranges += std::to_string(i + 1) + (i + 1 < kChildren ? ", " : "");
        children += "DEF Child" + std::to_string(i) + " Separator { Cube { } }\n";
    }
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { DEF Lod LOD { range [ " + ranges + " ] " + children + "} }"));
    VmLODInstance* lod = InstanceOf<VmLODInstance>("Lod");
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->GetChildCount(), kChildren);
    auto frameOf = [](int i) { return InstanceOf(("Child" + std::to_string(i)).c_str())->m_frame; };
    EXPECT_EQ(ChildFrames(lod->m_frame), std::vector<RLFrame>{frameOf(kChildren - 1)});
    for (int i : {0, 5, 1234, 2998, 17}) {
        PlaceCamera(host, 0, 0, float(i) + 0.5f);
        host.Render();
        EXPECT_EQ(ChildFrames(lod->m_frame), std::vector<RLFrame>{frameOf(i)}) << "child " << i;
    }
}

struct SwitchRow {
    int whichChild;
    int instances;
    const char* first;  // DEF name of the first child instance's node
};

TEST(Instances, SwitchMakesInstancesForItsChoice)
{
    const SwitchRow rows[] = {{-1, 0, nullptr}, {-3, 3, "S0"}, {2, 1, "S2"}, {5, 0, nullptr}, {0, 1, "S0"}};
    SceneHost host(16, 16);
    for (const SwitchRow& row : rows) {
        ASSERT_TRUE(host.LoadText("Separator { DEF Sw Switch { whichChild " + std::to_string(row.whichChild) +
                                  " DEF S0 Separator { } DEF S1 Separator { } DEF S2 Separator { } } }"));
        VmSwitchInstance* instance = InstanceOf<VmSwitchInstance>("Sw");
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetChildCount(), row.instances) << row.whichChild;
        if (row.first) {
            EXPECT_EQ(instance->GetChild(0)->GetNode(), FindNamed(row.first)) << row.whichChild;
        }
    }
}

struct ScopeRow {
    const char* world;  // ends with a WWWInline named I
    const char* material;  // DEF name of the Material I captures; null: the default
};

TEST(Instances, PropertiesScopedByGroupKind)
{
    const ScopeRow rows[] = {
        {"Separator { DEF M Material { } } DEF I WWWInline { }", nullptr},
        {"Group { DEF M Material { } } DEF I WWWInline { }", "M"},
        {"TransformSeparator { DEF M Material { } } DEF I WWWInline { }", nullptr},
        {"DEF M Material { } Switch { whichChild 0 DEF N Material { } } DEF I WWWInline { }", "M"},
        {"DEF M Material { } DEF I WWWInline { }", "M"},
        {"DEF I WWWInline { }", nullptr},
    };
    SceneHost host(16, 16);
    for (const ScopeRow& row : rows) {
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + row.world + " }")) << row.world;
        VmInlineInstance* instance = InstanceOf<VmInlineInstance>("I");
        ASSERT_NE(instance, nullptr) << row.world;
        QvNode* expected =
            row.material ? FindNamed(row.material) : host.Context().GetDefaultNode(QvTraversalState::MATERIAL);
        EXPECT_EQ(instance->GetMaterial(), expected) << row.world;
    }
    // Every field of a snapshot taken under no property node is a default
    // node, and the snapshot registered with its data.
    VmInlineInstance* instance = InstanceOf<VmInlineInstance>("I");
    for (int field = 0; field < VmShapeAttributes::FIELD_COUNT; ++field) {
        QvNode* node = instance->Get(field);
        EXPECT_EQ(node, host.Context().GetDefaultNode(VmShapeAttributes::kStackOf[field])) << field;
        EXPECT_NE(node->getNodeData()->dependents.Find(instance), nullptr) << field;
    }
}

TEST(Instances, ScanScopesOnlyTransformationsInATransformSeparator)
{
    SceneHost host(16, 16);
    QvNode* root = ParseWorld("TransformSeparator { Translation { } DEF M Material { } }");
    ASSERT_NE(root, nullptr);
    VmSceneScanState scan(&host);
    root->traverse(&scan);
    ASSERT_NE(scan.tops[QvTraversalState::TRANSFORMATION], nullptr);
    EXPECT_EQ(scan.tops[QvTraversalState::TRANSFORMATION]->kind, QvStateElement::NO_OP_TRANSFORM);
    EXPECT_EQ(scan.GetTop(QvTraversalState::MATERIAL), FindNamed("M"));
    VmReleaseTree(&host, root);
}

TEST(Instances, TransformSourcesAndMatrices)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(
        "Separator { DEF I0 WWWInline { } Separator { Translation { translation 1 0 0 } "
        "Rotation { rotation 0 0 1 1.5707963 } DEF I1 WWWInline { } } DEF I2 WWWInline { } "
        "DEF T Translation { translation 0 5 0 } DEF I3 WWWInline { } USE I3 }"));
    struct Row {
        const char* name;
        int use;
        VmVec3 origin;  // where (1, 0, 0) lands
    } rows[] = {
        {"I0", 0, {1, 0, 0}},
        // The rotation acts first, then the translation before it.
        {"I1", 0, {1, 1, 0}},
        {"I2", 0, {1, 0, 0}},
        {"I3", 0, {1, 5, 0}},
        {"I3", 1, {1, 5, 0}},
    };
    for (const Row& row : rows) {
        VmInstance* instance = InstanceOf(row.name, row.use);
        ASSERT_NE(instance, nullptr) << row.name;
        VmVec3 p;
        instance->GetTransform().TransformPoint(p, VmVec3(1, 0, 0));
        EXPECT_NEAR(p.x, row.origin.x, 1e-5f) << row.name;
        EXPECT_NEAR(p.y, row.origin.y, 1e-5f) << row.name;
        EXPECT_NEAR(p.z, row.origin.z, 1e-5f) << row.name;
    }
    // Two uses, two instances, one node data; the transform instances
    // belong to the transformation's data.
    EXPECT_EQ(FindNamed("I3")->getNodeData()->instances.GetCount(), 2);
    EXPECT_EQ(FindNamed("T")->getNodeData()->instances.GetCount(), 1);
    EXPECT_EQ(InstanceOf("I0")->m_transformSource,
              host.Context().GetDefaultNode(QvTraversalState::TRANSFORMATION)->getNodeData()->instances.GetHead());
}

struct BoxRow {
    const char* world;
    VmVec3 minimum;
    VmVec3 maximum;
    VmVec3 centre;
};

TEST(Instances, BoxesOfNestedSeparators)
{
    const BoxRow rows[] = {
        {"Separator { WWWInline { bboxSize 2 2 2 } }", {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
        {"Separator { Translation { translation 10 0 0 } WWWInline { bboxSize 2 2 2 } }", {9, -1, -1}, {11, 1, 1},
         {10, 0, 0}},
        {"Separator { Separator { Translation { translation 4 0 0 } WWWInline { bboxSize 2 2 2 } } "
         "WWWInline { bboxSize 2 2 2 } }",
         {-1, -1, -1}, {5, 1, 1}, {2, 0, 0}},
        {"Separator { WWWInline { bboxSize 2 2 2 bboxCenter 5 0 0 } }", {-1, -1, -1}, {1, 1, 1}, {5, 0, 0}},
        {"Separator { Scale { scaleFactor 2 3 4 } Separator { WWWInline { bboxSize 2 2 2 } } }", {-2, -3, -4},
         {2, 3, 4}, {0, 0, 0}},
        // Nothing with a box: the point 0.
        {"Separator { Separator { } }", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // A world of one non-group node.
        {"DirectionalLight { }", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    SceneHost host(16, 16);
    for (const BoxRow& row : rows) {
        ASSERT_TRUE(host.LoadText(row.world)) << row.world;
        ASSERT_NE(host.m_sceneBox, nullptr);
        const VmBBox& box = *host.m_sceneBox;
        const float* expected[3] = {&row.minimum.x, &row.maximum.x, &row.centre.x};
        const float* actual[3] = {box.m_min, box.m_max, box.m_centre};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(actual[k][a], expected[k][a], 1e-5f) << row.world << " part " << k << " axis " << a;
    }
    // A world without a root measures as nothing, whatever came before.
    host.SetScene(nullptr);
    EXPECT_EQ(host.m_sceneBox->m_max[0], 0.0f);
    EXPECT_EQ(host.m_rootInstance, nullptr);
}

TEST(Instances, RootInstanceOfTheWorld)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { DEF L DirectionalLight { } }"));
    EXPECT_NE(dynamic_cast<VmSeparatorInstance*>(host.m_rootInstance), nullptr);
    EXPECT_EQ(host.Context().m_root, host.m_rootInstance);
    // A root that is no group: its own instance is the root.
    ASSERT_TRUE(host.LoadText("DirectionalLight { }"));
    EXPECT_NE(dynamic_cast<VmDirectionalLightInstance*>(host.m_rootInstance), nullptr);
    EXPECT_EQ(host.Context().m_root, host.m_rootInstance);
}

// Per-node data that says when it goes.
struct Watched : VmNodeData {
    explicit Watched(int* deleted) : counter(deleted) {}
    ~Watched() override { ++*counter; }
    int* counter;
};

TEST(Instances, ReleasePassFreesEveryNodeOnce)
{
    SceneHost host(16, 16);
    int deleted = 0;
    QvNode* root = ParseWorld(
        "Separator { Separator { DEF G Group { DEF A Info { } } } Separator { USE G } "
        "Unknown { fields [ SFFloat a ] a 1 DEF B Info { } } "
        "Switch { whichChild 5 DEF C Info { } DEF D Info { } DEF E Info { } } "
        "DEF H Group { DEF F Info { } } USE H }");
    ASSERT_NE(root, nullptr);
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        QvNode* node = FindNamed(name);
        ASSERT_NE(node, nullptr) << name;
        node->setNodeData(new Watched(&deleted));
    }
    QvNode* group = FindNamed("G");
    EXPECT_EQ(group->getRefCount(), 2);
    VmReleaseTree(&host, root);
    // The group's child once, the unknown node's child, the Switch's three,
    // and the child of a group used twice under one parent.
    EXPECT_EQ(deleted, 6);
}

TEST(Instances, ScreenRectOfABoxBehindTheCamera)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText(
        "Separator { PerspectiveCamera { position 0 0 10 } DEF Front WWWInline { bboxSize 2 2 2 } "
        "Translation { translation 0 0 20 } DEF Behind WWWInline { bboxSize 2 2 2 } }"));
    int offscreen = -1;
    VmInstance* front = InstanceOf("Front");
    RECT rect = front->GetScreenRect(&host.Context(), nullptr, &offscreen);
    EXPECT_EQ(offscreen, 0);
    EXPECT_LT(rect.left, 16);
    EXPECT_GT(rect.right, 16);
    InstanceOf("Behind")->GetScreenRect(&host.Context(), nullptr, &offscreen);
    EXPECT_EQ(offscreen, 1);
}

}  // namespace
