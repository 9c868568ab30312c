// The writer: the exact text of every class, with the special rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

// One case for the writer: node is a body without the header line, text its whole output. The
// comparison is exact, so tabs and the trailing space after some values count.
struct WriteRow {
    std::string node;
    std::string text;
};

// Reads each row's node and compares the writer's text with the expected one. A wrong text is
// recorded and the loop goes on, but a node that does not read ends it, since ASSERT_TRUE returns
// from this function: the rows after it are then not checked.
void expectWrites(const WriteRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        ReadResult r = readBody(rows[i].node);
        ASSERT_TRUE(r.ok) << rows[i].node << (r.reports.empty() ? "" : r.reports[0]);
        EXPECT_EQ(written(r.root), rows[i].text) << rows[i].node;
        // The write level has to be back at 0 after each tree, also a nested one such as the Group
        // row, whose Cube is written one tab deeper than its parent.
        EXPECT_EQ(QvGetWriteLevel(), 0) << rows[i].node;
    }
}

const WriteRow kEveryClass[] = {
    {"AsciiText { justification CENTER spacing 2 width [ 1, 2.5 ] string [ \"a\", \"b\" ] }",
     "AsciiText {\n\tstring\t[ \"a\",\n \"b\"\n]\n\twidth\t[ 1, 2.5]\n\tspacing\t2\n\tjustification\tCENTER\n\t}\n"},
    {"BaseColor { rgb 1 0 0 }", "BaseColor {\n\trgb\t[ 1 0 0]\n\t}\n"},
    {"Cone { height 3 parts SIDES bottomRadius 0.5 }",
     "Cone {\n\tparts\t(SIDES)\n\tbottomRadius\t0.5\n\theight\t3\n\t}\n"},
    {"Coordinate3 { point [ 0 0 0, 1 2 3 ] }", "Coordinate3 {\n\tpoint\t[ 0 0 0, 1 2 3]\n\t}\n"},
    {"Cube { }", "Cube {\n\t}\n"},
    {"Cube { width 3 }", "Cube {\n\twidth\t3\n\t}\n"},
    {"Cylinder { parts ( TOP | SIDES ) radius 2 }", "Cylinder {\n\tparts\t(SIDES | TOP)\n\tradius\t2\n\t}\n"},
    {"DirectionalLight { on FALSE intensity 0.25 color 1 1 0 direction 0 -1 0 }",
     "DirectionalLight {\n\ton\tFALSE\n\tintensity\t0.25\n\tcolor\t1 1 0 \n\tdirection\t0 -1 0 \n\t}\n"},
    {"FontStyle { size 12 family SANS style ( BOLD | ITALIC ) }",
     "FontStyle {\n\tsize\t12\n\tfamily\tSANS\n\tstyle\t(BOLD | ITALIC)\n\t}\n"},
    {"FontStyle { style ITALIC }", "FontStyle {\n\tstyle\t(ITALIC)\n\t}\n"},
    {"Group { Cube { width 3 } }", "Group {\n\tCube {\n\t\twidth\t3\n\t\t}\n\t}\n"},
    {"IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] materialIndex 3 }",
     "IndexedFaceSet {\n\tcoordIndex\t[ 0, 1, 2, -1]\n\tmaterialIndex\t[ 3]\n\t}\n"},
    {"IndexedLineSet { coordIndex [ 0, 1 ] normalIndex [ ] textureCoordIndex [ 5 ] }",
     "IndexedLineSet {\n\tcoordIndex\t[ 0, 1]\n\tnormalIndex\t[]\n\ttextureCoordIndex\t[ 5]\n\t}\n"},
    {"Info { string \"say \\\"hi\\\"\" }", "Info {\n\tstring\t\"say \\\"hi\\\"\"\n\t}\n"},
    {"Info { string \"C:\\\\dir\\\\ a\\\\\" }", "Info {\n\tstring\t\"C:\\\\dir\\\\ a\\\\\"\n\t}\n"},
    {"Info { string \"a\\\\b\" }", "Info {\n\tstring\t\"a\\\\b\"\n\t}\n"},
    {"Sphere { radius 1e50 }", "Sphere {\n\tradius\t1e+39\n\t}\n"},
    {"Cube { width -1e39 }", "Cube {\n\twidth\t-1e+39\n\t}\n"},
    {"LOD { range [ 10, 20 ] center 1 2 3 Sphere { } Cube { } }",
     "LOD {\n\trange\t[ 10, 20]\n\tcenter\t1 2 3 \n\tSphere {\n\t\t}\n\tCube {\n\t\t}\n\t}\n"},
    {"Material { diffuseColor [ 1 0 0, 0 1 0 ] transparency 0.5 shininess 0.125 emissiveColor 0.1 0.2 0.3 "
     "specularColor 1 1 1 ambientColor 0 0 0 }",
     "Material {\n\tambientColor\t[ 0 0 0]\n\tdiffuseColor\t[ 1 0 0, 0 1 0]\n\tspecularColor\t[ 1 1 1]\n"
     "\temissiveColor\t[ 0.1 0.2 0.3]\n\tshininess\t[ 0.125]\n\ttransparency\t[ 0.5]\n\t}\n"},
    {"MaterialBinding { value PER_FACE_INDEXED }", "MaterialBinding {\n\tvalue\tPER_FACE_INDEXED\n\t}\n"},
    {"MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 }",
     "MatrixTransform {\n\tmatrix\t1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 \n\t}\n"},
    {"Normal { vector [ 0 0 1, 0 1 0 ] }", "Normal {\n\tvector\t[ 0 0 1, 0 1 0]\n\t}\n"},
    {"NormalBinding { value PER_VERTEX }", "NormalBinding {\n\tvalue\tPER_VERTEX\n\t}\n"},
    {"OrthographicCamera { position 0 0 5 orientation 0 1 0 1.5 focalDistance 3 height 4 nearDistance 1 "
     "farDistance 9 }",
     "OrthographicCamera {\n\tposition\t0 0 5 \n\torientation\t0 1 0 1.5\n\tfocalDistance\t3\n\theight\t4\n\t}\n"},
    {"PerspectiveCamera { heightAngle 0.785398185 nearDistance 1 farDistance 100 }",
     "PerspectiveCamera {\n\theightAngle\t0.785398\n\t}\n"},
    {"PointLight { location 1 2 3 on TRUE }", "PointLight {\n\ton\tTRUE\n\tlocation\t1 2 3 \n\t}\n"},
    {"PointSet { startIndex 2 numPoints 10 }", "PointSet {\n\tstartIndex\t2\n\tnumPoints\t10\n\t}\n"},
    {"Rotation { rotation 1 0 0 3.14159 }", "Rotation {\n\trotation\t1 0 0 3.14159\n\t}\n"},
    {"Scale { scaleFactor 2 2 2 }", "Scale {\n\tscaleFactor\t2 2 2 \n\t}\n"},
    {"Separator { renderCaching OFF }", "Separator {\n\t}\n"},
    {"Separator { renderCulling OFF }", "Separator {\n\trenderCulling\tOFF\n\t}\n"},
    {"ShapeHints { creaseAngle 1e-05 faceType UNKNOWN_FACE_TYPE shapeType SOLID vertexOrdering CLOCKWISE }",
     "ShapeHints {\n\tvertexOrdering\tCLOCKWISE\n\tshapeType\tSOLID\n\tfaceType\tUNKNOWN_FACE_TYPE\n"
     "\tcreaseAngle\t1e-05\n\t}\n"},
    {"Sphere { radius 1000000 }", "Sphere {\n\tradius\t1e+06\n\t}\n"},
    {"SpotLight { dropOffRate 0.5 cutOffAngle 0.3 direction 0 0 1 intensity 0.9 color 0 0 1 location 0 1 0 "
     "on 0 }",
     "SpotLight {\n\ton\tFALSE\n\tintensity\t0.9\n\tcolor\t0 0 1 \n\tlocation\t0 1 0 \n\tdirection\t0 0 1 \n"
     "\tdropOffRate\t0.5\n\tcutOffAngle\t0.3\n\t}\n"},
    {"Switch { whichChild 1 Cube { } Sphere { } Cone { } }",
     "Switch {\n\twhichChild\t0\n\tSphere {\n\t\t}\n\t}\n"},
    {"Switch { whichChild 5 Cube { } Sphere { } Cone { } }", "Switch {\n\twhichChild\t5\n\t}\n"},
    {"Switch { whichChild -3 Cube { } Sphere { } Cone { } }",
     "Switch {\n\twhichChild\t-3\n\tCube {\n\t\t}\n\tSphere {\n\t\t}\n\tCone {\n\t\t}\n\t}\n"},
    {"Switch { Cube { } }", "Switch {\n\t}\n"},
    {"Texture2 { filename \"wood.gif\" wrapS CLAMP wrapT REPEAT }",
     "Texture2 {\n\tfilename\t\"wood.gif\"\n\twrapS\tCLAMP\n\twrapT\tREPEAT\n\t}\n"},
    {"Texture2 { image 1 1 1 0xFF }", "Texture2 {\n\t}\n"},
    {"Texture2Transform { translation 1 2 rotation 0.5 scaleFactor 3 4 center 0.5 0.5 }",
     "Texture2Transform {\n\ttranslation\t1 2 \n\trotation\t0.5\n\tscaleFactor\t3 4 \n\tcenter\t0.5 0.5 \n\t}\n"},
    {"TextureCoordinate2 { point [ 0 0, 1 0, 1 1 ] }",
     "TextureCoordinate2 {\n\tpoint\t[ 0 0, 1 0, 1 1]\n\t}\n"},
    {"Transform { center 1 1 1 scaleOrientation 0 0 1 0.5 scaleFactor 2 1 1 rotation 0 1 0 1 translation 4 5 6 }",
     "Transform {\n\ttranslation\t4 5 6 \n\trotation\t0 1 0 1\n\tscaleFactor\t2 1 1 \n"
     "\tscaleOrientation\t0 0 1 0.5\n\tcenter\t1 1 1 \n\t}\n"},
    {"TransformSeparator { Cube { } }", "TransformSeparator {\n\tCube {\n\t\t}\n\t}\n"},
    {"Translation { translation 0 0 -2.5 }", "Translation {\n\ttranslation\t0 0 -2.5 \n\t}\n"},
    {"WWWAnchor { name \"http://a/b.wrl\" description \"somewhere\" map POINT Cube { } Sphere { } Cone { } }",
     "WWWAnchor {\n\tname\t\"http://a/b.wrl\"\n\tmap\tPOINT\n\tCube {\n\t\t}\n\t}\n"},
    {"WWWInline { name \"in.wrl\" bboxSize 1 1 1 bboxCenter 0 0 0 Cube { } Sphere { } }",
     "WWWInline {\n\tname\t\"in.wrl\"\n\tbboxSize\t1 1 1 \n\tbboxCenter\t0 0 0 \n\tCube {\n\t\t}\n\t}\n"},
    {"Foo { fields [ SFFloat a ] a 2 Cube { } }", "QvUnknownNode {\n\t}\n"},
};

