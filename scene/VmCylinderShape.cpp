/*
 * Generates a cylinder's rim points, normals and faces as lists, and later gives the engine faces
 * made from them their texture coordinates. Build supplies both steps as functions to
 * VmBuildRoundShape, together with the node's sizes, the material binding and the texture
 * generator. The two steps are tied by the vertex numbering: SetFaceTexCoords works back from a
 * vertex index to a place on the cylinder, so a change to the order in VmMakeCylinderLists must be
 * matched there.
 */
#include "scene/VmCylinderShape.h"

#include <cmath>

#include "scene/VmConeShape.h"
#include "scene/VmCylinderMaterialBinding.h"
#include "scene/VmCylinderTexGen.h"
#include "scene/VmRoundShapeBuild.h"
#include "vrml/QvNodes.h"

namespace {

constexpr int32_t kSidesPart = 0;
constexpr int32_t kTopPart = 1;
constexpr int32_t kBottomPart = 2;

}  // namespace

void VmMakeCylinderLists(int32_t n, float r, float h, int32_t parts, bool textured, VmMeshLists& lists)
{
    const bool all = parts == QvCylinder::ALL;
    const uint32_t un = uint32_t(n);
    // atan(1) is an eighth of a turn, so eight of them make the full circle.
    const double twoPi = 8.0 * std::atan(1.0);

    for (int32_t i = 0; i < n; ++i) {
        const double t = twoPi * i / n;
        const float x = float(-r * std::sin(t));
        const float z = float(-r * std::cos(t));
        lists.AddVertex(x, h / 2.0f, z);
        lists.AddVertex(x, -h / 2.0f, z);
    }
    if (textured) {
        // The sides' copies of the rim, then the seam column (rim point 0
        // again, top and bottom).
        for (uint32_t m = 0; m < 2 * un + 2; ++m) {
            // With n = 50 the rim is vertices 0 to 99, its copies are 100 to 199, and m = 100 and
            // 101 wrap around to rim vertices 0 and 1, giving the seam vertices 200 and 201.
            const RLVector copy = lists.vertices[m % (2 * un)];
            lists.vertices.push_back(copy);
        }
    }
    // The side vertex j (j = 0..2n+1; 2n and 2n+1 close the last quad).
    auto side = [&](uint32_t j) -> uint32_t { return textured ? 2 * un + j : j % (2 * un); };

    // Normals are numbered 0 to n - 1 for the side divisions, n for the top and n + 1 for the
    // bottom. The negated set repeats that order from n + 2, so the back of the top uses 2n + 2
    // and the back of the bottom 2n + 3.
    for (int32_t i = 0; i < n; ++i) {
        const double t = twoPi * i / n;
        lists.AddNormal(float(-std::sin(t)), 0.0f, float(-std::cos(t)));
    }
    lists.AddNormal(0.0f, 1.0f, 0.0f);
    lists.AddNormal(0.0f, -1.0f, 0.0f);
    if (!all) {
        for (uint32_t m = 0; m < un + 2; ++m)
            lists.AddNegatedNormal(m);
    }

    if (parts & QvCylinder::TOP) {
        lists.BeginFace(un, kTopPart, 0, false);
        // The top runs around the rim backwards so that it faces up: with n = 50 the vertices are
        // 0, 98, 96 down to 2. The remainder turns the first value, 100, into 0.
        for (uint32_t k = 0; k < un; ++k)
            lists.AddCorner((2 * un - 2 * k) % (2 * un), un);
        if (!all) {
            lists.BeginFace(un, kTopPart, 0, true);
            for (uint32_t k = 0; k < un; ++k)
                lists.AddCorner(2 * k, 2 * un + 2);
        }
    }
    if (parts & QvCylinder::BOTTOM) {
        lists.BeginFace(un, kBottomPart, 0, false);
        for (uint32_t k = 0; k < un; ++k)
            lists.AddCorner(2 * k + 1, un + 1);
        if (!all) {
            lists.BeginFace(un, kBottomPart, 0, true);
            // The same backward walk moved to the odd, lower vertices: 1, 99, 97 down to 3.
            for (uint32_t k = 0; k < un; ++k)
                lists.AddCorner((2 * un - 2 * k) % (2 * un) + 1, 2 * un + 3);
        }
    }
    if (parts & QvCylinder::SIDES) {
        for (uint32_t i = 0; i < un; ++i) {
            // The last quad takes its closing normals from division 0, even where its vertices
            // come from the seam. For n = 50, quad 49 uses vertices 198, 200, 201, 199 when
            // textured and 98, 0, 1, 99 when not.
            const uint32_t next = (i + 1) % un;
            lists.BeginFace(4, kSidesPart, int32_t(i), false);
            lists.AddCorner(side(2 * i), i);
            lists.AddCorner(side(2 * i + 2), next);
            lists.AddCorner(side(2 * i + 3), next);
            lists.AddCorner(side(2 * i + 1), i);
        }
        if (!all) {
            for (uint32_t i = 0; i < un; ++i) {
                const uint32_t next = (i + 1) % un;
                lists.BeginFace(4, kSidesPart, int32_t(i), true);
                lists.AddCorner(side(2 * i), un + 2 + i);
                // Swapping the second and fourth corners of the front quad reverses its winding,
                // so this face shows from inside.
                lists.AddCorner(side(2 * i + 1), un + 2 + i);
                lists.AddCorner(side(2 * i + 3), un + 2 + next);
                lists.AddCorner(side(2 * i + 2), un + 2 + next);
            }
        }
    }
    lists.EndList();
}

int VmCylinderShape::Build(VmRenderContext* context, VmAction* action)
{
    const QvCylinder* node = static_cast<const QvCylinder*>(GetNode());
    VmCylinderMaterialBinding binding(*this);
    // SetFaceTexCoords reads its n from this generator to undo the vertex numbering, so the
    // division count here has to equal the n used for the lists.
    const VmCylinderTexGen generator(*this, VmConeShape::kSides);
    return VmBuildRoundShape(*this, context, action, VmMakeCylinderLists, node->radius.value, node->height.value,
                             node->parts.value, binding, generator, &VmCylinderShape::SetFaceTexCoords);
}

int VmCylinderShape::GetBoundingBox(VmBBox* box)
{
    const QvCylinder* node = static_cast<const QvCylinder*>(GetNode());
    const float r = node->radius.value;
    return VmSetSolidBox(*this, box, r, node->height.value / 2.0f, r);
}

void VmCylinderShape::SetFaceTexCoords(const VmCylinderTexGen& generator, RLMesh mesh, RLFace face, int32_t part,
                                       int32_t number)
{
    const int32_t n = generator.GetDivisions();
    const int corners = rl_face_get_vertex_count(face);
    for (int c = 0; c < corners; ++c) {
        const int vertex = rl_face_get_vertex_index(face, c);
        if (vertex < 0)
            continue;
        // A quad's vertices count from the top rim copy at its division
        // (0 top, 1 bottom, 2 and 3 the next division); a disc's by rim point.
        int32_t j = part == kSidesPart ? vertex - 2 * n - 2 * number : vertex / 2;
        // For n = 50, vertices 198, 200, 201, 199 of quad 49 give j = 0, 2, 3, 1. A vertex outside
        // the quad's own four falls back to its position in the face.
        if (part == kSidesPart && (j < 0 || j > 3))
            j = c;
        const VmTexCoord t = generator.Generate(part, number, j);
        rl_mesh_set_texture_coordinates(mesh, vertex, t.u, t.v);
    }
}

VmShape* VmNewCylinderShape() { return new VmCylinderShape; }
