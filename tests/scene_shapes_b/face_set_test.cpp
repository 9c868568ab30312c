// Face-set geometry: faces, validity against each use's points, normals and
// the engine lists in each orientation and shape-type mode.
#include "scene/VmFaceNormalSource.h"
#include "scene/VmFaceSetFaces.h"
#include "scene/VmFaceSetMeshBuilder.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmTriangulator.h"
#include "world_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using shapesb::World;

namespace {

// Drives the face-set code without a running shape: index lists are checked, normals resolved and
// engine lists built, and the resulting arrays are compared with literal expectations. BuildFrom
// parses a world and runs CheckFaces, Reset, Resolve and Build in that order, because the builder
// takes the normal source by pointer and needs it resolved. BuildBig skips the world and hands raw
// arrays to the builder. FaceSizes and Positions turn the flat results back into per-face values.
// The normal tests work on VmFaceNormalSource directly, with no mesh built.
const char* kSquare = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";
const char* kL = "Coordinate3 { point [ 0 0 0, 2 0 0, 2 1 0, 1 1 0, 1 2 0, 0 2 0 ] }\n";
const char* kBowTie = "Coordinate3 { point [ 0 0 0, 1 1 0, 1 0 0, 0 1 0 ] }\n";

// When valid is false the mesh was never built and holds nothing to compare, so a test asserts
// valid before it looks at counts.
struct Built {
    VmFaceSetMesh mesh;
    VmFaceNormalSource normals;
    bool valid = false;
};

// Reads the world and builds its (first) face set the way a shape does:
// checked against its own Coordinate3, normals resolved from the nodes it sees.
Built BuildFrom(const std::string& body, VmFaceSetInput::TexKeys keys = VmFaceSetInput::NoTexKeys,
                bool colourKeys = false)
{
    World w(body);
    EXPECT_TRUE(w.ok) << body;
    Built b;
    auto* fs = w.Find<QvIndexedFaceSet>(QV_INDEXED_FACE_SET);
    auto* coords = w.Find<QvCoordinate3>(QV_COORDINATE3);
    auto* hints = w.Find<QvShapeHints>(QV_SHAPE_HINTS);
    // Only the face set and its coordinates are required. Hints may be null, which stands for a
    // world without a ShapeHints node and ends in double-sided faces.
    if (!fs || !coords)
        return b;
    // Validity is judged against the number of points, not by the index list alone, and a refused
    // list never reaches the builder.
    b.valid = VmFaceSetData::CheckFaces(fs->coordIndex, coords->point.num) != 0;
    if (!b.valid)
        return b;
    b.normals.Reset(fs);
    b.normals.Resolve(w.Find<QvNormalBinding>(QV_NORMAL_BINDING), w.Find<QvNormal>(QV_NORMAL), coords, hints);
    VmFaceSetInput in;
    // The input borrows the nodes' arrays, so the world w has to stay alive until Build has
    // returned.
    in.coordIndex = fs->coordIndex.values;
    in.indexCount = fs->coordIndex.num;
    in.points = coords->point.values;
    in.pointCount = coords->point.num;
    in.orientation = VmFaceSetMeshBuilder::OrientationOf(hints);
    // The node has to exist for the hint to count. A bare ShapeHints { } has faceType CONVEX by
    // default and so sets it, while a world without the node leaves it false; the concave L comes
    // out as one 6-corner face in the first case and as triangles in the second.
    in.convexHint = hints && hints->faceType.value == QvShapeHints::CONVEX;
    in.normals = &b.normals;
    in.texKeys = keys;
    in.colourKeys = colourKeys;
    VmTriangulator t;
    b.mesh = VmFaceSetMeshBuilder::Build(in, t);
    return b;
}

// Corner counts of the faces in an engine face list.
std::vector<int> FaceSizes(const VmFaceSetMesh& m)
{
    std::vector<int> sizes;
    // A face is its corner count followed by a (vertex, normal) pair per corner, and a count of 0
    // ends the list. Two quads put counts at 0 and 9 and the terminator at 18: each step is 1 + 2
    // * 4. The size check also stops the walk on an empty list.
    for (size_t i = 0; i < m.faceData.size() && m.faceData[i] != 0; i += 1 + 2 * m.faceData[i])
        sizes.push_back(int(m.faceData[i]));
    return sizes;
}

// The corner positions of front face i, in the order written.
std::vector<int32_t> Positions(const VmFaceSetMesh& m, size_t i)
{
    std::vector<int32_t> positions;
    for (int32_t k = 0; k < m.fronts[i].count; ++k)
        positions.push_back(m.PositionOf(m.fronts[i], k));
    return positions;
}

}  // namespace

