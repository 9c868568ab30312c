/*
 * Generates a cone as vertex, normal and face lists and plugs that generator into the build shared
 * by round shapes. Build passes VmMakeConeLists and SetFaceTexCoords on as functions, with the
 * node's sizes and parts. Vertices and normals are added in blocks whose offsets the faces work
 * out from n, so the order and size of those blocks must not change alone.
 */
#include "scene/VmConeShape.h"

#include <cmath>

#include "scene/VmConeMaterialBinding.h"
#include "scene/VmConeTexGen.h"
#include "scene/VmRoundShapeBuild.h"
#include "vrml/QvNodes.h"

namespace {

constexpr int32_t kSidesPart = 0;
constexpr int32_t kBottomPart = 1;

}  // namespace

void VmMakeConeLists(int32_t n, float r, float h, int32_t parts, bool textured, VmMeshLists& lists)
{
    const bool all = parts == QvCone::ALL;
    const uint32_t un = uint32_t(n);
    const double twoPi = 8.0 * std::atan(1.0);
    // The side normal rises r/h per unit outward, square to the slant: for r = 1, h = 2, (1, 0.5)
    // against (-1, 2) gives 0. A height of 0.002 or less takes a level normal rather than divide
    // by almost nothing.
    const double k = h / 2.0f > 0.001f ? double(r) / double(h) : 0.0;

    // Rim at y = -h/2, then the apex once per side, then (textured) the
    // sides' own rim copies and the seam copy of rim point 0.
    for (int32_t i = 0; i < n; ++i) {
        const double t = twoPi * i / n;
        lists.AddVertex(float(-r * std::sin(t)), -h / 2.0f, float(-r * std::cos(t)));
    }
    for (int32_t i = 0; i < n; ++i)
        lists.AddVertex(0.0f, h / 2.0f, 0.0f);
    // Coordinates are stored per vertex, so the sides need rim vertices apart from the disc's.
    // With n = 50 the copies are 100 to 150.
    if (textured) {
        for (int32_t i = 0; i <= n; ++i) {
            const RLVector copy = lists.vertices[size_t(i % n)];
            lists.vertices.push_back(copy);
        }
    }
    // The rim vertex of side corner j (j = 0..n, n closing the last side).
    auto rim = [&](uint32_t j) -> uint32_t { return textured ? 2 * un + j : j % un; };

    // Normal 2i at rim angle i, 2i+1 at the middle of side i.
    for (int32_t i = 0; i < n; ++i) {
        for (int half = 0; half < 2; ++half) {
            const double t = twoPi * (i + 0.5 * half) / n;
            lists.AddUnitNormal(-std::sin(t), k, -std::cos(t));
        }
    }
    lists.AddNormal(0.0f, -1.0f, 0.0f);
    // With n = 50, normals 0 to 99 are the sides' and 100 the bottom's; back faces use 101 to 200
    // and 201.
    if (!all) {
        for (uint32_t m = 0; m < 2 * un; ++m)
            lists.AddNegatedNormal(m);
        lists.AddNormal(0.0f, 1.0f, 0.0f);
    }

    if (parts & QvCone::BOTTOM) {
        lists.BeginFace(un, kBottomPart, 0, false);
        for (uint32_t c = 0; c < un; ++c)
            lists.AddCorner(c, 2 * un);
        if (!all) {
            // Runs around the rim the other way from the same start: 0, 49, 48, down to 1 for n =
            // 50.
            lists.BeginFace(un, kBottomPart, 0, true);
            for (uint32_t c = 0; c < un; ++c)
                lists.AddCorner((un - c) % un, 4 * un + 1);
        }
    }
    if (parts & QvCone::SIDES) {
        for (uint32_t i = 0; i < un; ++i) {
            lists.BeginFace(3, kSidesPart, int32_t(i), false);
            lists.AddCorner(rim(i), 2 * i);
            lists.AddCorner(un + i, 2 * i + 1);
            // The last side ends on normal 0: for i = 49, 100 % 100 is 0.
            lists.AddCorner(rim(i + 1), (2 * i + 2) % (2 * un));
        }
        if (!all) {
            for (uint32_t i = 0; i < un; ++i) {
                lists.BeginFace(3, kSidesPart, int32_t(i), true);
                lists.AddCorner(rim(i), 2 * un + 1 + 2 * i);
                lists.AddCorner(rim(i + 1), 2 * un + 1 + (2 * i + 2) % (2 * un));
                lists.AddCorner(un + i, 2 * un + 2 + 2 * i);
            }
        }
    }
    lists.EndList();
}

int VmConeShape::Build(VmRenderContext* context, VmAction* action)
{
    const QvCone* node = static_cast<const QvCone*>(GetNode());
    VmConeMaterialBinding binding(*this);
    // The generator's side count has to match the n of the lists, or u would not reach 1 at the
    // seam.
    const VmConeTexGen generator(*this, VmConeShape::kSides);
    return VmBuildRoundShape(*this, context, action, VmMakeConeLists, node->bottomRadius.value, node->height.value,
                             node->parts.value, binding, generator, &VmConeShape::SetFaceTexCoords);
}

int VmConeShape::GetBoundingBox(VmBBox* box)
{
    const QvCone* node = static_cast<const QvCone*>(GetNode());
    const float r = node->bottomRadius.value;
    return VmSetSolidBox(*this, box, r, node->height.value / 2.0f, r);
}

void VmConeShape::SetFaceTexCoords(const VmConeTexGen& generator, RLMesh mesh, RLFace face, int32_t part,
                                   int32_t number)
{
    const int corners = rl_face_get_vertex_count(face);
    for (int c = 0; c < corners; ++c) {
        const int vertex = rl_face_get_vertex_index(face, c);
        if (vertex < 0)
            continue;
        // The bottom disc uses the rim vertices 0..n-1 themselves.
        const int32_t j = part == kBottomPart ? vertex : c;
        const VmTexCoord t = generator.Generate(part, number, j);
        rl_mesh_set_texture_coordinates(mesh, vertex, t.u, t.v);
    }
}

VmShape* VmNewConeShape() { return new VmConeShape; }
