// VmTextureRequest: the browser fetch of one Texture2 node's file (kind 9),
// stamped with the view's scene generation. The shell's dispatch stores the
// stream's MIME code and hands the local file to OnFile, for a request of the
// view's current generation only, and deletes the request afterwards.
#pragma once

#include "scene/VmUrlRequest.h"

class QvTexture2;

class VmTextureRequest : public VmUrlRequest {
public:
    VmTextureRequest(VmRenderHost* view, const char* url, QvTexture2* node, int32_t sceneGeneration);

    // Decodes the file into the node's texture; 1 when the node has a
    // texture because of this call.
    int OnFile(const char* path, const char* url) override;
};
