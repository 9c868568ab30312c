// Cone, cube and cylinder shapes built from real worlds through the test
// host: their meshes' counts, options, colours and texture coordinates, read
// back from the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneHost.h"
#include "rl_test_mesh.h"
#include "scene/VmBBox.h"
#include "scene/VmShape.h"

namespace {

// The mesh of the first use of the node named "S" in the attached world.
VmShape* NamedShape(const char* name = "S")
{
    // A null result stands for four cases: no node of that name, a node without node data, an
    // empty instance list, or a first instance that is not a VmShape.
    QvNode* node = FindNamed(name);
    if (!node || !node->getNodeData())
        return nullptr;
    VmTypedPtrList<VmInstance>& list = node->getNodeData()->instances;
    return list.IsEmpty() ? nullptr : dynamic_cast<VmShape*>(list.GetHead());
}

RLTestMeshInfo InfoOf(RLMesh mesh)
{
    // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value. The record starts zeroed, so its fields are defined even when the call
    // fails.
    RLTestMeshInfo info = {};
    EXPECT_EQ(rl_test_mesh_get_info(mesh, &info), RLERR_NONE);
    return info;
}

// An image written in the world: the shape counts as textured.
const char kTexture[] = "Texture2 { image 1 1 3 0xFF0000 } ";

struct MeshRow {
    const char* shape;
    bool textured;
    int vertices, normals, faces;
};

// The round shapes have 50 sides. A cone has 50 rim and 50 apex vertices; an image adds 51 side
// rim copies, giving 151. A cylinder goes from 100 to 202 with 51 more pairs. Under the full mask
// a cone has 2 x 50 + 1 normals and 1 + 50 faces. A partial mask doubles the normals and gives
// each drawn face a back, so a cylinder with TOP | SIDES has 2 x (1 + 50) = 102 faces.
TEST(SolidShapes, MeshCountsForEachPartsMask)
{
    const MeshRow rows[] = {
        {"Cube {}", false, 8, 6, 6},
        {"Cube {}", true, 24, 6, 6},
        {"Cone {}", false, 100, 101, 51},
        {"Cone {}", true, 151, 101, 51},
        {"Cone { parts SIDES }", false, 100, 202, 100},
        {"Cone { parts BOTTOM }", false, 100, 202, 2},
        {"Cone { parts (SIDES | BOTTOM) }", false, 100, 101, 51},
        {"Cylinder {}", false, 100, 52, 52},
        {"Cylinder {}", true, 202, 52, 52},
        {"Cylinder { parts (TOP | SIDES) }", false, 100, 104, 102},
        {"Cylinder { parts BOTTOM }", true, 202, 104, 2},
        {"Cylinder { parts SIDES }", false, 100, 104, 100},
    };
    for (const MeshRow& row : rows) {
        const std::string world = std::string("Separator { ") + (row.textured ? kTexture : "") + "DEF S " +
                                  row.shape + " }";
        SceneHost host(16, 16);
        ASSERT_TRUE(host.LoadText(world)) << world;
        VmShape* shape = NamedShape();
        ASSERT_NE(shape, nullptr) << world;
        ASSERT_NE(shape->m_mesh, 0) << world;
        RLTestMeshInfo info = InfoOf(shape->m_mesh);
        EXPECT_EQ(info.vertices, row.vertices) << world;
        EXPECT_EQ(info.normals, row.normals) << world;
        EXPECT_EQ(info.faces, row.faces) << world;
        EXPECT_EQ(info.per_vertex_colors, 0) << world;
        EXPECT_EQ(info.option_b, 1) << world;
        // rfind with position 0 matches at the start of the text or not at all: "Cube {}" gives 0,
        // while "Cone {}" gives npos and counts as round.
        const bool round = std::string(row.shape).rfind("Cube", 0) != 0;
        EXPECT_EQ(info.face_byte_first, round ? 1 : 0) << world;
        EXPECT_EQ(info.face_byte_second, 0) << world;
        // The mesh leads back to its instance through the app data. The cast matters because a
        // VmInstance base pointer can hold a different address from the VmShape pointer it came
        // from.
        EXPECT_EQ(rl_object_get_app_data(shape->m_mesh), static_cast<VmInstance*>(shape)) << world;
    }
}

struct ColorRow {
    const char* binding;
    const char* shape;
    RLColor faces[3];  // first face, a middle face, last face
};

// With a per-part binding the part number picks the material: sides are part 0 and red, a
// cylinder's top or a cone's bottom is part 1 and green, a cylinder's bottom is part 2 and blue.
// The cube and the other bindings listed stay on material 0.
TEST(SolidShapes, FaceColorsForEachBinding)
{
    // Materials 0 red, 1 green, 2 blue (no ambient, so the diffuse colour
    // is the face colour).
    const char* material = "Material { ambientColor 0 0 0 diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] } ";
    const RLColor red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    // Face order: cone bottom then sides; cylinder top, bottom, then sides.
    const ColorRow rows[] = {
        {"PER_PART", "Cylinder {}", {green, blue, red}},
        {"PER_PART_INDEXED", "Cylinder {}", {green, blue, red}},
        {"PER_PART", "Cone {}", {green, red, red}},
        {"PER_PART", "Cube {}", {red, red, red}},
        {"PER_FACE", "Cylinder {}", {red, red, red}},
        {"PER_VERTEX", "Cone {}", {red, red, red}},
        {"OVERALL", "Cylinder {}", {red, red, red}},
        {"DEFAULT", "Cube {}", {red, red, red}},
    };
    for (const ColorRow& row : rows) {
        const std::string world = std::string("Separator { ") + material + "MaterialBinding { value " +
                                  row.binding + " } DEF S " + row.shape + " }";
        SceneHost host(16, 16);
        ASSERT_TRUE(host.LoadText(world)) << world;
        VmShape* shape = NamedShape();
        ASSERT_NE(shape, nullptr) << world;
        const int faces = InfoOf(shape->m_mesh).faces;
        EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(shape->m_mesh, 0)), row.faces[0]) << world;
        EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(shape->m_mesh, 1)), row.faces[1]) << world;
        EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(shape->m_mesh, faces - 1)), row.faces[2]) << world;
    }
}

