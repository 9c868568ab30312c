// Reading scenes: roots, DEF names and their repair, USE sharing, unknown
// nodes, field syntax.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

// Reads short scene texts with readBody and checks the tree that comes back: its root, names,
// shared nodes, unknown classes and field values. A text with one node gives that node as the
// root, and one with several gives a separator around them, so tests cast the root to the class
// they expect. The dictionary tests work on nodes made by hand and drop the references themselves.
// Two helpers serve the rest: one casts a node to a group, the other gives its type code.
QvGroup* group(QvNode* n) { return static_cast<QvGroup*>(n); }

// Gives -1 for a null node, so a scene without a root fits in the same table as the others.
int typeOf(QvNode* n)
{
    QvText t;
    return n ? n->getNodeType(t) : -1;
}

TEST(ReadScene, Roots)
{
    // A rootType of -1 stands for no root at all. An empty text or a lone comment is a valid
    // scene, not an error. "NULL Cube { }" shows that NULL counts towards having several roots
    // though it adds no child: the lone Cube gets a separator.
    struct Row {
        std::string body;
        int rootType;
        std::vector<int> children;
    } rows[] = {
        {"", -1, {}},
        {"# only a comment\n", -1, {}},
        {"Cube { }", QV_CUBE, {}},
        {"Cube { } Sphere { } Cone { }", QV_SEPARATOR, {QV_CUBE, QV_SPHERE, QV_CONE}},
        {"NULL Cube { }", QV_SEPARATOR, {QV_CUBE}},
        {"Group { Cube { } Sphere { } }", QV_GROUP, {QV_CUBE, QV_SPHERE}},
    };
    for (const Row& row : rows) {
        ReadResult r = readBody(row.body);
        EXPECT_TRUE(r.ok) << row.body;
        EXPECT_TRUE(r.reports.empty()) << row.body;
        EXPECT_EQ(typeOf(r.root), row.rootType) << row.body;
        // Rows without children skip this part, because their root is null or a Cube, and neither
        // may be cast to a group.
        if (!row.children.empty()) {
            ASSERT_NE(r.root, nullptr);
            std::vector<int> got;
            for (int i = 0; i < group(r.root)->childCount(); ++i)
                got.push_back(typeOf(group(r.root)->childAt(i)));
            EXPECT_EQ(got, row.children) << row.body;
        }
    }
}

TEST(ReadScene, SameTreeThroughAnyWhitespaceAndComments)
{
    // The first text has no more spaces than it needs; the second adds carriage returns, tabs, a
    // comment and a comma after the last list value.
    ReadResult a = readBody("Separator{Material{diffuseColor[1 0 0,0 1 0]}Cube{width 3}}");
    ReadResult b = readBody("Separator {\r\n  # a comment\r\n  Material { diffuseColor [ 1 0 0 , 0 1 0 , ] }\n"
                            "\tCube {\n\t\twidth\t3 }\n}\n");
    ASSERT_TRUE(a.ok && b.ok);
    // The trees are separate objects, so they are compared by the text written from them, where
    // the spacing of the input plays no part.
    EXPECT_EQ(written(a.root), written(b.root));
}

TEST(DefNames, Repair)
{
    // Characters that a name can't have become '_', so a+b gives a_b, while '.' and '-' may stay.
    // A name that starts with a digit or '-' gets a '_' in front and keeps that character: -x
    // gives _-x. Quotes let blanks and braces get as far as the name, where they are replaced too.
    struct Row {
        std::string written;
        std::string name;
    } rows[] = {
        {"Cube_1", "Cube_1"}, {"1abc", "_1abc"},   {"a+b", "a_b"},       {"-x", "_-x"},
        {"a.b-c", "a.b-c"},   {"\"q{u}o\"", "q_u_o"}, {"\"a b\"", "a_b"}, {"_", "_"},
    };
    for (const Row& row : rows) {
        ReadResult r = readBody("DEF " + row.written + " Cube { }");
        ASSERT_TRUE(r.ok) << row.written;
        // The only node of the text is the root itself, so its name can be read straight from
        // there.
        EXPECT_EQ(std::string(r.root->nodeName().getString()), row.name) << row.written;
    }
}

