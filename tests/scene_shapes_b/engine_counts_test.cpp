// Exact counts of the meshes the shapes hand to the engine, read back from
// the engine kit after a real world's build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneHost.h"
#include "rl_test_mesh.h"
#include "scene/VmFaceSetShape.h"
#include "scene/VmLineSetShape.h"
#include "scene/VmSphereShape.h"
#include "scene_find.h"

namespace {

// Loads small worlds into a scene host, finds the one shape of the wanted type in the built
// instance tree and checks the counts the engine kit reports for its mesh. LoadText has to succeed
// before Only can search from the host's root instance, and the shape pointer is asserted non-null
// before its mesh goes to InfoOf. The sphere test also calls BuildMesh itself at chosen levels and
// destroys what it gets. InfoOf records a failed query but still returns, with zeros in whatever
// the engine left unwritten.
RLTestMeshInfo InfoOf(RLMesh mesh)
{
    RLTestMeshInfo info{};
    EXPECT_EQ(rl_test_mesh_get_info(mesh, &info), 0);
    return info;
}

// Null means either no shape of the type or more than one, so a world that builds an extra shape
// fails the caller's null check instead of having an arbitrary one measured.
template <typename Shape>
Shape* Only(SceneHost& host)
{
    std::vector<Shape*> shapes;
    shapesb::FindShapes(host.m_rootInstance, shapes);
    return shapes.size() == 1 ? shapes[0] : nullptr;
}

const char* kSquare = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";
const char* kL = "Coordinate3 { point [ 0 0 0, 2 0 0, 2 1 0, 1 1 0, 1 2 0, 0 2 0 ] }\n";

}  // namespace

TEST(EngineCounts, FaceSetsInEachMode)
{
    // Faces and normals count both sides: the unhinted square is one quad plus its back, 2 and 2,
    // and an ordering with SOLID halves both. The L's 6 corners give 4 triangles, 8 faces with
    // their backs.
    struct Row {
        const char* name;
        std::string body;
        // In the two-triangle rows points 0 and 2 are used twice. Their colour indices differ (0
        // and 1, 2 and 1), and so do their positions in coordIndex, so either key splits them: 4 +
        // 2 = 6 vertices. A bounding-box coordinate depends on the point alone, which leaves 4.
        int vertices, normals, faces, perVertexColours;
    } rows[] = {
        {"square", std::string(kSquare) + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }", 4, 2, 2, 0},
        {"square, solid", std::string(kSquare) + "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }"
                                                 "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }",
         4, 1, 1, 0},
        {"concave L", std::string(kL) + "ShapeHints { faceType UNKNOWN_FACE_TYPE }"
                                        "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, 5, -1 ] }",
         6, 2, 8, 0},
        // Two triangles sharing an edge, drawn from both sides: four stored
        // normals (one per shared point, one per face for the others), each
        // with its back copy.
        {"per-vertex colours split shared points",
         std::string(kSquare) + "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }"
                                "MaterialBinding { value PER_VERTEX_INDEXED }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]"
                                "                 materialIndex [ 0, 1, 2, -1, 1, 1, 1, -1 ] }",
         6, 8, 4, 1},
        {"textured from TextureCoordinate2",
         std::string(kSquare) + "Texture2 { filename \"t.bmp\" } TextureCoordinate2 { point [ 0 0, 1 0, 1 1 ] }"
                                "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }",
         6, 8, 4, 0},
        {"textured by the bounding box", std::string(kSquare) + "Texture2 { filename \"t.bmp\" }"
                                                                "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }",
         4, 8, 4, 0},
    };
    for (const Row& r : rows) {
        SceneHost host(32, 32);
        ASSERT_TRUE(host.LoadText("#VRML V1.0 ascii\nSeparator {\n" + r.body + "\n}\n")) << r.name;
        auto* shape = Only<VmFaceSetShape>(host);
        ASSERT_NE(shape, nullptr) << r.name;
        ASSERT_NE(shape->m_mesh, 0) << r.name;
        RLTestMeshInfo info = InfoOf(shape->m_mesh);
        EXPECT_EQ(info.vertices, r.vertices) << r.name;
        EXPECT_EQ(info.normals, r.normals) << r.name;
        EXPECT_EQ(info.faces, r.faces) << r.name;
        EXPECT_EQ(info.per_vertex_colors, r.perVertexColours) << r.name;
        EXPECT_EQ(info.option_b, 1) << r.name;
    }
}

TEST(EngineCounts, LineSets)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("#VRML V1.0 ascii\nSeparator {\n"
                              "Coordinate3 { point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0, 4 0 0 ] }"
                              "IndexedLineSet { coordIndex [ 0, 1, 2, -1, 3, 4 ] } }\n"));
    auto* shape = Only<VmLineSetShape>(host);
    ASSERT_NE(shape, nullptr);
    RLTestMeshInfo info = InfoOf(shape->m_mesh);
    EXPECT_EQ(info.vertices, 5);
    EXPECT_EQ(info.normals, 1);
    // A segment is one face: 0-1 and 1-2 from the first line, 3-4 from the second, which needs no
    // closing -1.
    EXPECT_EQ(info.faces, 3);
    EXPECT_EQ(info.option_a, 0);
    // Segment 3-4: corners (vertex 3, vertex 4, vertex 3), all with normal 0.
    RLFace last = rl_test_mesh_get_face(shape->m_mesh, 2);
    EXPECT_EQ(rl_face_get_vertex_index(last, 0), 3);
    EXPECT_EQ(rl_face_get_vertex_index(last, 1), 4);
    EXPECT_EQ(rl_face_get_vertex_index(last, 2), 3);
    EXPECT_EQ(rl_test_face_get_normal_index(last, 1), 0);
}

TEST(EngineCounts, SpheresByLevel)
{
    SceneHost host(32, 32);
    ASSERT_TRUE(host.LoadText("#VRML V1.0 ascii\nSeparator { Sphere { } }\n"));
    auto* sphere = Only<VmSphereShape>(host);
    ASSERT_NE(sphere, nullptr);
    // Level 1 gives 8 * (1 + 2) = 24 vertices for 8 triangles, level 2 gives 8 * (4 + 4) = 64 for
    // 32.
    for (int level : {1, 2, 4, 8}) {
        host.Context().Lock();
        RLMesh mesh = sphere->BuildMesh(&host.Context(), level);
        RLTestMeshInfo info = InfoOf(mesh);
        EXPECT_EQ(info.vertices, 8 * (level * level + 2 * level)) << level;
        EXPECT_EQ(info.normals, 8 * (level * level + 2 * level)) << level;
        EXPECT_EQ(info.faces, 8 * level * level) << level;
        // This mesh belongs to the test, apart from the sphere's own m_mesh, which is still read
        // after the loop. It is destroyed while the context is still locked.
        rl_object_destroy(mesh);
        host.Context().Unlock();
    }
    // The built mesh is the level of the sphere's size on screen.
    EXPECT_EQ(InfoOf(sphere->m_mesh).faces, 8 * sphere->m_currentLevel * sphere->m_currentLevel);
}
