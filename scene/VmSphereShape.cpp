#include "scene/VmSphereShape.h"

#include "scene/VmBBox.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmRenderContext.h"
#include "scene/VmSphereDetail.h"
#include "scene/VmSphereFaceEmitter.h"
#include "scene/VmSphereMaterialBinding.h"
#include "scene/VmSphereTessellation.h"
#include "scene/VmTextureData.h"
#include "vrml/QvNodes.h"

#include <algorithm>
#include <new>

VmShape* VmNewSphereShape()
{
    return new VmSphereShape;
}

VmSphereTessellation* VmNewSphereTessellation(int level)
{
    return new (std::nothrow) VmSphereTessellation(level);
}

void VmDeleteSphereTessellation(VmSphereTessellation* tessellation)
{
    delete tessellation;
}

VmSphereShape::~VmSphereShape()
{
    // The frame outlives the shape until the scene frame goes: it must not
    // call back into it.
    if (m_callbackSet && m_frame)
        rl_frame_remove_callback(m_frame, &VmSphereShape::OnFrameMove, this);
    if (m_pendingMesh)
        rl_object_destroy(m_pendingMesh);
}

int VmSphereShape::Build(VmRenderContext* context, VmAction* action)
{
    VmShapeBuild build(this, context, action);
    if (!build.Begin())
        return build.Result();
    m_pendingLevel = 0;
    m_pendingMesh = 0;
    m_currentLevel = GetDetailLevel(context);
    if (!TakeLevel(m_currentLevel))
        return 0;
    m_mesh = BuildMesh(context, m_currentLevel);
    rl_frame_add_visual(GetFrame(), m_mesh);
    // From now on the frame holds the mesh: a swap releases it.
    rl_object_destroy(m_mesh);
    rl_frame_add_callback(GetFrame(), &VmSphereShape::OnFrameMove, this);
    m_callbackSet = 1;
    return build.End();
}

bool VmSphereShape::TakeLevel(int level)
{
    // The levels as the render context's tessellation cache clamps them.
    const size_t n = size_t(std::clamp(level, 1, 10));
    const size_t vertices = VmSphereTessellation::kOctants * (n * n + 2 * n);
    const size_t faces = VmSphereTessellation::kOctants * n * n;
    if (faces <= m_takenFaces)
        return true;
    if (!TakeGeometry(vertices - m_takenVertices, faces - m_takenFaces))
        return false;
    m_takenVertices = vertices;
    m_takenFaces = faces;
    return true;
}

int VmSphereShape::GetBoundingBox(VmBBox* box)
{
    if (!box)
        return 1;
    box->m_matrix = GetTransform();
    const float r = static_cast<QvSphere*>(m_node)->radius.value;
    const float minimum[3] = {-r, -r, -r}, maximum[3] = {r, r, r}, centre[3] = {0, 0, 0};
    box->Set(minimum, maximum, centre);
    return 1;
}

int VmSphereShape::GetDetailLevel(VmRenderContext* context)
{
    int offscreen = 1;
    RECT rect = GetScreenRect(context, nullptr, &offscreen);
    if (offscreen)
        return VmSphereDetail::kOffscreenLevel;
    const int64_t across = std::max<int64_t>(int64_t(rect.right) - rect.left, int64_t(rect.bottom) - rect.top);
    return VmSphereDetail::LevelForSize(int32_t(std::min<int64_t>(across, 1 << 30)));
}

RLMesh VmSphereShape::BuildMesh(VmRenderContext* context, int level)
{
    RLMesh mesh = rl_create_mesh();
    rl_object_set_app_data(mesh, this);
    rl_mesh_set_bool_option(mesh, 0);
    rl_mesh_set_int_option_b(mesh, 1);
    VmSphereTessellation* tessellation = context->GetSphereTessellation(level);
    if (!tessellation)
        return mesh;
    VmSphereMaterialBinding binding(GetMaterial(), GetMaterialBinding());
    const bool textured = IsTextured() != 0;
    const int32_t n = tessellation->GetLevel();
    const int32_t vertices = VmSphereTessellation::kOctants * (n * n + 2 * n);
    rl_mesh_reserve(mesh, vertices, vertices, VmSphereTessellation::kOctants * n * n);
    const VmTexTransformData* transform =
        GetTextureTransform() ? dynamic_cast<VmTexTransformData*>(GetTextureTransform()->getNodeData()) : nullptr;
    VmSphereFaceEmitter emitter(context, tessellation, textured, static_cast<QvSphere*>(m_node)->radius.value,
                                &binding, transform, mesh);
    emitter.Emit();
    if (textured) {
        VmTextureData* data = GetTextureData();
        if (data && data->m_texture)
            rl_mesh_set_texture(mesh, data->m_texture);
    }
    return mesh;
}