// Leaving BOTTOM out of the mask gives the mesh back faces, which must take the material of the
// part they belong to, not one chosen by their position in the face list.
TEST(SolidShapes, BackFacesUseTheirPartsMaterial)
{
    const std::string world =
        "Separator { Material { ambientColor 0 0 0 diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] } "
        "MaterialBinding { value PER_PART } DEF S Cylinder { parts (TOP | SIDES) } }";
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(world));
    RLMesh mesh = NamedShape()->m_mesh;
    // Top, top back, 50 quads, 50 quad backs.
    EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(mesh, 0)), 0xFF00FF00u);
    EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(mesh, 1)), 0xFF00FF00u);
    EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(mesh, 2)), 0xFFFF0000u);
    EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(mesh, 101)), 0xFFFF0000u);
}

TEST(SolidShapes, HighlightMaterialsAreShared)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { Material { specularColor 1 1 1 shininess .5 } DEF S Cone {} }"));
    RLMesh mesh = NamedShape()->m_mesh;
    RLMaterial first = rl_face_get_material(rl_test_mesh_get_face(mesh, 0));
    // Zero is the handle of a face without a material, and a row of zeros would pass the equality
    // checks below, so the first handle is checked on its own.
    ASSERT_NE(first, 0);
    for (int f = 1; f < 51; ++f)
        EXPECT_EQ(rl_face_get_material(rl_test_mesh_get_face(mesh, f)), first) << f;
    RLValue intensity = 0, power = 0;
    ASSERT_EQ(rl_test_material_get(first, &intensity, &power), RLERR_NONE);
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_FLOAT_EQ(power, 10.0f);
}

// The diffuse colour is black, so the red can come only from the emissive colour. The face is also
// expected to carry no highlight material.
TEST(SolidShapes, EmissiveMaterialDrawsUnlit)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText("Separator { Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } DEF S Cube {} }"));
    RLMesh mesh = NamedShape()->m_mesh;
    EXPECT_EQ(InfoOf(mesh).option_a, 1);
    EXPECT_EQ(rl_face_get_color(rl_test_mesh_get_face(mesh, 3)), 0xFFFF0000u);
    EXPECT_EQ(rl_face_get_material(rl_test_mesh_get_face(mesh, 3)), 0);
}

RLTestVertex VertexOf(RLMesh mesh, int index)
{
    RLTestVertex v = {};
    EXPECT_EQ(rl_test_mesh_get_vertex(mesh, index, &v), RLERR_NONE) << index;
    return v;
}

