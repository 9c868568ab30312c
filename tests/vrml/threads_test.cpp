// Two worlds read at once on two threads share the name table, the node-name
// dictionary and the class tables safely, from fresh class tables on.
#include <gtest/gtest.h>

#include <thread>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

std::string worldOf(int thread)
{
    std::string w = kHeader;
    w += "Separator {\n";
    for (int i = 0; i < 300; ++i) {
        std::string n = std::to_string(i);
        w += "DEF T" + std::to_string(thread) + "_" + n + " Separator { Material { diffuseColor 1 0 0 } "
             "ShapeHints { faceType CONVEX } Cone { parts SIDES } FontStyle { style BOLD } "
             "Coordinate3 { point [ 0 0 0, 1 1 1 ] } IndexedFaceSet { coordIndex [ 0, 1, -1 ] } "
             "Shared_" + n + " { fields [ SFLong v ] v " + n + " } }\n";
    }
    w += "}\n";
    return w;
}

TEST(Threads, TwoWorldsReadAtOnce)
{
    // No node is alive here: start from fresh tables so that the first nodes
    // of every class are made on the two threads at the same time.
    QvReaderCleanup();
    QvNode::initNameDictionary();
    std::string worlds[2] = {worldOf(0), worldOf(1)};
    std::string texts[2];
    bool ok[2] = {false, false};
    for (int round = 0; round < 5; ++round) {
        std::thread threads[2];
        for (int t = 0; t < 2; ++t) {
            threads[t] = std::thread([&, t] {
                std::istringstream in(worlds[t]);
                VmStreamSource source(&in);
                QvNode* root = nullptr;
                ok[t] = QvReadScene(&source, root);
                std::ostringstream out;
                if (root)
                    root->write(out);
                texts[t] = out.str();
                QvReleaseTree(root);
            });
        }
        for (std::thread& th : threads)
            th.join();
        for (int t = 0; t < 2; ++t)
            ASSERT_TRUE(ok[t]);
        EXPECT_EQ(texts[0], texts[1]);
        EXPECT_NE(texts[0].find("\t\tCone {\n\t\t\tparts\t(SIDES)\n"), std::string::npos);
    }
    // Each class built one table, its enumerations entered once.
    QvCone cone;
    const int32_t* values;
    const QvNameRef* names;
    EXPECT_EQ(cone.getFieldTable()->findEnum(QvNameRef("Part"), values, names), 3);
    EXPECT_EQ(cone.getFieldTable()->getNumFields(), 3);
}

}  // namespace
