/*
 * Builds the engine mesh for one use of an IndexedFaceSet, from the nodes that use sees. Build
 * brackets MakeMesh, which checks the indices against the points, settles the normals, has the
 * mesh builder make plain lists and hands those to the engine in one call. It then walks the front
 * faces, tracing each engine corner back to its coordIndex position to set texture coordinates and
 * materials. The index check has to come first, because later steps read points by index without a
 * test.
 */
#include "scene/VmFaceSetShape.h"

#include "scene/VmFaceNormalSource.h"
#include "scene/VmFaceSetMaterialBinding.h"
#include "scene/VmFaceSetMeshBuilder.h"
#include "scene/VmFaceSetTexGen.h"
#include "scene/VmBBox.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmRenderContext.h"
#include "scene/VmTraversalState.h"
#include "scene/VmTriangulator.h"
#include "vrml/QvNodes.h"

#include <memory>

VmShape* VmNewFaceSetShape()
{
    return new VmFaceSetShape;
}

namespace {

bool PerVertexBinding(int32_t binding)
{
    return binding == QvMaterialBinding::PER_VERTEX || binding == QvMaterialBinding::PER_VERTEX_INDEXED;
}

}  // namespace

int VmFaceSetShape::Build(VmRenderContext* context, VmAction* action)
{
    VmShapeBuild build(this, context, action);
    if (!build.Begin())
        return build.Result();
    // False means the build was stopped or the geometry was not taken; End is then left out.
    if (!MakeMesh())
        return 0;
    return build.End();
}

int VmFaceSetShape::IsConvexFace(int32_t start, int32_t c) const
{
    // The CONVEX hint settles the answer without looking at the outline.
    const QvShapeHints* hints = GetShapeHints();
    if (hints && hints->faceType.value == QvShapeHints::CONVEX)
        return 1;
    const auto* node = static_cast<const QvIndexedFaceSet*>(m_node);
    return VmFaceSetMeshBuilder::IsConvex(node->coordIndex.values, start, c, GetCoordinates()->point.values) ? 1
                                                                                                             : 0;
}

// The result is either the node's shared record or own, so own must live as long as the pointer is
// used.
const VmFaceNormalSource* VmFaceSetShape::NormalsOfUse(VmFaceNormalSource& own) const
{
    // The node's record is resolved from the state alone, and a use whose
    // state had no NormalBinding, Normal or ShapeHints sees the render
    // context's default in its place.
    auto* data = dynamic_cast<VmFaceSetData*>(m_nodeData);
    VmFaceNormalSource::UseDefaults defaults;
    if (m_context) {
        defaults.binding = static_cast<const QvNormalBinding*>(m_context->GetDefaultNode(QvTraversalState::NORMAL_BINDING));
        defaults.normal = static_cast<const QvNormal*>(m_context->GetDefaultNode(QvTraversalState::NORMALS));
        defaults.hints = static_cast<const QvShapeHints*>(m_context->GetDefaultNode(QvTraversalState::SHAPE_HINTS));
    }
    if (data && data->m_normals &&
        data->m_normals->ServesUse(GetNormalBinding(), GetNormal(), GetCoordinates(), GetShapeHints(), defaults))
        return data->m_normals;
    own.Reset(static_cast<QvIndexedFaceSet*>(m_node));
    // The result is not looked at: a record with no kind of normal set gets a zero normal per
    // corner in the mesh builder.
    own.Resolve(GetNormalBinding(), GetNormal(), GetCoordinates(), GetShapeHints());
    return &own;
}

