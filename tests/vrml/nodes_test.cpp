// Node classes: type codes and class names, defaults, field tables,
// enumerations, reference counting.
#include <gtest/gtest.h>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

// Makes nodes and traversal states directly, without reading any text, and compares what they
// report with expected values written out by hand. Nodes made on the heap start with one reference
// and go through removeReference, while those declared as locals go at the end of their scope. The
// tests that name nodes use the static name dictionary, so they set it up first, and the one that
// frees it sets it up again. The traversal tests count destructor calls to tell which stack
// elements a state deletes and which it leaves to the caller.
TEST(NodeClasses, TypeCodesAndClassNames)
{
    // The position in this array is the expected type code, so an entry can't be moved or dropped
    // without shifting those after it. The nullptr holds the place of code 4, for which no name is
    // checked: "Group" must stay at 5.
    const char* names[] = {
        "BaseColor", "Cone", "Cube", "Cylinder", nullptr, "Group", "IndexedFaceSet", "IndexedLineSet", "LOD",
        "Separator", "Switch", "TransformSeparator", "AsciiText", "Coordinate3", "DirectionalLight", "Info",
        "FontStyle", "Material", "MaterialBinding", "MatrixTransform", "Normal", "NormalBinding",
        "OrthographicCamera", "PerspectiveCamera", "PointLight", "PointSet", "Rotation", "Scale", "ShapeHints",
        "Sphere", "SpotLight", "Texture2", "Texture2Transform", "TextureCoordinate2", "Transform", "Translation",
        "WWWAnchor", "WWWInline",
    };
    // Runs to the array's length, codes 0 to 37; a name added above needs a new bound here.
    for (int code = 0; code < 38; ++code) {
        if (!names[code]) {
            continue;
        }
        QvNode* node = QvNode::createByClassName(QvNameRef(names[code]));
        // Stops the test on a null node, as the next lines call its methods.
        ASSERT_NE(node, nullptr) << names[code];
        QvText className;
        // getNodeType returns the code and also fills className, so it must run before the name is
        // compared.
        EXPECT_EQ(node->getNodeType(className), code) << names[code];
        // Lookup takes the short name, the node reports the prefixed one: "Cube" gives "QvCube".
        EXPECT_EQ(std::string(className.getString()), std::string("Qv") + names[code]);
        EXPECT_TRUE(node->isBuiltIn());
        // The caller holds the one reference a new node starts with, so the removeReference below
        // deletes it.
        EXPECT_EQ(node->getRefCount(), 1);
        node->removeReference();
    }
    // Names are matched by case, and an unknown name gives null here; it isn't turned into an
    // unknown node as the reader does with scene text.
    EXPECT_EQ(QvNode::createByClassName(QvNameRef("cube")), nullptr);
    EXPECT_EQ(QvNode::createByClassName(QvNameRef("UnknownNode")), nullptr);
}

TEST(NodeClasses, FieldTablesInMemberOrder)
{
    // The names stand in table order, which getField and getFieldName use as the index. Group's
    // empty row asks for a table with no fields, not for a missing one.
    struct Row {
        const char* cls;
        std::vector<std::string> fields;
    } rows[] = {
        {"AsciiText", {"string", "spacing", "justification", "width"}},
        {"PerspectiveCamera", {"position", "orientation", "focalDistance", "heightAngle", "nearDistance",
                               "farDistance"}},
        {"Separator", {"renderCulling", "renderCaching"}},
        {"Texture2", {"filename", "image", "wrapS", "wrapT"}},
        {"Group", {}},
        {"SpotLight", {"on", "intensity", "color", "location", "direction", "dropOffRate", "cutOffAngle"}},
    };
    for (const Row& row : rows) {
        // Two nodes: the second leaves the table as the first made it.
        QvNode* a = QvNode::createByClassName(QvNameRef(row.cls));
        QvNode* b = QvNode::createByClassName(QvNameRef(row.cls));
        // The table belongs to the class and is shared by its nodes, so it holds no values;
        // getField needs the node as well as the index.
        QvFieldTable* t = b->getFieldTable();
        EXPECT_EQ(t, a->getFieldTable());
        std::vector<std::string> got;
        for (int i = 0; i < t->getNumFields(); ++i)
            got.push_back(t->getFieldName(i).getString());
        // Compares the whole list, so a second construction that added the names again would show:
        // Separator would then give four names instead of two.
        EXPECT_EQ(got, row.fields) << row.cls;
        for (int i = 0; i < t->getNumFields(); ++i) {
            // Although the table is shared with a, the field found must lie in b, the node passed
            // in.
            EXPECT_EQ(t->getField(b, i)->getContainer(), b) << row.cls;
            EXPECT_TRUE(t->getField(b, i)->isDefault()) << row.cls;
        }
        a->removeReference();
        b->removeReference();
    }
}

