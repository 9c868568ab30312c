/*
 * Builds a request stamped with its view's scene generation; the base file handler takes nothing
 * in.
 */
#include "scene/VmUrlRequest.h"

#include "scene/VmRenderHost.h"

VmUrlRequest::VmUrlRequest(VmRenderHost* view, int32_t kind, const char* url, QvNode* node)
    : m_view(view), m_kind(kind), m_url(url ? url : ""), m_node(node)
{
    m_sceneGeneration = view ? view->m_sceneGeneration : 0;
}

int VmUrlRequest::OnFile(const char*, const char*) { return 0; }