int VmSphereShape::ApplyTexture(VmTextureData* texture)
{
    int result = VmShape::ApplyTexture(texture);
    // A mesh waiting to be swapped in gets the texture too; the swap also
    // puts on one that arrives while a job is still making the mesh.
    // The caller holds the render lock, under which alone a job replaces or
    // destroys the pending mesh: the handle read here stays valid, and the
    // engine is not called under the job-list lock.
    m_context->LockJobs();
    RLMesh pending = m_pendingMesh;
    m_context->UnlockJobs();
    if (pending)
        rl_mesh_set_texture(pending, texture ? texture->m_texture : 0);
    return result;
}

int VmSphereShape::RunJob(VmRenderContext* context)
{
    {
        // The sphere is measured on screen under the render lock: the camera
        // and the frames may be changing on the user-interface thread. The
        // lock is given back however the job ends (it may run out of memory).
        VmRenderLock lock(context);
        const int32_t wanted = GetDetailLevel(context);
        context->LockJobs();
        const bool ready = m_pendingMesh && m_pendingLevel == wanted;
        context->UnlockJobs();
        // A world without room for a finer mesh keeps the one it shows.
        if (ready || !TakeLevel(wanted))
            return 1;
        RLMesh mesh = BuildMesh(context, wanted);
        context->LockJobs();
        RLMesh previous = m_pendingMesh;
        m_pendingMesh = mesh;
        m_pendingLevel = wanted;
        context->UnlockJobs();
        if (previous)
            rl_object_destroy(previous);
    }
    context->MarkDirty();
    return 1;
}

void VmSphereShape::OnFrameMove(RLFrame, void* shape)
{
    static_cast<VmSphereShape*>(shape)->UpdateDetail();
}

void VmSphereShape::ShowMesh(RLMesh mesh, int32_t level)
{
    // A texture that arrived while the mesh was being made.
    if (IsTextured()) {
        VmTextureData* data = GetTextureData();
        if (data && data->m_texture)
            rl_mesh_set_texture(mesh, data->m_texture);
    }
    RLMesh old = m_mesh;
    rl_frame_add_visual(GetFrame(), mesh);
    rl_object_destroy(mesh);  // the frame holds it now
    if (old)
        rl_frame_delete_visual(GetFrame(), old);
    m_mesh = mesh;
    m_currentLevel = level;
}

void VmSphereShape::UpdateDetail()
{
    VmRenderContext* context = m_context;
    const int32_t wanted = GetDetailLevel(context);
    if (context->m_threads) {
        context->LockJobs();
        RLMesh swapIn = 0;
        int32_t level = 0;
        if (VmSphereDetail::ShouldSwap(wanted, m_currentLevel, m_pendingLevel)) {
            swapIn = m_pendingMesh;
            level = m_pendingLevel;
            m_pendingMesh = 0;
            m_pendingLevel = 0;
        }
        context->UnlockJobs();
        if (swapIn)
            ShowMesh(swapIn, level);
        if (VmSphereDetail::NeedsMesh(wanted, m_currentLevel))
            context->QueueJob(this);
        return;
    }
    if (VmSphereDetail::NeedsMesh(wanted, m_currentLevel) && context->SpendBudget(wanted * wanted)) {
        RunJob(context);
        RLMesh mesh = m_pendingMesh;
        const int32_t level = m_pendingLevel;
        m_pendingMesh = 0;
        m_pendingLevel = 0;
        if (mesh)
            ShowMesh(mesh, level);
    }
}