TEST(NodeClasses, Enumerations)
{
    // Values that are combined as bits are powers of two, with ALL as their sum: 1 + 2 + 4 = 7 for
    // Cylinder. The same name can differ between classes: BOTTOM is 2 in Cone and 4 in Cylinder.
    // Separator's ON, OFF, AUTO (1, 0, 2) shows that entries aren't sorted by value.
    struct Row {
        const char* cls;
        const char* type;
        std::vector<std::pair<std::string, int>> entries;
    } rows[] = {
        {"Cone", "Part", {{"SIDES", 1}, {"BOTTOM", 2}, {"ALL", 3}}},
        {"Cylinder", "Part", {{"SIDES", 1}, {"TOP", 2}, {"BOTTOM", 4}, {"ALL", 7}}},
        {"FontStyle", "Style", {{"NONE", 1}, {"BOLD", 2}, {"ITALIC", 4}}},
        {"FontStyle", "Family", {{"SERIF", 0}, {"SANS", 1}, {"TYPEWRITER", 2}}},
        {"Separator", "CullEnabled", {{"ON", 1}, {"OFF", 0}, {"AUTO", 2}}},
        {"MaterialBinding",
         "Binding",
         {{"DEFAULT", 0}, {"NONE", 1}, {"OVERALL", 2}, {"PER_PART", 3}, {"PER_PART_INDEXED", 4}, {"PER_FACE", 5},
          {"PER_FACE_INDEXED", 6}, {"PER_VERTEX", 7}, {"PER_VERTEX_INDEXED", 8}}},
        {"ShapeHints", "FaceType", {{"UNKNOWN_FACE_TYPE", 0}, {"CONVEX", 1}}},
        {"WWWAnchor", "Map", {{"NONE", 0}, {"POINT", 1}}},
        {"Texture2", "Wrap", {{"REPEAT", 0}, {"CLAMP", 1}}},
        {"AsciiText", "Justification", {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}}},
    };
    for (const Row& row : rows) {
        QvNode* n = QvNode::createByClassName(QvNameRef(row.cls));
        // Made only so that a second construction has run; entries registered twice would make the
        // list below too long.
        QvNode* second = QvNode::createByClassName(QvNameRef(row.cls));
        const int32_t* values;
        const QvNameRef* names;
        // Returns the number of entries and points values and names at two parallel arrays. The
        // test doesn't free them, and reads them while both nodes still live.
        int32_t count = n->getFieldTable()->findEnum(QvNameRef(row.type), values, names);
        std::vector<std::pair<std::string, int>> got;
        for (int32_t i = 0; i < count; ++i)
            got.push_back({names[i].getString(), values[i]});
        EXPECT_EQ(got, row.entries) << row.cls << " " << row.type;
        n->removeReference();
        second->removeReference();
    }
}