TEST(FaceSetFaces, ValidityAgainstThePointsOfEachUse)
{
    // One bad face refuses the whole list: in { 0, 1, -1, 2, 3, 4, -1 } the first has two corners,
    // although the second is sound. The closing -1 may be left out, as { 0, 1, 2, 3 } shows, yet
    // three entries on their own are refused. The same { 0, 1, 4, -1 } passes with 5 points and
    // fails with 4, since the largest index must stay below the point count. The only negative
    // accepted is -1, and a list of nothing but separators holds no face.
    struct Row {
        std::vector<int32_t> index;
        int32_t points;
        bool valid;
    } rows[] = {
        {{0, 1, 2, -1}, 5, true},           {{0, 1, 2}, 5, false},   {{0, 1, -1, 2, 3, 4, -1}, 5, false},
        {{0, 1, 2, -1, 3}, 5, false},       {{0, 1, 5, -1}, 5, false}, {{0, 1, 2, 3}, 5, true},
        {{0, 1, 4, -1}, 5, true},           {{0, 1, 4, -1}, 4, false}, {{0, 1, -2, -1}, 5, false},
        {{-1, -1, -1, -1}, 5, false},       {{0, 1, 2, -1}, 0, false},
    };
    for (const Row& r : rows) {
        std::string text;
        for (int32_t v : r.index)
            text += std::to_string(v) + " ";
        QvMFLong index;
        // The values are written in place below, so the field needs its full length first.
        index.resize(int32_t(r.index.size()));
        for (size_t i = 0; i < r.index.size(); ++i)
            index.values[i] = r.index[i];
        EXPECT_EQ(VmFaceSetData::CheckFaces(index, r.points) != 0, r.valid)
            << text << "over " << r.points << " points";
    }
}

