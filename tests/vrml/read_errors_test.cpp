// Read errors: each fault gives its exact reports with the line they occurred
// at, and the read succeeds or fails as the reader's rules say.
#include <gtest/gtest.h>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

// Feeds faulty scene texts to readBody and compares the result flag and the reports, in order,
// with what is expected. Most faults are rows of one table, and report() turns a message and line
// into the full text the reader gives. The tests after the table cover what rows can't show well:
// the length limit of a report, the skipping of a failed body, the nodes kept when a later one
// fails, and the limit on nesting.
struct ErrorRow {
    const char* what;
    std::string body;  // after the header line, which is line 1
    // Can be true in a row that has reports: a fault after the first top-level node leaves the
    // read successful.
    bool ok;
    // Order counts: the fault in the value comes first, then the field that contained it.
    std::vector<std::pair<std::string, int>> reports;  // message, line
};

TEST(ReadErrors, ExactTextsAndLines)
{
    const ErrorRow rows[] = {
        {"unknown field", "Cube {\n  size 2\n}\n", false, {{"Unknown field \"size\"", 3}}},
        {"unknown class", "Foo { 1 2 3 }\n", false, {{"Unknown class \"Foo\"", 2}}},
        {"unknown class with a field name", "Foo { bar 1 }\n", false, {{"Unknown class \"Foo\"", 2}}},
        {"bad SFBool word",
         "DirectionalLight { on true }\n",
         false,
         {{"Unknown value (\"true\") for QvSFBool (must be TRUE or FALSE)", 2},
          {"Couldn't read value for field \"on\"", 2}}},
        {"bad SFBool number",
         "PointLight { on 2 }\n",
         false,
         {{"Illegal value for QvSFBool: 2 (must be 0 or 1)", 2}, {"Couldn't read value for field \"on\"", 2}}},
        {"list without commas",
         "Coordinate3 { point [ 0 0 0\n 1 1 1 ] }\n",
         false,
         {{"Expected ',' or ']' but got '1' while reading value 1", 3}, {"Couldn't read value for field \"point\"", 3}}},
        {"list value that is no number",
         "IndexedFaceSet { coordIndex [ 0, 1, x ] }\n",
         false,
         {{"Couldn't read value 3 of field", 2}, {"Couldn't read value for field \"coordIndex\"", 2}}},
        {"bit mask name unknown",
         "Cone { parts ( SIDES | TOP ) }\n",
         false,
         {{"Unknown QvSFBitMask bit mask value \"TOP\"", 2}, {"Couldn't read value for field \"parts\"", 2}}},
        {"bit mask separator",
         "Cone { parts ( SIDES , BOTTOM ) }\n",
         false,
         {{"Expected '|' or ')', got ',' in QvSFBitMask value", 2}, {"Couldn't read value for field \"parts\"", 2}}},
        {"bit mask at the end of the input",
         "Cone { parts ( SIDES",
         false,
         {{"EOF reached before ')' in QvSFBitMask value", 2}, {"Couldn't read value for field \"parts\"", 2}}},
        {"single bit mask name unknown",
         "Cylinder { parts LID }\n",
         false,
         {{"Unknown QvSFBitMask bit mask value \"LID\"", 2}, {"Couldn't read value for field \"parts\"", 2}}},
        {"enumeration name unknown",
         "ShapeHints { vertexOrdering SIDEWAYS }\n",
         false,
         {{"Unknown QvSFEnum enumeration value \"SIDEWAYS\"", 2},
          {"Couldn't read value for field \"vertexOrdering\"", 2}}},
        {"unknown reference", "Separator { USE Nothing }\n", false, {{"Unknown reference \"Nothing\"", 2}}},
        {"reference defined later",
         "Separator { USE Later }\nDEF Later Cube {}\n",
         false,
         {{"Unknown reference \"Later\"", 2}}},
        {"USE at the end", "Separator { USE", false, {{"Premature end of file after USE", 2}}},
        {"DEF at the end", "DEF", false, {{"Premature end of file after DEF", 2}, {"No name given after DEF", 2},
                                          {"Invalid definition of ", 2}}},
        {"DEF without class", "DEF Name { }\n", false, {{"Invalid definition of Name", 2}}},
        {"missing opening brace", "Cube width 2\n", false, {{"Expected '{'; got 'w'", 2}}},
        {"opening brace at the end", "Cube", false, {{"Expected '{'; got EOF", 2}}},
        {"missing closing brace of the first node", "Separator { Cube { }\n", false, {{"Expected '}'; got EOF", 3}}},
        {"missing closing brace of a later node",
         "Cube { }\nSphere { radius 2\n",
         true,
         {{"Expected '}'; got EOF", 4}}},
        {"NULL ends the children of a group",
         "Group { Cube { } NULL Sphere { } }\n",
         false,
         {{"Expected '}'; got 'S'", 2}}},
        {"value left over", "Cube { width 2 3 }\n", false, {{"Expected '}'; got '3'", 2}}},
        {"extra characters", "}\n", false, {{"Extra characters ('}') found in input", 2}}},
        {"field after a child",
         "Separator {\n Cube { }\n renderCulling ON\n}\n",
         false,
         {{"Expected '{'; got 'O'", 4}}},
        {"bad fields description",
         "Foo { fields [ SFFloat a b ] }\n",
         false,
         {{"Bad field specifications for node", 2}}},
        {"fields description with an unknown type",
         "Foo { fields [ SFThing a ] }\n",
         false,
         {{"Bad field specifications for node", 2}}},
        {"bad image",
         "Texture2 { image -1 2 3 }\n",
         false,
         {{"Couldn't read value for field \"image\"", 2}}},
        {"image with too many components",
         "Texture2 { image 1 1 5 0xFFFFFF }\n",
         false,
         {{"Couldn't read value for field \"image\"", 2}}},
        {"image too large",
         "Texture2 { image 32767 32767 4 0 }\n",
         false,
         {{"Couldn't read value for field \"image\"", 2}}},
        {"image with fewer pixels than its size",
         "Texture2 { image 2 2 1 0x10 0x20 }\n",
         false,
         {{"Couldn't read value for field \"image\"", 2}}},
        {"use of a node inside its own body",
         "DEF A Separator { USE A }\n",
         false,
         {{"Unknown reference \"A\"", 2}}},
    };
    for (const ErrorRow& row : rows) {
        ReadResult r = readBody(row.body);
        std::vector<std::string> expected;
        // Builds the full texts, so the comparison covers the wording around the message and the
        // line as well.
        for (const auto& [message, line] : row.reports)
            expected.push_back(report(message, line));
        // Checked apart from the reports, as neither follows from the other; the row's description
        // tells which case failed.
        EXPECT_EQ(r.ok, row.ok) << row.what;
        EXPECT_EQ(r.reports, expected) << row.what;
    }
}