TEST(NodeClasses, Defaults)
{
    QvIndexedFaceSet faces;
    EXPECT_EQ(faces.coordIndex.num, 1);
    // coordIndex starts with the one value 0, unlike the other three index lists, which start with
    // -1.
    EXPECT_EQ(faces.coordIndex.values[0], 0);
    EXPECT_EQ(faces.materialIndex.values[0], -1);
    EXPECT_EQ(faces.normalIndex.values[0], -1);
    EXPECT_EQ(faces.textureCoordIndex.values[0], -1);
    QvLOD lod;
    EXPECT_EQ(lod.range.num, 1);
    QvShapeHints hints;
    // The value 1 is CONVEX in the FaceType enumeration above.
    EXPECT_EQ(hints.faceType.value, 1);
    EXPECT_EQ(hints.vertexOrdering.value, 0);
    EXPECT_EQ(hints.shapeType.value, 0);
    EXPECT_FLOAT_EQ(hints.creaseAngle.value, 0.5f);
    QvFontStyle font;
    // The value 1 is NONE in the Style enumeration, which has a bit of its own and is not 0.
    EXPECT_EQ(font.style.value, 1);
    EXPECT_FLOAT_EQ(font.size.value, 10.0f);
    QvPerspectiveCamera camera;
    // Angles are in radians: 0.785398 is a quarter of pi, or 45 degrees.
    EXPECT_FLOAT_EQ(camera.heightAngle.value, 0.785398f);
    EXPECT_FLOAT_EQ(camera.position.value[2], 1.0f);
    EXPECT_FLOAT_EQ(camera.orientation.axis[2], 1.0f);
    EXPECT_FLOAT_EQ(camera.nearDistance.value, 0.01f);
    QvMaterial material;
    EXPECT_FLOAT_EQ(material.diffuseColor.values[0], 0.8f);
    EXPECT_FLOAT_EQ(material.ambientColor.values[2], 0.2f);
    EXPECT_FLOAT_EQ(material.shininess.values[0], 0.2f);
    QvMatrixTransform matrix;
    // One element on the diagonal and one off it stand for the identity matrix.
    EXPECT_FLOAT_EQ(matrix.matrix.value[3][3], 1.0f);
    EXPECT_FLOAT_EQ(matrix.matrix.value[0][1], 0.0f);
    QvInfo info;
    EXPECT_STREQ(info.string.value.getString(), "<Undefined info>");
    QvSwitch sw;
    // In VRML 1.0 a whichChild of -1 selects no child.
    EXPECT_EQ(sw.whichChild.value, -1);
    QvPointSet points;
    // In VRML 1.0 a numPoints of -1 means the remaining points of the coordinate list.
    EXPECT_EQ(points.numPoints.value, -1);
    QvSpotLight spot;
    EXPECT_FLOAT_EQ(spot.cutOffAngle.value, 0.785398f);
    EXPECT_FLOAT_EQ(spot.direction.value[2], -1.0f);
    QvSeparator sep;
    // The value 2 is AUTO, and the field itself knows the three names of its enumeration.
    EXPECT_EQ(sep.renderCulling.value, 2);
    EXPECT_EQ(sep.renderCulling.numEnums, 3);
    QvBaseColor base;
    EXPECT_FLOAT_EQ(base.rgb.values[1], 0.2f);
    QvTexture2 texture;
    EXPECT_EQ(texture.image.size[0], 0);
    // With a size of 0 there are no pixels, so no buffer exists.
    EXPECT_EQ(texture.image.bytes, nullptr);
}