TEST(FaceSetMesh, CountsInEachOrderingAndShapeType)
{
    // The faces column lists front and back faces alike, by corner count. A face cut into
    // triangles adds no vertices: the L keeps 6 with 4 triangles a side. The bow tie, which the
    // triangulator refuses, stays whole as a quad.
    struct Row {
        const char* name;
        std::string body;
        // Normals are counted as stored, not by value: four equal vectors under indices 0 to 3
        // remain four. Where the Normal node cannot be used (index 7 into 2 vectors, one vector
        // for two faces, or no normalIndex of matching length), the count equals that of generated
        // normals for the same faces: 1 for the lone quad, 4 for the two triangles.
        size_t vertices, normals;
        std::vector<int> faces;
    } rows[] = {
        {"square, no hints", std::string(kSquare) + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }", 4, 2,
         {4, 4}},
        {"square, solid counter-clockwise",
         std::string(kSquare) + "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         4, 1, {4}},
        {"square, solid clockwise",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         4, 1, {4}},
        {"square, ordered but not solid",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         4, 2, {4, 4}},
        {"square without a closing -1", std::string(kSquare) + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3 ] }", 4,
         2, {4, 4}},
        {"concave L, double-sided", std::string(kL) + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, 5, -1 ] }",
         6, 2, {3, 3, 3, 3, 3, 3, 3, 3}},
        {"concave L, solid",
         std::string(kL) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID faceType UNKNOWN_FACE_TYPE }"
                                               "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, 5, -1 ] }",
         6, 1, {3, 3, 3, 3}},
        {"concave L under faceType CONVEX",
         std::string(kL) + "ShapeHints { faceType CONVEX } IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, 5, -1 ] }",
         6, 2, {6, 6}},
        {"bow tie refused by the triangulator",
         std::string(kBowTie) + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }", 4, 2, {4, 4}},
        {"concave L under a ShapeHints that leaves faceType at its default (CONVEX)",
         std::string(kL) + "ShapeHints { } IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, 5, -1 ] }", 6, 2, {6, 6}},
        {"two triangles sharing an edge",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }",
         4, 4, {3, 3}},
        {"per-vertex normals",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] } NormalBinding { value PER_VERTEX }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ 0, 1, 2, 3, -1 ] }",
         4, 4, {4}},
        {"per-vertex normals through an index out of range",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "Normal { vector [ 0 0 1, 0 0 1 ] } NormalBinding { value PER_VERTEX_INDEXED }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ 0, 1, 7, 0, -1 ] }",
         4, 1, {4}},
        {"per-face normals, fewer vectors than faces",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "Normal { vector [ 0 0 1 ] } NormalBinding { value PER_FACE }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]"
                                "                 normalIndex [ 0, 0, 0, 0, 0, 0, 0, 0 ] }",
         4, 4, {3, 3}},
        {"per-face indexed normals",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "Normal { vector [ 0 0 1, 0 0 -1 ] } NormalBinding { value PER_FACE_INDEXED }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]"
                                "                 normalIndex [ 1, 0, 0, 0, 0, 0, 0, 0 ] }",
         4, 2, {3, 3}},
        {"a Normal node without a normalIndex as long as coordIndex is ignored",
         std::string(kSquare) + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }"
                                "Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] } NormalBinding { value PER_VERTEX }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         4, 1, {4}},
    };
    for (const Row& r : rows) {
        Built b = BuildFrom(r.body);
        ASSERT_TRUE(b.valid) << r.name;
        EXPECT_EQ(b.mesh.vertices.size(), r.vertices) << r.name;
        EXPECT_EQ(b.mesh.normals.size(), r.normals) << r.name;
        EXPECT_EQ(FaceSizes(b.mesh), r.faces) << r.name;
        // The face count includes the back faces, so it has to agree with the number of entries
        // walked in the list.
        EXPECT_EQ(b.mesh.faceCount, int32_t(r.faces.size())) << r.name;
        // The engine list needs its closing 0; FaceSizes alone would not notice it missing,
        // because it also stops at the end of the array.
        EXPECT_EQ(b.mesh.faceData.back(), 0u) << r.name;
    }
}

TEST(FaceSetMesh, CornerOrderAndNormalSigns)
{
    // Clockwise faces keep the order of coordIndex and counter-clockwise ones are reversed, so 0 1
    // 2 3 is written 3 2 1 0. Without hints both are written: the front in file order with normal
    // 0, then the back reversed with normal 1, whose z has the opposite sign. The last row shows
    // that a vector from a Normal node is stored as given, z = 1, where a generated one in the
    // same orientation is stored as -1.
    struct Row {
        const char* hints;
        std::vector<uint32_t> faceData;
        std::vector<float> normalZ;  // z of each stored normal
    } rows[] = {
        // Generated normal of the square is (0, 0, 1); stored negated for the
        // front faces, as it is in the back copy.
        {"", {4, 0, 0, 1, 0, 2, 0, 3, 0, 4, 3, 1, 2, 1, 1, 1, 0, 1, 0}, {-1, 1}},
        {"ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }", {4, 3, 0, 2, 0, 1, 0, 0, 0, 0}, {-1}},
        {"ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }", {4, 0, 0, 1, 0, 2, 0, 3, 0, 0}, {-1}},
        {"ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }"
         "Normal { vector [ 0 0 1 ] } NormalBinding { value PER_FACE }",
         {4, 3, 0, 2, 0, 1, 0, 0, 0, 0}, {1}},
    };
    for (const Row& r : rows) {
        // The normalIndex is as long as coordIndex because a Normal node is ignored otherwise. In
        // the rows without a Normal node it has no vectors to point to, and the normals are
        // generated.
        Built b = BuildFrom(std::string(kSquare) + r.hints +
                            "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ 0, 0, 0, 0, 0 ] }");
        EXPECT_EQ(b.mesh.faceData, r.faceData) << r.hints;
        std::vector<float> z;
        for (const RLVector& n : b.mesh.normals)
            z.push_back(n.z);
        EXPECT_EQ(z, r.normalZ) << r.hints;
    }
}

