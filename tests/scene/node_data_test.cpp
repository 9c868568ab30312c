// Per-node data: face-set validity, texture transforms, iterators, the data
// each pass makes, and inline worlds asked for once per node; the node type
// codes the passes go by.
#include <gtest/gtest.h>

#include "SceneHost.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"
#include "vrml/QvUnknownNode.h"

namespace {

struct FacesRow {
    const char* coordIndex;
    int valid;
};

TEST(NodeData, FaceSetValidityUnderFivePoints)
{
    // With five points the good indices are 0 to 4, so 5 fails, and so does -2, since -1 is the
    // only negative value accepted. A face needs three corners: 0, 1, -1 fails, and so does a list
    // of nothing but -1. The end mark may be missing after 0, 1, 2, 3, yet 0, 1, 2 alone is
    // refused, as is a lone 3 left over after a finished face.
    const FacesRow rows[] = {
        {"0, 1, 2, -1", 1},
        {"0, 1, 2", 0},
        {"0, 1, -1, 2, 3, 4, -1", 0},
        {"0, 1, 2, -1, 3", 0},
        {"0, 1, 5, -1", 0},
        {"0, 1, 2, 3", 1},
        {"0, 1, -2, 3", 0},
        {"-1, -1, -1, -1", 0},
        {"0, 1, 2, -1, 2, 3, 4, -1", 1},
    };
    SceneHost host(16, 16);
    for (const FacesRow& row : rows) {
        QvNode* root = ParseWorld(std::string("Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 2 0 ] } "
                                              "DEF F IndexedFaceSet { coordIndex [ ") +
                                  row.coordIndex + " ] } }");
        ASSERT_NE(root, nullptr) << row.coordIndex;
        QvIndexedFaceSet* faces = static_cast<QvIndexedFaceSet*>(FindNamed("F"));
        EXPECT_EQ(VmFaceSetData::CheckFaces(faces->coordIndex, 5), row.valid) << row.coordIndex;
        // Each row's tree is released before the next row defines F again.
        VmReleaseTree(&host, root);
    }
    // Without a Coordinate3 in force the faces are invalid.
    QvNode* root = ParseWorld("DEF F IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }");
    // This state has traversed nothing, so no coordinates are in force when the face-set data is
    // built from it. The face set is the root itself here, which is why root can be cast directly.
    VmBuildState state(&host);
    VmFaceSetData data(static_cast<QvIndexedFaceSet*>(root), &state);
    EXPECT_EQ(data.m_facesValid, 0);
    VmReleaseTree(&host, root);
}

// A transform's fields as text, a texture point to put through it, and the point expected back.
struct TexRow {
    const char* transform;
    float s, t;
    float expectedS, expectedT;
};

TEST(NodeData, TextureTransform)
{
    // Scaling works about the centre: (1 - 0.5) * 2 + 0.5 = 1.5. Translation is added, 0.25 + 1 =
    // 1.25, and a quarter turn takes (1, 0) to (0, 1).
    const TexRow rows[] = {
        {"", 0.3f, 0.7f, 0.3f, 0.7f},
        {"scaleFactor 2 2 center 0.5 0.5", 1, 1, 1.5f, 1.5f},
        {"translation 1 0", 0.25f, 0.5f, 1.25f, 0.5f},
        {"rotation 1.5707963", 1, 0, 0, 1},
    };
    for (const TexRow& row : rows) {
        QvNode* node = ParseWorld(std::string("Texture2Transform { ") + row.transform + " }");
        ASSERT_NE(node, nullptr);
        VmTexTransformData data(static_cast<QvTexture2Transform*>(node));
        // Apply changes its arguments in place, so it gets copies and the row stays as it was.
        float s = row.s;
        float t = row.t;
        data.Apply(s, t);
        EXPECT_NEAR(s, row.expectedS, 1e-6f) << row.transform;
        EXPECT_NEAR(t, row.expectedT, 1e-6f) << row.transform;
        // Only the row with no fields leaves every default in place, and only that one must be
        // marked as identity.
        EXPECT_EQ(data.m_identity, row.transform[0] == '\0' ? 1 : 0) << row.transform;
        node->removeReference();
    }
}

// Counts its visits and refuses at the one numbered stopAt: with stopAt 2 the first visit returns
// 1 to go on and the second returns 0. The default of 100 is more than this test ever reaches.
class CountingIter : public VmNodeDataIter {
public:
    int Visit(VmInstance*) override { return ++visits < stopAt ? 1 : 0; }
    int visits = 0;
    int stopAt = 100;
};

TEST(NodeData, IteratorsStopAtTheFirstRefusal)
{
    VmNodeData data;
    CountingIter iter;
    iter.SetData(&data);
    // A walk over an empty list counts as completed, so it returns 1 without a visit.
    EXPECT_EQ(iter.ForEachInstance(), 1);
    EXPECT_EQ(iter.ForEachDependent(), 1);
    EXPECT_EQ(iter.visits, 0);
    VmInstance a;
    VmInstance b;
    VmInstance c;
    data.AddDependent(&a);
    data.AddDependent(&b);
    data.AddDependent(&c);
    // The same instance may be entered twice; the list is now a, b, c, b.
    data.AddDependent(&b);
    iter.stopAt = 2;
    // The refusal comes back as the result of the walk, and c and the second b are not visited.
    // The count starts from 0 because the empty walks above added nothing.
    EXPECT_EQ(iter.ForEachDependent(), 0);
    EXPECT_EQ(iter.visits, 2);
    // Taking an instance out removes one entry of it a call, the first.
    data.RemoveDependent(&b);
    // a, b, c, b has become a, c, b: the later entry of b is still at the tail. The second call
    // leaves a, c.
    EXPECT_EQ(data.dependents.GetCount(), 3);
    EXPECT_EQ(data.dependents.GetTail(), &b);
    data.RemoveDependent(&b);
    EXPECT_EQ(data.dependents.GetCount(), 2);
    EXPECT_EQ(data.dependents.GetHead(), &a);
    EXPECT_EQ(data.dependents.GetTail(), &c);
}

// For one pass, whether the material and the cube get node data and whether the texture becomes
// the top texture element of the state.
struct PassRow {
    int mode;
    bool materialData;
    bool textureElement;
    bool cubeData;
};

TEST(NodeData, WhatEachPassMakes)
{
    const PassRow rows[] = {
        {VmTraversalState::MODE_SCAN, true, true, false},
        {VmTraversalState::MODE_FETCH, true, false, false},
        {VmTraversalState::MODE_BUILD, true, true, true},
    };
    SceneHost host(16, 16);
    for (const PassRow& row : rows) {
        // A Group does not restore the state when it ends, as a Separator would, so the texture
        // element can still be seen after the traversal.
        QvNode* root = ParseWorld("Group { DEF M Material { } DEF T Texture2 { } DEF C Cube { } }");
        ASSERT_NE(root, nullptr);
        VmTraversalState* state;
        if (row.mode == VmTraversalState::MODE_SCAN)
            state = new VmSceneScanState(&host);
        else if (row.mode == VmTraversalState::MODE_FETCH)
            state = new VmFetchState(&host, "file:world.wrl");
        else
            state = new VmBuildState(&host);
        root->traverse(state);
        EXPECT_EQ(FindNamed("M")->getNodeData() != nullptr, row.materialData) << row.mode;
        EXPECT_EQ(state->GetTop(QvTraversalState::TEXTURE) == FindNamed("T"), row.textureElement) << row.mode;
        EXPECT_EQ(FindNamed("C")->getNodeData() != nullptr, row.cubeData) << row.mode;
        // The build pass leaves a tree of instances that its caller has to delete. It is fetched
        // while the state still exists and goes before the nodes it was made from; for the other
        // passes the cast gives null.
        if (VmBuildState* build = dynamic_cast<VmBuildState*>(state))
            delete build->GetRootInstance();
        delete state;
        VmReleaseTree(&host, root);
    }
}

// The node name must be exactly Shading for the hint to be pushed, while the string is matched
// without regard to case. An unknown string such as gouraud is still pushed, with the code
// SHADING_OTHER. Under the name shading nothing is pushed and even flat gives SHADING_OTHER,
// though the node gets its data all the same.
TEST(NodeData, InfoShadingCodes)
{
    struct Row {
        const char* info;
        bool pushed;
        int code;
    } rows[] = {
        {"DEF Shading Info { string \"FLAT\" }", true, VmInfoData::SHADING_FLAT},
        {"DEF Shading Info { string \"none\" }", true, VmInfoData::SHADING_NONE},
        {"DEF Shading Info { string \"Smooth\" }", true, VmInfoData::SHADING_SMOOTH},
        {"DEF Shading Info { string \"gouraud\" }", true, VmInfoData::SHADING_OTHER},
        {"DEF shading Info { string \"flat\" }", false, VmInfoData::SHADING_OTHER},
    };
    SceneHost host(16, 16);
    for (const auto& row : rows) {
        QvNode* root = ParseWorld(row.info);
        ASSERT_NE(root, nullptr);
        VmSceneScanState state(&host);
        root->traverse(&state);
        EXPECT_EQ(state.GetTop(QvTraversalState::SHADING_HINT) == root, row.pushed) << row.info;
        VmInfoData* data = dynamic_cast<VmInfoData*>(root->getNodeData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_shading, row.code) << row.info;
        VmReleaseTree(&host, root);
    }
}

TEST(NodeData, InlineAskedForOncePerNode)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { DEF W WWWInline { name \"a.wrl\" } USE W }"));
    VmInlineData* data = dynamic_cast<VmInlineData*>(FindNamed("W")->getNodeData());
    ASSERT_NE(data, nullptr);
    // Loading the text builds the node's data but asks for nothing; the request is left to the
    // fetch pass.
    EXPECT_EQ(data->m_requested, 0);
    VmFetchState fetch(&host, "file:world.wrl");
    // The traversal meets the one node twice, by DEF and by USE, and both share this data, so the
    // mark must stand at 1 afterwards and not at 2.
    host.m_root->traverse(&fetch);
    EXPECT_EQ(data->m_requested, 1);
}

// The code of a node is its class's, asked again and again (kept after the
// first time).
TEST(NodeData, NodeTypesAreThoseTheNodesGive)
{
    QvGroup group;
    QvSeparator separator;
    QvWWWInline inlineWorld;
    QvUnknownNode unknown;
    QvIndexedFaceSet faces;
    QvCoordinate3 points;
    QvMaterial material;
    QvTransform transform;
    QvPerspectiveCamera camera;
    QvSpotLight light;
    const QvNode* nodes[] = {&group, &separator, &inlineWorld, &unknown, &faces,
                             &points, &material, &transform, &camera, &light};
    // The first round may work the codes out; the later rounds must get the same answers from what
    // was kept, with nodes of other classes asked about in between.
    for (int round = 0; round < 3; ++round) {
        for (const QvNode* node : nodes) {
            QvText name;
            const int code = node->getNodeType(name);
            EXPECT_EQ(VmNodeType(node), code) << name.getString() << ", round " << round;
        }
    }
}

}  // namespace
