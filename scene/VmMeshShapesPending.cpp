// Placeholders for the face, line, point, sphere and text shapes, the
// face-set normals, the sphere tessellations and the texture data until
// their own sources define them. The file goes when those sources arrive.
#include "scene/VmNodeDataKinds.h"
#include "scene/VmRenderContext.h"
#include "scene/VmShape.h"
#include "scene/VmTextureData.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"

VmShape* VmNewFaceSetShape() { return nullptr; }
VmShape* VmNewLineSetShape() { return nullptr; }
VmShape* VmNewPointSetShape() { return nullptr; }
VmShape* VmNewSphereShape() { return nullptr; }
VmShape* VmNewAsciiTextShape() { return nullptr; }

VmFaceNormalSource* VmNewFaceNormalSource(QvIndexedFaceSet*, VmTraversalState*) { return nullptr; }
void VmDeleteFaceNormalSource(VmFaceNormalSource*) {}

VmSphereTessellation* VmNewSphereTessellation(int) { return nullptr; }
void VmDeleteSphereTessellation(VmSphereTessellation*) {}

VmTextureData::VmTextureData(QvTexture2* node) : VmNodeData(node) {}

VmTextureData::~VmTextureData() { delete m_image; }

int VmTextureData::Fetch(VmTraversalState* state)
{
    return state && state->m_mode == VmTraversalState::MODE_FETCH ? 1 : 0;
}

int VmTextureData::HasNoTexture() const
{
    const QvTexture2* texture = static_cast<const QvTexture2*>(node);
    bool hasImage = texture->image.size[0] != 0 && texture->image.numComponents != 0;
    return (texture->filename.value.getLength() == 0 && !hasImage) ? 1 : 0;
}