TEST(FaceSetMesh, FrontFacesKeepTheirPositions)
{
    Built b = BuildFrom(std::string(kSquare) + "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }"
                                               "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3 ] }");
    // The element checks below index fronts directly, so a wrong size must end the test here.
    ASSERT_EQ(b.mesh.fronts.size(), 2u);
    EXPECT_EQ(b.mesh.fronts[0].face, 0);
    EXPECT_EQ(Positions(b.mesh, 0), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(b.mesh.fronts[1].face, 1);
    // Positions count the separator: the second triangle sits at 4, 5 and 6, after the -1 at 3,
    // and counter-clockwise order reverses it. It also lacks a closing -1 and is still kept.
    EXPECT_EQ(Positions(b.mesh, 1), (std::vector<int32_t>{6, 5, 4}));
}

TEST(FaceSetMesh, VerticesSplitByTextureKeyAndColour)
{
    const std::string body = std::string(kSquare) + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }";
    EXPECT_EQ(BuildFrom(body).mesh.vertices.size(), 4u);
    // Keyed by position, points 0 and 2 become two vertices each, since each appears in both
    // triangles: 4 + 2 = 6. Points 1 and 3 appear once and stay single. Colour keys split the same
    // two points.
    EXPECT_EQ(BuildFrom(body, VmFaceSetInput::TexKeyPosition).mesh.vertices.size(), 6u);
    EXPECT_EQ(BuildFrom(body, VmFaceSetInput::NoTexKeys, true).mesh.vertices.size(), 6u);
}

TEST(FaceSetMesh, GeneratedNormalsFollowThePointsOfTheUse)
{
    // The same face set under two Coordinate3 nodes: a flat square, and one
    // folded about its diagonal, which gets different normals at its corners.
    World w("Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }"
            "  DEF F IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] } }"
            "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 1 ] } USE F }");
    ASSERT_TRUE(w.ok);
    // USE refers to the node that DEF named, so both sources below share this one face set and
    // differ only in the Coordinate3 they are given.
    auto* fs = w.Find<QvIndexedFaceSet>(QV_INDEXED_FACE_SET);
    auto* flat = w.Find<QvCoordinate3>(QV_COORDINATE3, 0);
    auto* folded = w.Find<QvCoordinate3>(QV_COORDINATE3, 1);
    // Each use needs its own source, because the resolved normals depend on the points and not
    // just on the face set.
    VmFaceNormalSource a, b;
    a.Reset(fs);
    b.Reset(fs);
    ASSERT_EQ(a.Resolve(nullptr, nullptr, flat, nullptr), 1);
    ASSERT_EQ(b.Resolve(nullptr, nullptr, folded, nullptr), 1);
    // Corner 5 (point 3): flat (0, 0, 1); folded, the second face's own normal.
    EXPECT_FLOAT_EQ(a.CornerNormal(5)[2], 1.0f);
    // The folded triangle has the edges (1, 1, 0) and (0, 1, 1) from point 0; their cross product
    // (1, -1, 1) has a z of about 0.58 once normalised. Using the flat square's normals here would
    // give 1.
    EXPECT_LT(b.CornerNormal(5)[2], 0.9f);
}