TEST(ReadErrors, ReportIsCutTo499Characters)
{
    // The name alone is longer than the limit, so the cut falls inside it and whatever follows the
    // name is lost.
    std::string name(600, 'n');
    ReadResult r = readBody("Separator { USE " + name + " }\n");
    // Must hold before reports[0] is used.
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0].size(), 499u);
    // The limit applies to the finished report, counted from its first character, and not to the
    // message or the name alone.
    EXPECT_EQ(r.reports[0], report("Unknown reference \"" + name + "\"", 2).substr(0, 499));
}

TEST(ReadErrors, FailedNodeSkipsToItsClosingBrace)
{
    // The rest of a body after an unknown class is skipped, braces counted.
    ReadResult r = readBody("Separator { Foo { 1 { 2 } 3 } Cube { } }\n");
    EXPECT_FALSE(r.ok);
    // Exactly one report shows that the skipping got past the inner braces: the depth goes 1, 2,
    // 1, 0, and a stop at the first '}' would leave "3 }" behind to be read as something else.
    EXPECT_EQ(r.reports, std::vector<std::string>{report("Unknown class \"Foo\"", 2)});
}

TEST(ReadErrors, LaterTopLevelFailureKeepsTheNodesBefore)
{
    ReadResult r = readBody("Cube { }\nSphere { }\nCone { height x }\nCylinder { }\n");
    // Nodes were already read when the fault came, so the read still counts as a success.
    EXPECT_TRUE(r.ok);
    ASSERT_NE(r.root, nullptr);
    QvText type;
    // Two nodes are left, so they are wrapped in a separator like any scene with several roots.
    EXPECT_EQ(r.root->getNodeType(type), QV_SEPARATOR);
    // Cube and Sphere only: the failed Cone is dropped and the Cylinder after it isn't read.
    ASSERT_EQ(static_cast<QvGroup*>(r.root)->childCount(), 2);
    EXPECT_EQ(r.reports.size(), 1u);
}

TEST(ReadErrors, DeepNestingIsRefusedNotOverflowed)
{
    // Goes five times over the limit of 1000 and closes no brace, so a reader that recursed
    // without a limit would go 5000 levels down.
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += "Group {";
    ReadResult r = readBody(body);
    EXPECT_FALSE(r.ok);
    // Guards the index below, as an empty list would make reports[0] invalid.
    ASSERT_FALSE(r.reports.empty());
    // Only the first report is fixed; the test leaves open what follows while the outer nodes fail
    // in turn. The body has no newline, so the line stays 2 at any depth.
    EXPECT_EQ(r.reports[0], report("Nodes nested more than 1000 deep", 2));
}

}  // namespace
