/*
 * Passes a fetched texture file to the texture data held by its node.
 */
#include "scene/VmTextureRequest.h"

#include "scene/VmTextureData.h"
#include "vrml/QvNodes.h"

VmTextureRequest::VmTextureRequest(VmRenderHost* view, const char* url, QvTexture2* node, int32_t sceneGeneration)
    : VmUrlRequest(view, KIND_TEXTURE, url, node)
{
    m_sceneGeneration = sceneGeneration;
}

int VmTextureRequest::OnFile(const char* path, const char*)
{
    // Null node, absent data or data of another class all give 0.
    auto* data = m_node ? dynamic_cast<VmTextureData*>(m_node->getNodeData()) : nullptr;
    return data ? data->OnFile(m_view, path, m_mimeType) : 0;
}