TEST(DefNames, NodeWithoutDefHasNoName)
{
    ReadResult r = readBody("Cube { }");
    EXPECT_TRUE(r.root->nodeName().isEmpty());
}

TEST(DefNames, DictionaryKeepsNodesInOrderAndForgetsDeletedOnes)
{
    // The names below go straight into the dictionary, so it must exist before the first
    // assignName.
    QvNode::initNameDictionary();
    QvNameRef name("SharedDictionaryName");
    QvCube* first = new QvCube;
    QvCube* second = new QvCube;
    first->assignName(name);
    second->assignName(name);
    // Has more room than the two nodes need, so an entry too many would show in the count.
    QvNode* nodes[4];
    ASSERT_EQ(QvNode::findNodesByName(name, nodes, 4), 2);
    EXPECT_EQ(nodes[0], first);
    EXPECT_EQ(nodes[1], second);
    // Drops the only reference; the deleted node must leave the list, and the second moves up to
    // index 0.
    first->removeReference();
    ASSERT_EQ(QvNode::findNodesByName(name, nodes, 4), 1);
    EXPECT_EQ(nodes[0], second);
    // A new name moves the node: it leaves the list of the old name, which is then empty.
    second->assignName(QvNameRef("OtherDictionaryName"));
    EXPECT_EQ(QvNode::findNodesByName(name, nodes, 4), 0);
    second->removeReference();
    EXPECT_EQ(QvNode::findNodesByName(QvNameRef("OtherDictionaryName"), nodes, 4), 0);
}

// Nodes of one name leave its list in whatever order they go; those left
// are found in the order they were named.
TEST(DefNames, NodesOfOneNameLeaveInAnyOrder)
{
    QvNode::initNameDictionary();
    // Being constexpr, it can be used in the lambdas below without a capture; with one they
    // wouldn't convert to plain function pointers.
    constexpr int kCount = 100;
    // Each function must give every index from 0 to 99 once. "Every other" gives 0, 2, up to 98 at
    // step 49, then 1 at step 50 and 99 at step 99. "From the middle out" gives 49, 50, 48, 51 and
    // ends with 0 and 99.
    const struct Row {
        const char* order;
        int (*at)(int step);  // the index of the node that goes at each step
    } rows[] = {
        {"first named first", [](int step) { return step; }},
        {"last named first", [](int step) { return kCount - 1 - step; }},
        {"every other, then the rest", [](int step) { return step < kCount / 2 ? 2 * step : 2 * (step - kCount / 2) + 1; }},
        {"from the middle out", [](int step) { return step % 2 ? kCount / 2 + step / 2 : kCount / 2 - 1 - step / 2; }},
    };
    QvNameRef name("SharedByManyNodes");
    for (const Row& row : rows) {
        std::vector<QvNode*> made;
        for (int i = 0; i < kCount; ++i) {
            made.push_back(new QvInfo);
            made.back()->assignName(name);
        }
        std::vector<bool> gone(kCount, false);
        for (int step = 0; step < kCount; ++step) {
            int at = row.at(step);
            // Checks the order function itself: an index given twice would release a node that is
            // already deleted.
            ASSERT_TRUE(at >= 0 && at < kCount && !gone[size_t(at)]) << row.order << " step " << step;
            made[size_t(at)]->removeReference();
            gone[size_t(at)] = true;
            // Built anew at each step by going through the nodes in the order they were named,
            // which is the order the dictionary must give.
            std::vector<QvNode*> left;
            for (int i = 0; i < kCount; ++i)
                if (!gone[size_t(i)])
                    left.push_back(made[size_t(i)]);
            QvNode* found[kCount];
            // After the last step nothing is left and the count must be 0, so the next row starts
            // with an unused name. The array has room for all nodes, so the count is never cut
            // short.
            ASSERT_EQ(QvNode::findNodesByName(name, found, kCount), int32_t(left.size())) << row.order << " step " << step;
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_EQ(found[i], left[i]) << row.order << " step " << step << " node " << i;
        }
    }
}

