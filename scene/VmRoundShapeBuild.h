// The Build shared by the cone and the cylinder: one mesh of 50 sides with
// per-part materials and, when textured, the generator's coordinates on
// every front face (back faces share their fronts' vertices).
#pragma once

#include <cstdint>

#include "rl.h"
#include "scene/VmMeshLists.h"
#include "scene/VmShape.h"

using VmMakeRoundLists = void (*)(int32_t n, float r, float h, int32_t parts, bool textured, VmMeshLists& lists);

template <class Binding, class Generator>
int VmBuildRoundShape(VmShape& shape, VmRenderContext* context, VmAction* action, VmMakeRoundLists makeLists,
                      float r, float h, int32_t parts, Binding& binding, const Generator& generator,
                      void (*setCoords)(const Generator&, RLMesh, RLFace, int32_t, int32_t))
{
    VmShapeBuild build(&shape, context, action);
    if (!build.Begin())
        return build.Result();
    const bool textured = shape.IsTextured();
    VmMeshLists lists;
    makeLists(generator.GetDivisions(), r, h, parts, textured, lists);
    if (!shape.TakeGeometry(lists))
        return 0;
    RLMesh mesh = shape.CreateMesh();
    rl_mesh_set_bool_option(mesh, 0);
    rl_mesh_set_face_byte_options(mesh, 1, 0);
    int count = 0;
    RLFace* faces = lists.AddToMesh(mesh, count);
    for (int f = 0; f < count; ++f) {
        const VmMeshFaceInfo& info = lists.faces[size_t(f)];
        // The side backs (part 0) share their fronts' vertices and coordinates.
        if (textured && !(info.back && info.part == 0))
            setCoords(generator, mesh, faces[f], info.part, info.number);
        binding.Apply(mesh, faces[f], info.part);
    }
    rl_free(faces);
    if (textured)
        shape.SetTextureOnMesh();
    return build.End();
}
