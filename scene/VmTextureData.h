// VmTextureData: the per-node data of a Texture2 node: the URL asked for,
// the engine texture once made and the engine image record it points at.
// Shared by every use of the node; its dependents are the shapes that
// captured the node as their texture.
#pragma once

#include <afx.h>

#include <cstdint>

#include "rl.h"
#include "vrml/VmNodeData.h"

class QvTexture2;
class VmDib;
class VmRenderContext;
class VmRenderHost;
class VmTraversalState;

class VmTextureData : public VmNodeData {
public:
    explicit VmTextureData(QvTexture2* node);
    ~VmTextureData() override;

    // 0 outside the fetch pass (the traversal then pushes the texture
    // element); in the fetch pass it asks for the node's file once, or
    // decodes an image written in the world, and answers 1.
    int Fetch(VmTraversalState* state);
    // 1 when the node has neither a file name nor an image.
    int HasNoTexture() const;
    // Makes the engine image and the engine texture once (flags: 16, plus 8
    // for transparent pixels) and puts it on every dependent shape, when the
    // world's budget has room for its texels.
    void CreateTexture(VmRenderContext* context, VmDib* image, DWORD transparentColor, int flags);
    // The node's file has arrived as a local file of the given MIME code:
    // decoded (GIF, JPEG, else BMP) and made the node's texture; a file the
    // world decoded already, under whatever name, gives that texture
    // again. 1 when the node has a texture because of this call.
    int OnFile(VmRenderHost* view, const char* path, int mimeCode);
    // What a texture of an image of these sides costs the world's budget:
    // the larger of its pixels and the engine image's.
    static int64_t TexelsOf(int64_t width, int64_t height);
    // Decodes an image written in the world into the node's texture.
    void ApplyInlineImage(VmRenderHost* view);

private:
    // Makes the shared texture this node's as well and puts it on every
    // dependent shape.
    void ShareTexture(VmRenderContext* context, RLTexture texture, RLImage* record);
    // Takes the texels of an image from the world's budget (false: no room
    // left, and the view is told).
    static bool TakeTexels(VmRenderHost* view, int64_t width, int64_t height);

public:
    CString m_url;
    RLTexture m_texture = 0;
    RLImage* m_image = nullptr;  // the record the texture points at; freed with the texture
};