TEST(DefUse, UseSharesTheNodeAndCountsReferences)
{
    ReadResult r = readBody("Separator { DEF Box Cube { width 4 } USE Box Group { USE Box } }");
    ASSERT_TRUE(r.ok);
    QvGroup* root = group(r.root);
    ASSERT_EQ(root->childCount(), 3);
    // Both uses are compared with this pointer: USE must give the same node, not a copy with equal
    // values.
    QvNode* box = root->childAt(0);
    EXPECT_EQ(root->childAt(1), box);
    EXPECT_EQ(group(root->childAt(2))->childAt(0), box);
    // Two places in the root and one in the inner group make 3. The reader's own bookkeeping must
    // leave no reference behind, or the node would never be deleted.
    EXPECT_EQ(box->getRefCount(), 3);
    EXPECT_FLOAT_EQ(static_cast<QvCube*>(box)->width.value, 4.0f);
}

TEST(DefUse, LaterDefReplacesTheEntry)
{
    ReadResult r = readBody("DEF X Cube { } DEF X Sphere { } USE X");
    ASSERT_TRUE(r.ok);
    // The children are Cube, Sphere and the USE, so index 2 shows that the name now stands for the
    // later node.
    EXPECT_EQ(typeOf(group(r.root)->childAt(2)), QV_SPHERE);
}

TEST(DefUse, UseIsLimitedToItsOwnText)
{
    ReadResult first = readBody("DEF OnlyHere Cube { }");
    ASSERT_TRUE(first.ok);
    // The first result is still in scope, yet its name isn't found: USE looks only at names
    // defined in the text being read.
    ReadResult second = readBody("Separator { USE OnlyHere }");
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.reports, std::vector<std::string>{report("Unknown reference \"OnlyHere\"", 2)});
}

TEST(DefUse, UseOfAnEnclosingNodeIsAnUnknownReference)
{
    // The node is still being read, so it is no defined node yet; the tree
    // never holds itself.
    ReadResult r = readBody("DEF Outer Separator { Group { USE Outer } }");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reports, std::vector<std::string>{report("Unknown reference \"Outer\"", 2)});
    // Once read, the same name may be used.
    ReadResult after = readBody("DEF Outer Separator { Cube { } } USE Outer");
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(group(after.root)->childAt(1), group(after.root)->childAt(0));
}

TEST(UnknownNodes, EmptyBody)
{
    // With an empty body an unknown class needs no fields description; values in the body without
    // one would make the read fail.
    ReadResult r = readBody("Foo { }");
    ASSERT_TRUE(r.ok);
    QvText type;
    EXPECT_EQ(r.root->getNodeType(type), QV_UNKNOWN_NODE);
    // The type name is the same for unknown nodes of any class; the name from the text comes from
    // getClassName.
    EXPECT_STREQ(type.getString(), "QvUnknownNode");
    auto* u = static_cast<QvUnknownNode*>(r.root);
    EXPECT_STREQ(u->getClassName(), "Foo");
    EXPECT_FALSE(u->isBuiltIn());
    // The node has a table even though no field was declared, so callers can loop over it without
    // a special case.
    EXPECT_EQ(u->getFieldTable()->getNumFields(), 0);
    EXPECT_EQ(u->childCount(), 0);
}