// Disc rims use vertices 0 to 99 and side copies 100 to 201. A rim point needs both, because its
// disc coordinate follows x and z while its side coordinate follows the angle.
TEST(SolidShapes, CylinderSeamAndDiscCoordinates)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture + "DEF S Cylinder { radius 2 } }"));
    RLMesh mesh = NamedShape()->m_mesh;
    const int n = 50;
    // The loop includes i = n. Vertices 200 and 201 repeat point 0 with u 1; if the last quad
    // closed on vertices 100 and 101 instead, u would run from 0.98 back to 0 across it.
    for (int i = 0; i <= n; ++i) {
        // The side copies, top and bottom per division, then the seam column.
        RLTestVertex top = VertexOf(mesh, 2 * n + 2 * i);
        RLTestVertex bottom = VertexOf(mesh, 2 * n + 2 * i + 1);
        EXPECT_NEAR(top.u, float(i) / n, 1e-6) << i;
        EXPECT_NEAR(bottom.u, float(i) / n, 1e-6) << i;
        EXPECT_EQ(top.v, 0.0f) << i;
        EXPECT_EQ(bottom.v, 1.0f) << i;
    }
    // The top disc: u follows x, v follows z (the top row at -z); the bottom
    // disc: u follows x, v against z.
    for (int i = 0; i < n; ++i) {
        // Dividing by the diameter 4 maps x from -2..2 to u 0..1. Point 0 lies at z = -2, so it
        // gets v 0 on the top disc and v 1 on the bottom one.
        RLTestVertex top = VertexOf(mesh, 2 * i);
        RLTestVertex bottom = VertexOf(mesh, 2 * i + 1);
        EXPECT_NEAR(top.u, 0.5f + top.position.x / 4.0f, 1e-5) << i;
        EXPECT_NEAR(top.v, 0.5f + top.position.z / 4.0f, 1e-5) << i;
        EXPECT_NEAR(bottom.u, 0.5f + bottom.position.x / 4.0f, 1e-5) << i;
        EXPECT_NEAR(bottom.v, 0.5f - bottom.position.z / 4.0f, 1e-5) << i;
    }
}

TEST(SolidShapes, DiscCoordinatesDoNotDependOnTheParts)
{
    // Without all parts the discs get back faces over the same vertices;
    // the coordinates stay those of the front faces.
    for (const char* parts : {"TOP", "BOTTOM", "ALL"}) {
        SceneHost host(16, 16);
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture + "DEF S Cylinder { parts " + parts +
                                  " } }"));
        RLMesh mesh = NamedShape()->m_mesh;
        for (int i = 0; i < 50; ++i) {
            RLTestVertex top = VertexOf(mesh, 2 * i);
            RLTestVertex bottom = VertexOf(mesh, 2 * i + 1);
            // A disc is checked when the mask draws it. The std::string makes this a comparison of
            // text; two const char pointers would compare addresses.
            if (std::string(parts) != "BOTTOM") {
                EXPECT_NEAR(top.u, 0.5f + top.position.x / 2.0f, 1e-5) << parts << " " << i;
            }
            if (std::string(parts) != "TOP") {
                EXPECT_NEAR(bottom.u, 0.5f + bottom.position.x / 2.0f, 1e-5) << parts << " " << i;
            }
        }
    }
    for (const char* parts : {"BOTTOM", "ALL"}) {
        SceneHost host(16, 16);
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture + "DEF S Cone { parts " + parts + " } }"));
        RLMesh mesh = NamedShape()->m_mesh;
        for (int i = 0; i < 50; ++i) {
            RLTestVertex rim = VertexOf(mesh, i);
            EXPECT_NEAR(rim.u, 0.5f + rim.position.x / 2.0f, 1e-5) << parts << " " << i;
            EXPECT_NEAR(rim.v, 0.5f - rim.position.z / 2.0f, 1e-5) << parts << " " << i;
        }
    }
}

// A textured cone holds the disc rim at 0 to 49, one apex per side at 50 to 99, the side rim at
// 100 to 149 and the seam copy at 150. Each side has its own apex so that u there can lie midway
// between its rim points: (0 + 0.5) / 50 = 0.01 for side 0.
TEST(SolidShapes, ConeSeamColumn)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture + "DEF S Cone {} }"));
    RLMesh mesh = NamedShape()->m_mesh;
    EXPECT_EQ(VertexOf(mesh, 100).u, 0.0f);
    EXPECT_EQ(VertexOf(mesh, 150).u, 1.0f);
    EXPECT_NEAR(VertexOf(mesh, 50).u, 0.01f, 1e-6);  // apex of side 0
    EXPECT_EQ(VertexOf(mesh, 50).v, 0.0f);
}

