/*
 * Builds a cube's mesh in two stages: VmMakeCubeLists turns the three sizes into plain vertex,
 * normal and face lists, and Build hands those lists to the engine. TakeGeometry sees the lists
 * first and can end the build before a mesh is created. Once AddToMesh has returned the engine
 * faces, each one gets its texture coordinates and then its material. The texture itself is set on
 * the mesh only after that loop.
 */
#include "scene/VmCubeShape.h"

#include "scene/VmCubeMaterialBinding.h"
#include "scene/VmCubeTexGen.h"

namespace {

// Signs of the eight corners applied to the half extents.
constexpr int kCornerSigns[8][3] = {
    {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1},
};

struct CubeFace {
    uint32_t corners[4];
    float normal[3];
};

// Opposite faces stand next to each other, so j / 2 numbers the pair, and the two faces of a pair
// have no corner in common: 0, 1, 5, 4 against 2, 3, 7, 6. Reordering the rows would break the
// choice of vertex copy in VmMakeCubeLists.
constexpr CubeFace kFaces[6] = {
    {{0, 1, 5, 4}, {0, 0, 1}},  {{2, 3, 7, 6}, {0, 0, -1}}, {{3, 0, 4, 7}, {-1, 0, 0}},
    {{1, 2, 6, 5}, {1, 0, 0}},  {{3, 2, 1, 0}, {0, 1, 0}},  {{4, 5, 6, 7}, {0, -1, 0}},
};

}  // namespace

void VmMakeCubeLists(float width, float height, float depth, bool textured, VmMeshLists& lists)
{
    const float half[3] = {width / 2.0f, height / 2.0f, depth / 2.0f};
    const int copies = textured ? 3 : 1;
    for (int copy = 0; copy < copies; ++copy)
        for (const auto& s : kCornerSigns)
            lists.AddVertex(s[0] * half[0], s[1] * half[1], s[2] * half[2]);
    for (const CubeFace& face : kFaces)
        lists.AddNormal(face.normal[0], face.normal[1], face.normal[2]);
    for (uint32_t j = 0; j < 6; ++j) {
        // Face 3 of a textured cube has j / 2 = 1 and offset 8, so its corners 1, 2, 6, 5 become
        // vertices 9, 10, 14, 13. Untextured faces all use vertices 0 to 7.
        const uint32_t offset = textured ? 8 * (j / 2) : 0;
        lists.BeginFace(4, 0, int32_t(j), false);
        for (uint32_t corner : kFaces[j].corners)
            lists.AddCorner(corner + offset, j);
    }
    lists.EndList();
}

int VmCubeShape::Build(VmRenderContext* context, VmAction* action)
{
    VmShapeBuild build(this, context, action);
    if (!build.Begin())
        return build.Result();
    const QvCube* node = static_cast<const QvCube*>(GetNode());
    const bool textured = IsTextured();
    VmMeshLists lists;
    VmMakeCubeLists(node->width.value, node->height.value, node->depth.value, textured, lists);
    if (!TakeGeometry(lists))
        return 0;
    RLMesh mesh = CreateMesh();
    rl_mesh_set_bool_option(mesh, 0);
    VmCubeMaterialBinding binding(*this);
    const VmCubeTexGen generator(*this);
    // The vertex count must agree with VmMakeCubeLists: three copies of eight corners, or one.
    rl_mesh_reserve(mesh, textured ? 24 : 8, 6, 6);
    int count = 0;
    RLFace* faces = lists.AddToMesh(mesh, count);
    for (int j = 0; j < count; ++j) {
        if (textured)
            SetFaceTexCoords(generator, mesh, faces[j], j);
        // Every face of a cube takes the first material, whatever the binding.
        VmApplyMaterial(binding, mesh, faces[j], -1, 0);
    }
    // The face array belongs to this method once AddToMesh returns it, so it is released after the
    // last use of faces[j].
    rl_free(faces);
    if (textured)
        SetTextureOnMesh();
    return build.End();
}

int VmCubeShape::GetBoundingBox(VmBBox* box)
{
    const QvCube* node = static_cast<const QvCube*>(GetNode());
    return VmSetSolidBox(*this, box, node->width.value / 2.0f, node->height.value / 2.0f, node->depth.value / 2.0f);
}

void VmCubeShape::SetFaceTexCoords(const VmCubeTexGen& generator, RLMesh mesh, RLFace face, int32_t number)
{
    const int corners = rl_face_get_vertex_count(face);
    for (int c = 0; c < corners; ++c) {
        const int vertex = rl_face_get_vertex_index(face, c);
        if (vertex < 0)
            continue;
        const VmTexCoord t = generator.Generate(number, c);
        // Coordinates are stored per vertex, not per face corner, so a vertex shared by two faces
        // would keep only the last pair written.
        rl_mesh_set_texture_coordinates(mesh, vertex, t.u, t.v);
    }
}

VmShape* VmNewCubeShape() { return new VmCubeShape; }