TEST(UnknownNodes, DeclaredFieldsValuesAndChildren)
{
    // The values come in the opposite order to the declarations, so they must be matched by name
    // and not by position.
    ReadResult r = readBody(
        "Foo { fields [ SFFloat size, MFLong ids ] ids [ 4, 5 ] size 0.5 Cube { } }");
    ASSERT_TRUE(r.ok) << (r.reports.empty() ? "" : r.reports[0]);
    auto* u = static_cast<QvUnknownNode*>(r.root);
    QvFieldTable* t = u->getFieldTable();
    ASSERT_EQ(t->getNumFields(), 2);
    EXPECT_STREQ(t->getFieldName(0).getString(), "size");
    EXPECT_STREQ(t->getFieldName(1).getString(), "ids");
    // The casts rely on the declared types: index 0 is the SFFloat, index 1 the MFLong.
    auto* size = static_cast<QvSFFloat*>(t->getField(u, 0));
    auto* ids = static_cast<QvMFLong*>(t->getField(u, 1));
    EXPECT_FLOAT_EQ(size->value, 0.5f);
    // Reading a value clears the default mark.
    EXPECT_FALSE(size->isDefault());
    ASSERT_EQ(ids->num, 2);
    EXPECT_EQ(ids->values[0], 4);
    EXPECT_EQ(ids->values[1], 5);
    // Cube names no declared field, so it ends the fields and begins the children.
    ASSERT_EQ(u->childCount(), 1);
    EXPECT_EQ(typeOf(u->childAt(0)), QV_CUBE);
}

TEST(UnknownNodes, NestedUnknownNodesKeepTheirOwnFields)
{
    ReadResult r = readBody("Outer { fields [ SFLong a ] a 1 Inner { fields [ SFString b ] b hello } }");
    ASSERT_TRUE(r.ok);
    auto* outer = static_cast<QvUnknownNode*>(r.root);
    auto* inner = static_cast<QvUnknownNode*>(outer->childAt(0));
    // Built-in nodes share a table per class, but unknown nodes each need their own, since every
    // body declares its own fields.
    ASSERT_NE(outer->getFieldTable(), inner->getFieldTable());
    EXPECT_STREQ(outer->getFieldTable()->getFieldName(0).getString(), "a");
    EXPECT_STREQ(inner->getFieldTable()->getFieldName(0).getString(), "b");
    EXPECT_EQ(static_cast<QvSFLong*>(outer->getFieldTable()->getField(outer, 0))->value, 1);
    // A string of one word can be given without quotes.
    EXPECT_STREQ(static_cast<QvSFString*>(inner->getFieldTable()->getField(inner, 0))->value.getString(), "hello");
}

TEST(UnknownNodes, FieldsOfEveryTypeAndUndeclaredEnumerations)
{
    // Declares fourteen field types, with a comma after the last, and gives values to four of
    // them. No names were declared for the enumeration and the bit mask, so any word must be taken
    // there: ANYTHING, ONE and TWO.
    ReadResult r = readBody(
        "Thing { fields [ SFBool b, SFColor c, SFEnum e, SFBitMask m, SFImage i, SFMatrix x, SFRotation r,"
        " SFVec2f v2, SFVec3f v3, MFColor mc, MFFloat mf, MFString ms, MFVec2f m2, MFVec3f m3, ] "
        "e ANYTHING m ( ONE | TWO ) i 1 1 1 0x7f ms [ \"a\", b ] }");
    ASSERT_TRUE(r.ok) << (r.reports.empty() ? "" : r.reports[0]);
    EXPECT_EQ(static_cast<QvUnknownNode*>(r.root)->getFieldTable()->getNumFields(), 14);
}

