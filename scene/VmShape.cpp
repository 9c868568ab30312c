/*
 * Carries what the shape classes have in common: creating the mesh on the frame, putting textures
 * on it, charging geometry to the world's budget, and the locking around a build. Begin and End
 * bracket a build, and the render lock obtained through Yield is held between them. A texture
 * reaches a mesh by two routes, SetTextureOnMesh during the build or ApplyTexture once its data
 * arrives.
 */
#include "scene/VmShape.h"

#include "scene/VmAction.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTextureData.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"

VmShape::~VmShape() { Release(m_context, this); }

void VmShape::Realize(VmRenderContext*)
{
    if (m_context)
        CreateFrame();
}

void VmShape::Attach(VmTraversalState* state)
{
    VmInstance::Attach(state);
    Capture(state, this);
}

int VmShape::ApplyTexture(VmTextureData* texture)
{
    if (!m_mesh)
        return 0;
    if (!texture) {
        rl_mesh_set_texture(m_mesh, 0);
        return 0;
    }
    if (!texture->m_texture)
        return 0;
    rl_mesh_set_texture(m_mesh, texture->m_texture);
    return 1;
}

RLMesh VmShape::CreateMesh()
{
    m_mesh = rl_create_mesh();
    // The frame holds the mesh; the shape's handle is a plain reference.
    rl_frame_add_visual(GetFrame(), m_mesh);
    rl_object_set_app_data(m_mesh, this);
    rl_mesh_set_int_option_b(m_mesh, 1);
    return m_mesh;
}

VmTextureData* VmShape::GetTextureData() const
{
    QvNode* texture = m_nodes[TEXTURE];
    return texture ? dynamic_cast<VmTextureData*>(texture->getNodeData()) : nullptr;
}

int VmShape::IsTextured() const
{
    VmTextureData* data = GetTextureData();
    return data && !data->HasNoTexture();
}

bool VmShape::TakeGeometry(size_t vertices, size_t faces)
{
    VmRenderHost* view = m_context ? m_context->m_view : nullptr;
    // Without a context or a view there is no budget to charge, so any size is accepted.
    return !view || view->m_worldBudget.TakeGeometry(int64_t(vertices), int64_t(faces));
}

void VmShape::SetTextureOnMesh()
{
    VmTextureData* data = GetTextureData();
    if (m_mesh && data && data->m_texture && !data->HasNoTexture())
        rl_mesh_set_texture(m_mesh, data->m_texture);
}

int VmShapeBuild::Begin()
{
    if (!m_action->Yield()) {
        m_result = 0;
        return 0;
    }
    // The flag is tested only after Yield, under the render lock, so two passes cannot both build.
    if (m_shape->m_built) {
        m_context->Unlock();
        m_result = 1;
        return 0;
    }
    // Set before any geometry exists, so it stays set even when the build leaves early.
    m_shape->m_built = 1;
    m_locked = true;
    return 1;
}

int VmShapeBuild::End()
{
    m_action->Tick();
    // Cleared before unlocking, so the destructor does not release the lock a second time.
    m_locked = false;
    m_context->Unlock();
    m_result = 1;
    return 1;
}

VmShapeBuild::~VmShapeBuild()
{
    if (m_locked)
        m_context->Unlock();
}