// The record a face set's data resolves from its state serves a shape
// whose state had no NormalBinding, Normal or ShapeHints, and which sees the
// render context's default node in its place, only where a resolve from
// the shape's own nodes makes the same normals.
TEST(FaceSetNormals, TheStatesRecordServesAUseOfDefaultNodesOnlyWhereTheyResolveAlike)
{
    // The normalIndex matches coordIndex in length, so a Normal node is not ruled out by its size,
    // and whether one is used depends on the nodes before the face set.
    const std::string faces = "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] normalIndex [ 0, 0, 0, -1, "
                              "1, 1, 1, -1 ] }";
    const std::string folded = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 1 ] }";
    const std::string normals = "Normal { vector [ 0 0 1, 0 1 0 ] }";
    // With PER_VERTEX_INDEXED and no Normal in the state the record is refused, since the use
    // would see the default Normal where the state had none. Adding a real Normal before the face
    // set removes that difference, and the same binding is served.
    const struct {
        std::string before;  // what the state holds before the face set
        bool served;
    } rows[] = {
        {"", true},
        {"ShapeHints { creaseAngle 1.2 }", true},
        {"NormalBinding { value OVERALL }", true},
        {"NormalBinding { value DEFAULT } ShapeHints { }", true},
        {"NormalBinding { value PER_VERTEX_INDEXED } " + normals, true},
        {"NormalBinding { value PER_FACE }", false},
        {"NormalBinding { value PER_VERTEX_INDEXED }", false},
        {"NormalBinding { value NONE }", false},
    };
    QvNormalBinding defaultBinding;
    QvNormal defaultNormal;
    QvShapeHints defaultHints;
    // Holds the addresses of the three default nodes, the same objects that replace missing nodes
    // below, so they are declared outside the loop and outlive each row.
    const VmFaceNormalSource::UseDefaults defaults{&defaultBinding, &defaultNormal, &defaultHints};
    for (const auto& r : rows) {
        World w(folded + r.before + faces);
        ASSERT_TRUE(w.ok) << r.before;
        auto* fs = w.Find<QvIndexedFaceSet>(QV_INDEXED_FACE_SET);
        auto* coords = w.Find<QvCoordinate3>(QV_COORDINATE3);
        const QvNormalBinding* binding = w.Find<QvNormalBinding>(QV_NORMAL_BINDING);
        const QvNormal* normal = w.Find<QvNormal>(QV_NORMAL);
        const QvShapeHints* hints = w.Find<QvShapeHints>(QV_SHAPE_HINTS);
        VmFaceNormalSource record, use;
        record.Reset(fs);
        // The record is resolved from what the state really held, with null for a node it lacked.
        // The use further down gets the default nodes in those places, and that difference is what
        // ServesUse has to judge.
        ASSERT_EQ(record.Resolve(binding, normal, coords, hints), 1) << r.before;
        // The shape's nodes: the context's default for each its state lacked.
        const QvNormalBinding* useBinding = binding ? binding : &defaultBinding;
        const QvNormal* useNormal = normal ? normal : &defaultNormal;
        const QvShapeHints* useHints = hints ? hints : &defaultHints;
        EXPECT_EQ(record.ServesUse(useBinding, useNormal, coords, useHints, defaults), r.served) << r.before;
        // Another Coordinate3 never: the normals follow the points.
        World other(kSquare + r.before + faces);
        // Checked for served rows too: here just the Coordinate3 is swapped, with the other
        // arguments unchanged, so a refusal can only come from the points.
        EXPECT_FALSE(record.ServesUse(useBinding, useNormal, other.Find<QvCoordinate3>(QV_COORDINATE3), useHints,
                                      defaults))
            << r.before;
        // A refused record makes no promise about equal normals, so there is nothing to compare.
        if (!r.served)
            continue;
        use.Reset(fs);
        ASSERT_EQ(use.Resolve(useBinding, useNormal, coords, useHints), 1) << r.before;
        // Kind, binding and count have to agree before single normals are compared.
        ASSERT_EQ(record.IsGenerated(), use.IsGenerated()) << r.before;
        ASSERT_EQ(record.IsPerVertex(), use.IsPerVertex()) << r.before;
        ASSERT_EQ(record.GetGeneratedCount(), use.GetGeneratedCount()) << r.before;
        // Covers the 2 x 3 corners of the two triangles. The comparison is exact, with no
        // tolerance, because a served record stands in for the use's own normals.
        for (int32_t c = 0; c < 6; ++c)
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(record.CornerNormal(c)[i], use.CornerNormal(c)[i]) << r.before << " corner " << c;
                EXPECT_EQ(record.VertexNormal(c)[i], use.VertexNormal(c)[i]) << r.before << " position " << c;
            }
    }
}

// One face with n corners: a square outline (every turn on its sides exactly
// straight, so it is convex in float coordinates too), or a comb whose teeth
// make it concave.
struct BigFace {
    // Flat x, y, z triples; index holds one entry per point and then the closing -1.
    std::vector<float> points;
    std::vector<int32_t> index;
};