// Past a handful of fields a table finds names through a map; the fields
// read the same on either side of that, a name declared twice keeps its
// first field, and a word that names no declared field still ends the
// fields and begins the children.
TEST(UnknownNodes, ManyDeclaredFieldsEachTakeTheirValue)
{
    for (int count : {3, 14, 15, 40, 5000}) {  // 14 + 2 fields searched in order, 15 + 2 by the map
        // The name "twice" is declared first as an SFLong and last as an SFFloat, with the
        // numbered fields between them.
        std::string body = "Gadget { fields [ SFLong twice";
        for (int i = 0; i < count; ++i)
            body += ", SFLong f" + std::to_string(i);
        body += ", SFFloat twice ]";
        // Gives a value to every second field, from the last one down. With a count of 3, f2 gets
        // 6 and f0 gets 0, while f1 keeps its default.
        for (int i = count - 1; i >= 0; i -= 2)
            body += " f" + std::to_string(i) + " " + std::to_string(3 * i);
        body += " twice 7 Cube { } }";
        ReadResult r = readBody(body);
        ASSERT_TRUE(r.ok) << count << ": " << (r.reports.empty() ? "" : r.reports[0]);
        auto* u = static_cast<QvUnknownNode*>(r.root);
        QvFieldTable* t = u->getFieldTable();
        // The second "twice" still takes a place in the table, though its name leads to the first.
        ASSERT_EQ(t->getNumFields(), count + 2) << count;
        for (int i = 0; i < count; ++i) {
            auto* f = static_cast<QvSFLong*>(t->findField(u, QvNameRef(("f" + std::to_string(i)).c_str())));
            // The first "twice" has index 0, so f0 is at index 1.
            ASSERT_EQ(f, t->getField(u, i + 1)) << count << ", field " << i;
            // Repeats the choice of the loop that wrote the values: with a count of 14 it holds
            // for 13, 11 and so on down to 1, and not for 0.
            const bool given = (count - 1 - i) % 2 == 0;
            EXPECT_EQ(f->isDefault(), !given) << count << ", field " << i;
            if (given) {
                EXPECT_EQ(f->value, 3 * i) << count << ", field " << i;
            }
        }
        EXPECT_EQ(t->findField(u, QvNameRef("twice")), t->getField(u, 0)) << count;
        // The 7 went to the first field of that name, which is why the cast is to an SFLong.
        EXPECT_EQ(static_cast<QvSFLong*>(t->getField(u, 0))->value, 7) << count;
        EXPECT_EQ(t->findField(u, QvNameRef("Cube")), nullptr) << count;
        ASSERT_EQ(u->childCount(), 1) << count;
        EXPECT_EQ(typeOf(u->childAt(0)), QV_CUBE) << count;
    }
}

// "n" + A + A for any 24-character A: names a shift-and-XOR hash made alike.
// Each is its own name, and each USE finds its own node.
TEST(DefUse, NamesOnceAlikeUnderTheHashStayApart)
{
    constexpr int kNames = 3000;
    std::string body = "Separator {\n";
    // Makes 49 characters: the 'n' and twice the same 24, an 'A' with the number padded to 23
    // digits. The repeated half is what made the hashes alike, so its length must not change.
    auto name = [](int i) {
        char a[32];
        std::snprintf(a, sizeof a, "A%023d", i);
        return "n" + std::string(a) + a;
    };
    // The string holds the node's number, so a node can be told apart by its content as well as
    // its address.
    for (int i = 0; i < kNames; ++i)
        body += "DEF " + name(i) + " Info { string \"" + std::to_string(i) + "\" }\n";
    // The uses run backwards, so a reader that just paired uses with definitions in order would
    // fail.
    for (int i = kNames - 1; i >= 0; --i)
        body += "USE " + name(i) + "\n";
    ReadResult r = readBody(body + "}\n");
    ASSERT_TRUE(r.ok) << (r.reports.empty() ? "" : r.reports[0]);
    QvGroup* root = group(r.root);
    ASSERT_EQ(root->childCount(), 2 * kNames);
    for (int i = 0; i < kNames; ++i) {
        // The definitions are children 0 to 2999. The first USE is child 3000 and names node 2999:
        // 6000 - 1 - 2999 = 3000.
        QvNode* used = root->childAt(2 * kNames - 1 - i);
        ASSERT_EQ(used, root->childAt(i)) << name(i);
        EXPECT_STREQ(used->nodeName().getString(), name(i).c_str());
        // Shows that the shared node is really number i, and not one that two names both led to.
        EXPECT_STREQ(static_cast<QvInfo*>(used)->string.value.getString(), std::to_string(i).c_str());
    }
}

