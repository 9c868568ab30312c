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

    CString m_url;
    RLTexture m_texture = 0;
    RLImage* m_image = nullptr;  // owned
};