// Makes 4 * (n / 4) corners, so n should be a multiple of 4 for the face to have exactly n.
BigFace SquareOutline(int n)
{
    BigFace f;
    const int side = n / 4;
    // The first corner is repeated at the end so that corners[s + 1] also works for the fourth
    // side.
    const int corners[5][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < side; ++i) {
            // The arithmetic is in int until the cast, so the steps are exact: side * i / side is
            // i. The product must fit an int; with side = 25,000 it stays below 625 million.
            float x = float(corners[s][0] + (corners[s + 1][0] - corners[s][0]) * i / side);
            float y = float(corners[s][1] + (corners[s + 1][1] - corners[s][1]) * i / side);
            f.points.insert(f.points.end(), {x, y, 0.0f});
            f.index.push_back(int32_t(f.index.size()));
        }
    f.index.push_back(-1);
    return f;
}

// The outline zigzags between (2i, 0) and (2i + 1, 10), then closes along y = -5. Each valley from
// the second on turns against the rest and makes the face concave. The corner count is 2 * teeth +
// 2.
BigFace Comb(int teeth)
{
    BigFace f;
    for (int i = 0; i < teeth; ++i) {
        f.points.insert(f.points.end(), {float(2 * i), 0.0f, 0.0f, float(2 * i + 1), 10.0f, 0.0f});
    }
    f.points.insert(f.points.end(), {float(2 * teeth), -5.0f, 0.0f, 0.0f, -5.0f, 0.0f});
    for (size_t i = 0; i < f.points.size() / 3; ++i)
        f.index.push_back(int32_t(i));
    f.index.push_back(-1);
    return f;
}

VmFaceSetMesh BuildBig(const BigFace& f)
{
    VmFaceSetInput in;
    in.coordIndex = f.index.data();
    in.indexCount = int32_t(f.index.size());
    in.points = f.points.data();
    in.pointCount = int32_t(f.points.size() / 3);
    // One-sided output, so the face counts checked by the callers are not doubled by back faces.
    // No normal source is given to the builder here.
    in.orientation = VmFaceOrientation::SolidClockwise;
    VmTriangulator t;
    return VmFaceSetMeshBuilder::Build(in, t);
}

TEST(FaceSetMesh, FaceOfOneHundredThousandCorners)
{
    VmFaceSetMesh m = BuildBig(SquareOutline(100000));
    EXPECT_EQ(m.vertices.size(), 100000u);
    ASSERT_EQ(m.faceCount, 1);
    // The convex outline must stay a single polygon with all its corners, not be cut into
    // triangles.
    EXPECT_EQ(m.faceData[0], 100000u);
}

TEST(FaceSetMesh, ConcaveFaceOfManyCornersBecomesTriangles)
{
    // 2 x 5,000 teeth and two base corners: every corner of every triangle
    // checked, n - 2 triangles.
    VmFaceSetMesh m = BuildBig(Comb(5000));
    // A simple polygon of n corners splits into n - 2 triangles, here 10,000; a refusal by the
    // triangulator would leave one face instead.
    EXPECT_EQ(m.faceCount, 10002 - 2);
    for (int size : FaceSizes(m))
        ASSERT_EQ(size, 3);
}

TEST(FaceSetMesh, ConvexTest)
{
    // The L fails at (1, 1), where the path comes in along -x and leaves along +y, a turn opposite
    // to its others. Zero turns do not count against a face, so collinear and coinciding points
    // pass.
    struct Row {
        std::vector<float> points;
        bool convex;
    } rows[] = {
        {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, true},
        {{0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0}, false},
        {{0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0}, true},  // a straight run passes
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, true},           // no clear turn at all
    };
    for (const Row& r : rows) {
        int32_t c = int32_t(r.points.size() / 3);
        std::vector<int32_t> index(static_cast<size_t>(c));
        for (int32_t i = 0; i < c; ++i)
            index[size_t(i)] = i;
        // The identity index makes the range from 0 with c corners cover every point in order.
        EXPECT_EQ(VmFaceSetMeshBuilder::IsConvex(index.data(), 0, c, r.points.data()), r.convex) << c;
    }
}