TEST(Fields, BuiltInNodeIgnoresAFieldsDescription)
{
    // The description is read and passed over, and height still goes to the class's own field.
    ReadResult r = readBody("Cone { fields [ SFFloat height ] height 3 }");
    ASSERT_TRUE(r.ok);
    auto* cone = static_cast<QvCone*>(r.root);
    EXPECT_FLOAT_EQ(cone->height.value, 3.0f);
    // The count stays that of the class; a field added from the description would make it 4.
    EXPECT_EQ(cone->getFieldTable()->getNumFields(), 3);
}

TEST(Fields, DefaultMarkers)
{
    // A '~' in place of a value leaves the default, while one after a value keeps that value. The
    // field depth is given twice, and the later value stands.
    ReadResult r = readBody("Separator { Cube { width ~ height 3 ~ depth 4 depth 5 } }");
    ASSERT_TRUE(r.ok);
    auto* cube = static_cast<QvCube*>(group(r.root)->childAt(0));
    EXPECT_TRUE(cube->width.isDefault());
    EXPECT_FLOAT_EQ(cube->width.value, 2.0f);
    // The '~' after the 3 doesn't turn the field back into a default one.
    EXPECT_FALSE(cube->height.isDefault());
    EXPECT_FLOAT_EQ(cube->height.value, 3.0f);
    EXPECT_FLOAT_EQ(cube->depth.value, 5.0f);
}

TEST(Fields, MultipleValueLists)
{
    // A single value needs no brackets, and a comma may follow the last value. "[ ]" must really
    // empty the list, as a new LOD starts with one range value.
    struct Row {
        std::string value;
        std::vector<float> values;
    } rows[] = {
        {"7", {7}},
        {"[ ]", {}},
        {"[ 1, 2, 3, ]", {1, 2, 3}},
        {"[1,2,3]", {1, 2, 3}},
        {"[ 4 ]", {4}},
    };
    for (const Row& row : rows) {
        ReadResult r = readBody("LOD { range " + row.value + " }");
        ASSERT_TRUE(r.ok) << row.value;
        auto* lod = static_cast<QvLOD*>(r.root);
        // Built from num alone, so an empty list compares equal whatever buffer the field still
        // has.
        EXPECT_EQ(std::vector<float>(lod->range.values, lod->range.values + lod->range.num), row.values) << row.value;
    }
}

TEST(Fields, LongerThenShorterListKeepsTheLastList)
{
    ReadResult r = readBody("Coordinate3 { point [ 1 1 1, 2 2 2, 3 3 3 ] point [ 9 8 7 ] }");
    ASSERT_TRUE(r.ok);
    auto* c = static_cast<QvCoordinate3*>(r.root);
    // The second list replaces the first and isn't added to it; the count must go down from 3 to
    // 1.
    ASSERT_EQ(c->point.num, 1);
    // Points lie flat in the array, three floats to a point.
    EXPECT_EQ(std::vector<float>(c->point.values, c->point.values + 3), (std::vector<float>{9, 8, 7}));
}

TEST(Fields, LongListReadsEveryValue)
{
    // Value i stands at index i, and the closing -1 makes 100001 values, enough for the list to
    // outgrow a small starting buffer.
    std::string list = "[";
    for (int i = 0; i < 100000; ++i)
        list += std::to_string(i) + ", ";
    list += "-1 ]";
    ReadResult r = readBody("IndexedFaceSet { coordIndex " + list + " }");
    ASSERT_TRUE(r.ok);
    auto* f = static_cast<QvIndexedFaceSet*>(r.root);
    ASSERT_EQ(f->coordIndex.num, 100001);
    EXPECT_EQ(f->coordIndex.values[99999], 99999);
    EXPECT_EQ(f->coordIndex.values[100000], -1);
}

TEST(Fields, Bools)
{
    // The field result has no meaning in rows that fail. Only 0, 1 and the two words in capitals
    // are accepted.
    struct Row {
        std::string value;
        bool ok;
        int32_t result;
    } rows[] = {{"0", true, 0}, {"1", true, 1}, {"TRUE", true, 1}, {"FALSE", true, 0}, {"2", false, 0},
                {"true", false, 0}};
    for (const Row& row : rows) {
        ReadResult r = readBody("SpotLight { on " + row.value + " }");
        EXPECT_EQ(r.ok, row.ok) << row.value;
        if (row.ok) {
            EXPECT_EQ(static_cast<QvSpotLight*>(r.root)->on.value, row.result) << row.value;
        }
    }
}