TEST(NodeClasses, ReferenceCountingAndNodeData)
{
    // Sets a flag when destroyed, which shows that the node deletes the data it was given.
    struct Data : VmNodeData {
        explicit Data(bool* d) : deleted(d) {}
        ~Data() override { *deleted = true; }
        bool* deleted;
    };
    bool deleted = false;
    QvNode::initNameDictionary();
    // Must be on the heap, since dropping the last reference deletes the node.
    QvCube* cube = new QvCube;
    cube->setNodeData(new Data(&deleted));
    cube->assignName(QvNameRef("CountedCube"));
    // Both calls return the new count: 1 goes to 2, back to 1, then to 0.
    EXPECT_EQ(cube->addReference(), 2);
    EXPECT_EQ(cube->removeReference(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(cube->removeReference(), 0);
    EXPECT_TRUE(deleted);
    QvNode* nodes[1];
    // The cube pointer is dangling by now, so the check goes through the dictionary: deletion must
    // also have taken the name's entry out.
    EXPECT_EQ(QvNode::findNodesByName(QvNameRef("CountedCube"), nodes, 1), 0);
}

TEST(TraversalState, PushPopAndDestruction)
{
    struct Element : QvStateElement {
        explicit Element(int* c) : count(c) {}
        ~Element() override { ++*count; }
        int* count;
    };
    int deleted = 0;
    // Added at depth 0, which the state's destructor leaves alone, so the test keeps ownership and
    // deletes it at the end.
    Element* kept = new Element(&deleted);
    {
        // The inner scope runs the state's destructor before the final count is checked.
        QvTraversalState state;
        state.addStackElement(QvTraversalState::MATERIAL, kept);
        state.push();
        state.addStackElement(QvTraversalState::MATERIAL, new Element(&deleted));
        state.push();
        Element* a = new Element(&deleted);
        Element* b = new Element(&deleted);
        state.addStackElement(QvTraversalState::MATERIAL, a);
        // Adding returns the element that was on top before. Both a and b sit at depth 2, so a
        // level can hold more than one element of a stack.
        EXPECT_EQ(state.addStackElement(QvTraversalState::MATERIAL, b), a);
        EXPECT_EQ(b->depth, 2);
        state.pop();
        // One pop deletes both elements of depth 2 and uncovers the one at depth 1.
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(state.tops[QvTraversalState::MATERIAL]->depth, 1);
        EXPECT_EQ(state.tops[QvTraversalState::CAMERA], nullptr);
        // Goes from depth 1 to 3 and leaves depth 2 empty, so the destructor must get past a level
        // without elements.
        state.push();
        state.push();
        state.addStackElement(QvTraversalState::LIGHTS, new Element(&deleted));
        // Destroyed at depth 3: levels 3, 2 and 1 go, depth 0 stays.
    }
    // Two went in the pop, then the LIGHTS element at depth 3 and the MATERIAL element at depth 1;
    // a count of 5 would mean that kept went too.
    EXPECT_EQ(deleted, 4);
    delete kept;
}

TEST(TraversalState, PopAtDepthZeroRemovesEverything)
{
    int deleted = 0;
    struct Element : QvStateElement {
        explicit Element(int* c) : count(c) {}
        ~Element() override { ++*count; }
        int* count;
    };
    QvTraversalState state;
    state.addStackElement(QvTraversalState::TRANSFORMATION, new Element(&deleted));
    state.addStackElement(QvTraversalState::SHADING_HINT, new Element(&deleted));
    // An explicit pop does delete the elements at depth 0, where the destructor spares them, and
    // it takes the depth to -1.
    state.pop();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(state.depth, -1);
}

}  // namespace

namespace {

TEST(NodeNames, MissingFromTheDictionaryGivesADebugReport)
{
    QvNode::initNameDictionary();
    QvSphere* sphere = new QvSphere;
    sphere->assignName(QvNameRef("Forgotten"));
    // The dictionary goes (as at module exit) while the node still lives.
    QvNode::freeNameDictionary();
    char expected[200];
    // The report prints the address as a QvNode pointer, so the expected text converts to that
    // type first; a base class pointer need not equal the derived one.
    std::snprintf(expected, sizeof expected,
                  "VRML error in QvNode::removeName(): Name \"Forgotten\" (node %p) is not in dictionary\n",
                  static_cast<void*>(static_cast<QvNode*>(sphere)));
    testing::internal::CaptureStderr();
    // The last reference goes, and the dying node tries to remove its name from a dictionary that
    // is gone. It must report this and carry on.
    sphere->removeReference();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    // Puts the dictionary back for tests that run later in the same process.
    QvNode::initNameDictionary();
}

}  // namespace