bool VmFaceSetShape::MakeMesh()
{
    auto* node = static_cast<QvIndexedFaceSet*>(m_node);
    const QvCoordinate3* coords = GetCoordinates();
    // Each use against its own points: an index that does not fit them
    // builds nothing for this use.
    if (!coords || !VmFaceSetData::CheckFaces(node->coordIndex, coords->point.getNum()))
        return true;
    VmFaceNormalSource own;
    const VmFaceNormalSource* normals = NormalsOfUse(own);

    VmFaceSetMaterialBinding binding(GetMaterial(), GetMaterialBinding(), &node->materialIndex);
    const bool perVertex = PerVertexBinding(binding.GetBinding());
    const bool textured = IsTextured() != 0;
    std::unique_ptr<VmFaceSetTexGen> texGen;
    if (textured)
        texGen = std::make_unique<VmFaceSetTexGen>(*this, *node);

    VmFaceSetInput in;
    in.coordIndex = node->coordIndex.values;
    in.indexCount = node->coordIndex.num;
    in.points = coords->point.values;
    in.pointCount = coords->point.num;
    in.orientation = VmFaceSetMeshBuilder::OrientationOf(GetShapeHints());
    const QvShapeHints* hints = GetShapeHints();
    in.convexHint = hints && hints->faceType.value == QvShapeHints::CONVEX;
    in.normals = normals;
    if (texGen && !texGen->IsBoxMode()) {
        // The key of a corner: its textureCoordIndex value when the list is
        // used, else its position.
        const QvMFLong& list = node->textureCoordIndex;
        // For coordIndex 0 1 2 -1 0 2 3 -1, point 0 stands at positions 0 and 4. Position keys 0
        // and 4 differ, so it gets two vertices; list keys split it only where the two entries
        // differ.
        in.texKeys = list.num > 1 ? VmFaceSetInput::TexKeyList : VmFaceSetInput::TexKeyPosition;
        in.texIndex = list.values;
        in.texIndexCount = list.num;
    }
    // Per-vertex colours split shared vertices as texture coordinates do.
    if (perVertex) {
        in.colourKeys = true;
        // Without the index list the position itself is the colour key, so a point's corners never
        // share a key.
        if (binding.GetBinding() == QvMaterialBinding::PER_VERTEX_INDEXED) {
            in.materialIndex = node->materialIndex.values;
            in.materialIndexCount = node->materialIndex.num;
        }
    }
    // First asked at face number 4095, so a smaller set is built without a look.
    if (VmRenderContext* context = m_context)
        in.stopped = [context] { return context->StepStopped(); };
    VmTriangulator triangulator;
    VmFaceSetMesh lists = VmFaceSetMeshBuilder::Build(in, triangulator);
    // Nothing has been created in the engine yet, so leaving here needs no cleanup. faceCount
    // includes back faces.
    if (lists.stopped || !TakeGeometry(lists.vertices.size(), size_t(lists.faceCount)))
        return false;
    RLMesh mesh = CreateMesh();
    rl_mesh_set_bool_option(mesh, perVertex ? 1 : 0);

    int faceCount = 0;
    RLFace* faces = nullptr;
    rl_mesh_add_faces(mesh, int(lists.vertices.size()), lists.vertices.data(), int(lists.normals.size()),
                      lists.normals.data(), lists.faceData.data(), &faceCount, &faces);
    // The indexing below relies on the engine returning exactly the faces written; with another
    // count, no coordinates or materials are set.
    if (faces && faceCount == lists.faceCount) {
        const int32_t step = lists.doubleSided ? 2 : 1;
        for (size_t i = 0; i < lists.fronts.size(); ++i) {
            const VmFaceSetFrontFace& front = lists.fronts[i];
            // In a double-sided mesh front 3 is faces[6] and its back faces[7].
            RLFace face = faces[i * size_t(step)];
            for (int32_t k = 0; k < front.count; ++k) {
                // Positions follow the written order: a reversed triangle starting at position 4
                // gives 6, 5, 4.
                const int32_t p = lists.PositionOf(front, k);
                // Split points make vertex numbers differ from coordIndex values, so the engine's
                // number is used.
                const int vertex = rl_face_get_vertex_index(face, k);
                if (texGen) {
                    const float* point = coords->point.values + size_t(node->coordIndex.values[p]) * 3;
                    const VmTexCoord tc = texGen->Generate(p, point);
                    rl_mesh_set_texture_coordinates(mesh, vertex, tc.u, tc.v);
                }
                if (k == 0 || perVertex)
                    binding.Apply(mesh, face, perVertex ? vertex : -1, front.face, p);
            }
            if (lists.doubleSided && rl_mesh_get_bool_option(mesh) == 0)
                rl_face_set_color(faces[i * 2 + 1], rl_face_get_color(face));
        }
    }
    // Released even when the counts differed.
    if (faces)
        rl_free(faces);
    if (textured)
        SetTextureOnMesh();
    return true;
}

// Marks the box as present and returns 1 whatever the lists hold.
int VmFaceSetShape::ComputeBounds()
{
    auto* node = static_cast<QvIndexedFaceSet*>(m_node);
    VmIndexedBounds(node->coordIndex, GetCoordinates(), m_box.minimum, m_box.maximum, m_box.centre);
    m_hasBox = true;
    return 1;
}