TEST(Fields, BitMasks)
{
    // Names in parentheses are combined bit by bit: TOP (2) and BOTTOM (4) of a Cylinder give 6.
    // Empty parentheses are valid and give 0, and a single name needs none.
    struct Row {
        std::string node;
        int32_t value;
    } rows[] = {
        {"Cone { parts ( SIDES | BOTTOM ) }", 3},
        {"Cone { parts ( SIDES ) }", 1},
        {"Cone { parts SIDES }", 1},
        {"Cone { parts ( ) }", 0},
        {"Cylinder { parts ( TOP | BOTTOM ) }", 6},
        {"FontStyle { style ( BOLD | ITALIC ) }", 6},
        {"FontStyle { style NONE }", 1},
    };
    for (const Row& row : rows) {
        ReadResult r = readBody(row.node);
        ASSERT_TRUE(r.ok) << row.node;
        QvFieldTable* t = r.root->getFieldTable();
        // Finds the field by name, since FontStyle calls its bit mask "style" and the other two
        // classes "parts".
        QvField* f = t->findField(r.root, QvNameRef(typeOf(r.root) == QV_FONT_STYLE ? "style" : "parts"));
        EXPECT_EQ(static_cast<QvSFBitMask*>(f)->value, row.value) << row.node;
    }
}

TEST(Fields, ImagePixels)
{
    // The numbers are width, height and components, then one number for each pixel.
    ReadResult r = readBody("Texture2 { image 2 1 3 0xFF0000 0x00FF00 }");
    ASSERT_TRUE(r.ok);
    auto* t = static_cast<QvTexture2*>(r.root);
    ASSERT_EQ(t->image.size[0], 2);
    ASSERT_EQ(t->image.size[1], 1);
    ASSERT_EQ(t->image.numComponents, 3);
    // Each pixel is split into bytes from the high end, so 0xFF0000 gives FF, 00, 00; the size is
    // 2 * 1 * 3 = 6 bytes.
    EXPECT_EQ(std::vector<uint8_t>(t->image.bytes, t->image.bytes + 6),
              (std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF, 0}));
    EXPECT_FALSE(t->image.isDefault());
}

TEST(Fields, TextureWithFileNameIgnoresImage)
{
    // The file name comes after the image here, so the image must be set aside even though it was
    // read first.
    ReadResult r = readBody("Texture2 { image 1 1 1 0x80 filename \"wood.gif\" }");
    ASSERT_TRUE(r.ok);
    auto* t = static_cast<QvTexture2*>(r.root);
    // The image is only marked as default: its pixel is still stored, as the next check shows.
    EXPECT_TRUE(t->image.isDefault());
    EXPECT_EQ(t->image.bytes[0], 0x80);
    EXPECT_STREQ(t->filename.value.getString(), "wood.gif");
}

TEST(Fields, GroupFieldsThenChildren)
{
    ReadResult a = readBody("Separator { renderCulling ON Cube { } }");
    ASSERT_TRUE(a.ok);
    auto* s = static_cast<QvSeparator*>(a.root);
    EXPECT_EQ(s->renderCulling.value, QvSeparator::ON);
    EXPECT_EQ(s->childCount(), 1);
    ReadResult b = readBody("Separator { Cube { } }");
    s = static_cast<QvSeparator*>(b.root);
    // Without a value in the text the field holds AUTO and counts as default, so the ON of the
    // first scene hasn't leaked into this one.
    EXPECT_EQ(s->renderCulling.value, QvSeparator::AUTO);
    EXPECT_TRUE(s->renderCulling.isDefault());
    // Groups with neither fields nor children are valid.
    ReadResult c = readBody("Group { } TransformSeparator { }");
    EXPECT_TRUE(c.ok);
}

}  // namespace
