/*
 * Builds the mesh of an indexed line set and measures its box. Build checks that the list can
 * draw, has VmLineSetSegments cut it into segments, then makes one face per segment and colours it
 * through the material binding. GetBoundingBox works from the node's coordinates and needs no
 * mesh.
 */
#include "scene/VmLineSetShape.h"

#include "scene/VmBBox.h"
#include "scene/VmDetachShapeFrame.h"
#include "scene/VmLineSetMaterialBinding.h"
#include "scene/VmLineSetSegments.h"
#include "vrml/QvNodes.h"

VmShape* VmNewLineSetShape()
{
    return new VmLineSetShape;
}


int VmLineSetShape::Build(VmRenderContext* context, VmAction* action)
{
    VmShapeBuild build(this, context, action);
    if (!build.Begin())
        return build.Result();
    auto* node = static_cast<QvIndexedLineSet*>(m_node);
    const QvCoordinate3* coords = GetCoordinates();
    const QvMFLong& ci = node->coordIndex;
    // Without coordinates the count is 0, so CanDraw refuses the list before coords is
    // dereferenced below.
    const int32_t pointCount = coords ? coords->point.num : 0;
    if (!VmLineSetSegments::CanDraw(ci.values, ci.num, pointCount)) {
        // Nothing to draw is not a failure: the frame is detached and the build ends in the normal
        // way.
        VmDetachShapeFrame(this);
        return build.End();
    }
    VmLineSetSegments lines = VmLineSetSegments::Make(ci.values, ci.num, coords->point.values, pointCount);

    if (!TakeGeometry(lines.vertices.size(), lines.segments.size()))
        return 0;
    VmLineSetMaterialBinding binding(GetMaterial(), GetMaterialBinding(), &node->materialIndex);
    RLMesh mesh = CreateMesh();
    rl_mesh_set_bool_option(mesh, 0);
    rl_mesh_set_int_option_a(mesh, 0);
    rl_mesh_reserve(mesh, ci.num, 0, lines.polylines);
    // The mesh's only normal, index 0, which every face corner below refers to.
    rl_mesh_add_normal(mesh, 0.0f, 0.0f, -1.0f);
    for (const RLVector& v : lines.vertices)
        rl_mesh_add_vertex(mesh, v.x, v.y, v.z);
    for (const VmLineSegment& s : lines.segments) {
        RLFace face = rl_mesh_create_face(mesh);
        rl_object_set_app_data(face, this);
        rl_face_add_vertex_and_normal(face, s.first, 0);
        rl_face_add_vertex_and_normal(face, s.second, 0);
        rl_face_add_vertex_and_normal(face, s.first, 0);
        // Vertex -1 colours the face alone, by the material index at the segment's first point.
        binding.Apply(mesh, face, -1, s.polyline, s.position);
    }
    // The material code may have asked for unlit faces; lines stay lit.
    rl_mesh_set_int_option_a(mesh, 0);
    return build.End();
}

int VmLineSetShape::GetBoundingBox(VmBBox* box)
{
    // A null box is accepted: the answer is still 1 and nothing is measured.
    if (!box)
        return 1;
    box->m_matrix = GetTransform();
    float minimum[3], maximum[3], centre[3];
    VmIndexedBounds(static_cast<QvIndexedLineSet*>(m_node)->coordIndex, GetCoordinates(), minimum, maximum, centre);
    box->Set(minimum, maximum, centre);
    return 1;
}