// A mask holding all the names its class has is written as ALL, one holding none as (). What makes
// up ALL depends on the class: SIDES and BOTTOM are enough for a Cone, while the Cylinder with
// SIDES and TOP in the table above still lists them, since it has BOTTOM too.
const WriteRow kBitMasks[] = {
    {"Cone { parts ( SIDES | BOTTOM ) }", "Cone {\n\tparts\tALL\n\t}\n"},
    {"Cylinder { parts ALL }", "Cylinder {\n\tparts\tALL\n\t}\n"},
    {"Cone { parts ( ) }", "Cone {\n\tparts\t()\n\t}\n"},
};

// The group rows fix which children are written. The LOD keeps both of its children, WWWAnchor and
// WWWInline only the first. Switch writes just the chosen child and renumbers whichChild to match:
// with 1 chosen of Cube, Sphere and Cone, the text holds whichChild 0 and the Sphere alone. With
// 5, past the last child, the number stays and no child is written; with -3 all three are. The
// unknown node Foo loses its name, its field and its child.
TEST(Writer, EveryClass) { expectWrites(kEveryClass, std::size(kEveryClass)); }

TEST(Writer, BitMaskAllAndEmpty) { expectWrites(kBitMasks, std::size(kBitMasks)); }

// USE refers to the same Cube again, and the writer emits neither DEF nor USE, so the Cube's text
// appears twice. Read back, such a text makes two separate nodes in place of the shared one.
TEST(Writer, SharedNodeIsWrittenInFullEachTime)
{
    ReadResult r = readBody("Separator { DEF C Cube { depth 1 } USE C }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(written(r.root), "Separator {\n\tCube {\n\t\tdepth\t1\n\t\t}\n\tCube {\n\t\tdepth\t1\n\t\t}\n\t}\n");
}

TEST(Writer, UndeclaredEnumerationsAreNotWritten)
{
    // A field made from a description has no enumeration: nothing to name
    // its value with.
    ReadResult r = readBody("Thing { fields [ SFEnum e ] e ANY }");
    ASSERT_TRUE(r.ok);
    // Thing is no class the reader knows, so its node is a QvUnknownNode, and e, its single
    // declared field, is at index 0 of the field table. Both casts are unchecked and rest on this.
    auto* u = static_cast<QvUnknownNode*>(r.root);
    std::ostringstream out;
    auto* e = static_cast<QvSFEnum*>(u->getFieldTable()->getField(u, 0));
    // Shows that ANY did reach the field: its absence from the output then comes from the missing
    // enumeration, not from a field left at its default.
    EXPECT_FALSE(e->isDefault());
    EXPECT_EQ(written(r.root), "QvUnknownNode {\n\t}\n");
}

// Write, read the text back, write again: the reader must accept what the
// writer made, and the second text must equal the first. Worlds the reader
// refuses have nothing to write: false for them.
bool expectRoundTrip(const std::string& world, const std::string& label)
{
    // The world brings its own header line, so it goes to readText as it is; the written text
    // below has none and needs readBody to put one before it.
    ReadResult first = readText(world);
    if (!first.ok || !first.root)
        return false;
    std::string text = written(first.root);
    ReadResult second = readBody(text);
    if (!second.ok || !second.root) {
        ADD_FAILURE() << label << "\nwritten:\n" << text << (second.reports.empty() ? "" : second.reports[0]);
        // True although the test has failed: false means only that the first read gave no tree,
        // and a caller expecting true would otherwise report this failure again as "not read".
        return true;
    }
    // The two written texts are compared, not the text with the world, as the first writing may
    // drop or change things. The Switch with child 1 of three is written with whichChild 0 and the
    // Sphere only; that text, read and written again, has to stay the same.
    EXPECT_EQ(written(second.root), text) << label;
    return true;
}

// Worlds beyond the class table: every field type (an unknown node declares
// all of them), lists of one and of no values, numbers of every form, texts
// with quotation marks, backslashes and line ends, nested groups.
const char* const kRoundTripWorlds[] = {
    "Separator { Material { diffuseColor 1 0 0 ambientColor [ ] shininess [ 0.5, 0.25, ] } "
    "Coordinate3 { point 1 2 3 } IndexedFaceSet { coordIndex 7 } }",
    "Group { Separator { renderCulling AUTO Transform { rotation 0 0 1 -0.000001 } "
    "TransformSeparator { Translation { translation 1e-30 -1e30 3.4e38 } } } }",
    "AsciiText { string [ \"a \\\" b\", \"line\none\", \"end\\\\\", bare ] justification RIGHT }",
    "AsciiText { string \"\" }",
    "Info { string \"\\\\\\\"\\n\" }",
    "Texture2 { filename bare.gif image 2 1 3 0xFF0000 0x00FF00 wrapS REPEAT }",
    "FontStyle { style NONE family TYPEWRITER }",
    "Cylinder { parts ( SIDES | TOP | BOTTOM ) }",
    "ShapeHints { shapeType UNKNOWN_SHAPE_TYPE faceType CONVEX vertexOrdering UNKNOWN_ORDERING }",
    "Switch { whichChild 0 Switch { whichChild -3 Cube { } Sphere { } } Cone { } }",
    "WWWAnchor { map NONE WWWInline { name \"a b.wrl\" } }",
    "Separator { DEF A Cube { height 2 } Separator { USE A } }",
    "Thing { fields [ SFBool a, SFLong b, SFFloat c, SFColor d, SFVec2f e, SFVec3f f, SFRotation g, SFMatrix h, "
    "SFString i, SFEnum j, SFBitMask k, SFImage l, MFColor m, MFFloat n, MFLong o, MFString p, MFVec2f q, "
    "MFVec3f r ] a TRUE b 3 c 1.5 d 1 0 0 e 1 2 f 1 2 3 g 0 1 0 1 h 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 i x j V "
    "k ( P | Q ) l 1 1 1 0 m [ 1 0 0 ] n [ 1, 2 ] o [ 3 ] p [ \"s\" ] q [ 0 0 ] r [ 1 1 1 ] }",
    "Separator { Unknown { } Cube { } }",
};

// The rows of both tables serve as input here, so the output that the exact-text tests pin down
// must also be readable.
TEST(Writer, WrittenTextReadsBackToTheSameText)
{
    for (const WriteRow& row : kEveryClass)
        EXPECT_TRUE(expectRoundTrip(kHeader + row.node, row.node)) << "not read: " << row.node;
    for (const WriteRow& row : kBitMasks)
        EXPECT_TRUE(expectRoundTrip(kHeader + row.node, row.node)) << "not read: " << row.node;
    for (const char* world : kRoundTripWorlds)
        EXPECT_TRUE(expectRoundTrip(kHeader + std::string(world), world)) << "not read: " << world;
}

TEST(Writer, FuzzSeedsThatReadAlsoReadBack)
{
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PALIX_TEST_DATA "/fuzz/vrml_reader")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string world((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Seeds are whole files, so no header is put before them. The bool adds 1 for a seed that
        // read and 0 for a refused one, which is no failure here.
        read += expectRoundTrip(world, entry.path().filename().string());
        takeReports();
    }
    // Without a lower bound the test would pass with every seed refused and nothing written. Being
    // a minimum, it lets further seeds be added to the folder.
    EXPECT_GE(read, 3);  // defuse, unknown and world read; errors and image do not
}

}  // namespace