TEST(SolidShapes, CubeFacesTakeTheWholeImage)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture + "DEF S Cube {} }"));
    RLMesh mesh = NamedShape()->m_mesh;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < 6; ++f) {
        RLFace face = rl_test_mesh_get_face(mesh, f);
        for (int c = 0; c < 4; ++c) {
            // The coordinates are looked up through the face's corner order, since neighbouring
            // faces use different copies of a shared cube corner.
            RLTestVertex v = VertexOf(mesh, rl_face_get_vertex_index(face, c));
            EXPECT_EQ(v.u, corners[c][0]) << f << " " << c;
            EXPECT_EQ(v.v, corners[c][1]) << f << " " << c;
        }
    }
}

TEST(SolidShapes, TextureTransformMovesTheCoordinates)
{
    SceneHost host(16, 16);
    ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture +
                              "Texture2Transform { scaleFactor 2 2 center .5 .5 } DEF S Cube {} }"));
    RLMesh mesh = NamedShape()->m_mesh;
    // Corner 1 of face 0 is (1, 0) in the engine's orientation, (1, 1) in
    // VRML's: scaled about the centre to (1.5, 1.5), back to (1.5, -0.5).
    RLTestVertex v = VertexOf(mesh, rl_face_get_vertex_index(rl_test_mesh_get_face(mesh, 0), 1));
    EXPECT_NEAR(v.u, 1.5f, 1e-6);
    EXPECT_NEAR(v.v, -0.5f, 1e-6);
}

// Each expected maximum is half the shape's size, as the shapes are centred on their own origin.
// The translation of 10 must not show in the box itself, only after its matrix is applied: the
// cube of width 2 then starts at x = 10 - 1 = 9.
TEST(SolidShapes, BoundingBoxes)
{
    struct BoxRow {
        const char* shape;
        float max[3];
    } rows[] = {
        {"Cube { width 2 height 4 depth 6 }", {1, 2, 3}},
        {"Cone { bottomRadius 3 height 2 }", {3, 1, 3}},
        {"Cylinder { radius .5 height 8 }", {0.5f, 4, 0.5f}},
    };
    for (const BoxRow& row : rows) {
        SceneHost host(16, 16);
        ASSERT_TRUE(host.LoadText(std::string("Separator { Translation { translation 10 0 0 } DEF S ") + row.shape +
                                  " }"));
        VmBBox box;
        ASSERT_EQ(NamedShape()->GetBoundingBox(&box), 1) << row.shape;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(box.m_max[k], row.max[k]) << row.shape;
            EXPECT_EQ(box.m_min[k], -row.max[k]) << row.shape;
            EXPECT_EQ(box.m_centre[k], 0.0f) << row.shape;
        }
        float lo[3], hi[3];
        box.TransformedBounds(lo, hi, box.m_matrix);
        EXPECT_FLOAT_EQ(lo[0], 10 - row.max[0]) << row.shape;
    }
}

// The sizes are zero, negative, or such that products and quotients leave the float range: 1e38 /
// 1e-30 is 1e68, and the square of 3e38 overflows too. No counts are expected; the world must load
// and render, and its mesh must have finite normals.
TEST(SolidShapes, BadSizesBuildWhatTheyCan)
{
    for (const char* shape : {"Cube { width 0 height 0 depth 0 }", "Cone { bottomRadius -1 height 0 }",
                              "Cylinder { radius 1e38 height 1e-38 }", "Cone { bottomRadius 1e38 height 1e-30 }",
                              "Cube { width 3e38 height 3e38 depth 3e38 }"}) {
        SceneHost host(16, 16);
        ASSERT_TRUE(host.LoadText(std::string("Separator { ") + kTexture + "DEF S " + shape + " }")) << shape;
        host.Render();
        VmShape* s = NamedShape();
        ASSERT_NE(s, nullptr) << shape;
        RLTestMeshInfo info = InfoOf(s->m_mesh);
        for (int m = 0; m < info.normals; ++m) {
            RLVector n;
            rl_test_mesh_get_normal(s->m_mesh, m, &n);
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << shape << " " << m;
        }
    }
}

}  // namespace
