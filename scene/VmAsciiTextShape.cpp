/*
 * Shows a text node as one flat quad, facing both ways, whose texture is the glyph bitmap in the
 * material's colour. Build runs MakeMesh between the Begin and End of a build object.
 * GetBoundingBox repeats the layout without drawing; both take their glyph object from Glyphs, so
 * they work from the same quality and font style.
 */
#include "scene/VmAsciiTextShape.h"

#include "scene/VmAsciiTextGlyphs.h"
#include "scene/VmAsciiTextMaterialBinding.h"
#include "scene/VmBBox.h"
#include "scene/VmDetachShapeFrame.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTextureImage.h"
#include "scene/VmMazeSettings.h"
#include "vrml/QvNodes.h"

VmShape* VmNewAsciiTextShape()
{
    return new VmAsciiTextShape;
}

namespace {

constexpr float kDepth = 0.01f;

}  // namespace

VmAsciiTextGlyphs VmAsciiTextShape::Glyphs() const
{
    // Medium quality stands in until the shape has a context with a view and settings.
    int32_t quality = kVmTextMedium;
    if (m_context && m_context->m_view && m_context->m_view->m_settings)
        quality = m_context->m_view->m_settings->m_asciiTextQuality;
    VmAsciiTextGlyphs glyphs(static_cast<const QvAsciiText*>(m_node), GetFontStyle(), quality);
    glyphs.StopWith(m_context);
    return glyphs;
}

int VmAsciiTextShape::Build(VmRenderContext* context, VmAction* action)
{
    VmShapeBuild build(this, context, action);
    if (!build.Begin())
        return build.Result();
    MakeMesh();
    return build.End();
}

void VmAsciiTextShape::MakeMesh()
{
    VmAsciiTextMaterialBinding binding(GetMaterial(), GetMaterialBinding());
    VmColor colour = binding.MakeRecord(0).FaceColor();
    // The text is drawn opaque, whatever alpha the material's colour carries.
    colour.SetAlpha(1.0f);

    const VmAsciiTextGlyphs glyphs = Glyphs();
    VmAsciiTextLayout layout;
    HBITMAP bitmap = glyphs.Layout(layout) ? glyphs.Draw(layout) : nullptr;
    RLTexture texture = bitmap ? VmTextureImage::CreateMasked(colour, bitmap) : 0;
    if (bitmap)
        DeleteObject(bitmap);
    // This one test covers text with no extent, a stopped pass, and a bitmap or texture that could
    // not be made.
    if (!texture) {
        VmDetachShapeFrame(this);
        return;
    }
    RLMesh mesh = CreateMesh();
    rl_mesh_set_bool_option(mesh, 0);
    RLVector corners[4];
    glyphs.Quad(layout, corners);
    const RLVector normals[2] = {{0, 0, 1}, {0, 0, -1}};
    // Each face is a corner count followed by pairs of vertex and normal index, and the final 0
    // ends the list. The second face runs 0, 3, 2, 1, the reverse order, with the normal pointing
    // to -z.
    const uint32_t faceList[] = {4, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 3, 1, 2, 1, 1, 1, 0};
    int count = 0;
    RLFace* faces = nullptr;
    rl_mesh_add_faces(mesh, 4, corners, 2, normals, faceList, &count, &faces);
    rl_mesh_set_texture(mesh, texture);
    // The mesh holds the texture from now on; it goes with the mesh.
    rl_object_destroy(texture);
    if (count > 0) {
        // The bitmap's top row along the quad's top edge.
        static const float kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The face is asked for the mesh's own vertex index instead of assuming that it equals k.
        for (int k = 0; k < 4; ++k)
            rl_mesh_set_texture_coordinates(mesh, rl_face_get_vertex_index(faces[0], k), kCorner[k][0],
                                            kCorner[k][1]);
    }
    if (faces)
        rl_free(faces);
    if (count == 0)
        VmDetachShapeFrame(this);
}

int VmAsciiTextShape::GetBoundingBox(VmBBox* box)
{
    const VmAsciiTextGlyphs glyphs = Glyphs();
    VmAsciiTextLayout layout;
    // The strings are measured anew on each call; on failure the box is left untouched.
    if (!glyphs.Layout(layout))
        return 0;
    // A null box only asks whether the text has an extent.
    if (!box)
        return 1;
    box->m_matrix = GetTransform();
    RLVector corners[4];
    glyphs.Quad(layout, corners);
    // Corner 0 is top left and corner 2 bottom right, hence the mixed indices. The quad itself is
    // flat; kDepth gives the box some thickness behind it.
    const float minimum[3] = {corners[0].x, corners[2].y, -kDepth}, maximum[3] = {corners[1].x, corners[0].y, 0.0f};
    const float centre[3] = {(minimum[0] + maximum[0]) / 2, (minimum[1] + maximum[1]) / 2, -kDepth / 2};
    box->Set(minimum, maximum, centre);
    return 1;
}
