/*
 * Collects the vertex indices of one strip at a time and adds the strip's triangles to the mesh.
 * BeginStrip empties the buffer, Index fills it and EndStrip converts it, so the calls must come
 * in that order. Textured strips go in vertex by vertex because each needs coordinates, while
 * plain ones go in as one batch. Both paths apply the material binding to each new face.
 */
#include "scene/VmSphereFaceEmitter.h"

#include "scene/VmNodeDataKinds.h"
#include "scene/VmSphereMaterialBinding.h"
#include "scene/VmSphereTessellation.h"

VmSphereFaceEmitter::VmSphereFaceEmitter(VmRenderContext* context, const VmSphereTessellation* tessellation,
                                         bool textured, float radius, VmSphereMaterialBinding* binding,
                                         const VmTexTransformData* transform, RLMesh mesh)
    : m_context(context), m_tessellation(tessellation), m_textured(textured), m_radius(radius), m_binding(binding),
      m_transform(transform), m_mesh(mesh)
{
    SetTessellation(&tessellation->GetOctant());
    const int32_t n = tessellation->GetLevel();
    m_buffer.reserve(size_t(2 * n + 2 + 1));
}

void VmSphereFaceEmitter::StripTriangle(int32_t k, int32_t out[3])
{
    // Neighbouring triangles of a strip run in opposite directions, so even ones swap their first
    // two corners to face the same way as the odd: k = 0 gives 1, 0, 2 and k = 1 gives 1, 2, 3.
    out[0] = (k % 2 == 0) ? k + 1 : k;
    out[1] = (k % 2 == 0) ? k : k + 1;
    out[2] = k + 2;
}

void VmSphereFaceEmitter::BeginStrip(int32_t)
{
    m_buffer.clear();
}

void VmSphereFaceEmitter::Index(int32_t vertex)
{
    m_buffer.push_back(vertex);
}

void VmSphereFaceEmitter::EndStrip(int32_t)
{
    if (m_buffer.size() < 3)
        return;
    if (m_textured)
        TexturedStrip();
    else
        PlainStrip();
}

void VmSphereFaceEmitter::TexCoordOf(int32_t index, float& u, float& v) const
{
    const float* tc = m_tessellation->TexCoord(index);
    // u' = u + 0.5, brought into 0..1 by whole turns. The turn is chosen by
    // the middle of the octant's quarter, so an octant that ends exactly at
    // the seam keeps its edge on its own side of it.
    const VmSphereOctantSigns& s = VmSphereTessellation::kSigns[m_tessellation->OctantOf(index)];
    const float base = s.z < 0.0f ? 0.5f : (s.x < 0.0f ? 1.0f : 0.0f);
    // With x and z both negative, base is 0.5 and middle 1.125, so the turn is -1 and a corner
    // with u = 0.5 lands on 0. With x positive and z negative, middle is 0.875, there is no turn,
    // and the same u lands on 1.
    const float middle = base + s.x * s.z * 0.125f + 0.5f;
    const float turn = middle > 1.0f ? -1.0f : (middle < 0.0f ? 1.0f : 0.0f);
    float su = tc[0] + 0.5f + turn;
    // The transform works on the flipped vertical coordinate, which is flipped back afterwards;
    // without a transform v equals the tessellation's own value.
    float st = 1.0f - tc[1];
    if (m_transform)
        m_transform->Apply(su, st);
    u = su;
    v = 1.0f - st;
}

void VmSphereFaceEmitter::TexturedStrip()
{
    // Corners count from the start of the strip, so they are offset by the vertices added before
    // it.
    const int32_t first = m_vertexCount;
    for (int32_t index : m_buffer) {
        const float* p = m_tessellation->Vertex(index);
        rl_mesh_add_vertex(m_mesh, m_radius * p[0], m_radius * p[1], m_radius * p[2]);
        rl_mesh_add_normal(m_mesh, p[0], p[1], p[2]);
        float u, v;
        TexCoordOf(index, u, v);
        // The running count serves as the engine's index of the vertex just added, so it must
        // advance with every vertex.
        rl_mesh_set_texture_coordinates(m_mesh, m_vertexCount, u, v);
        ++m_vertexCount;
    }
    const int32_t triangles = int32_t(m_buffer.size()) - 2;
    for (int32_t k = 0; k < triangles; ++k) {
        int32_t corner[3];
        StripTriangle(k, corner);
        RLFace face = rl_mesh_create_face(m_mesh);
        for (int32_t c : corner)
            rl_face_add_vertex_and_normal(face, first + c, first + c);
        m_binding->Apply(m_mesh, face);
    }
}

void VmSphereFaceEmitter::PlainStrip()
{
    std::vector<RLVector> vertices, normals;
    for (int32_t index : m_buffer) {
        const float* p = m_tessellation->Vertex(index);
        vertices.push_back({m_radius * p[0], m_radius * p[1], m_radius * p[2]});
        normals.push_back({p[0], p[1], p[2]});
    }
    const int32_t triangles = int32_t(m_buffer.size()) - 2;
    std::vector<uint32_t> list;
    // Each triangle takes seven entries, a corner count and three vertex and normal index pairs,
    // and a zero ends the list. The first triangle is 3, 1, 1, 0, 0, 2, 2.
    list.reserve(size_t(triangles) * 7 + 1);
    for (int32_t k = 0; k < triangles; ++k) {
        int32_t corner[3];
        StripTriangle(k, corner);
        list.push_back(3);
        for (int32_t c : corner) {
            list.push_back(uint32_t(c));
            list.push_back(uint32_t(c));
        }
    }
    list.push_back(0);
    int count = 0;
    RLFace* faces = nullptr;
    rl_mesh_add_faces(m_mesh, int(vertices.size()), vertices.data(), int(normals.size()), normals.data(),
                      list.data(), &count, &faces);
    for (int i = 0; i < count; ++i)
        m_binding->Apply(m_mesh, faces[i]);
    if (faces)
        rl_free(faces);
    m_vertexCount += int32_t(vertices.size());
}
