#include "scene/VmTextureData.h"

#include <windows.h>

#include "media/VmImageSize.h"
#include "media/VmSFImage.h"

#include <algorithm>

#include "scene/VmInstance.h"
#include "scene/VmMakeEngineImage.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTextureDecoder.h"
#include "scene/VmTextureRequest.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"

namespace {

// Visits the shapes that use a texture, putting it on their meshes.
class VmApplyTextureIter : public VmNodeDataIter {
public:
    VmApplyTextureIter(VmTextureData* data) : VmNodeDataIter(data), m_texture(data) {}
    int Visit(VmInstance* instance) override
    {
        instance->ApplyTexture(m_texture);
        return 1;
    }

private:
    VmTextureData* m_texture;
};

// The engine may draw a texture for as long as a mesh holds it, which can be
// after the node and its data have gone (the frames of a replaced world go
// when the render context is reset): the record is freed with the texture.
void OnTextureDestroyed(RLObject, void* record)
{
    auto* image = static_cast<RLImage*>(record);
    VmFreeEngineImage(*image);
    delete image;
}

}  // namespace

VmTextureData::VmTextureData(QvTexture2* node) : VmNodeData(node) {}

VmTextureData::~VmTextureData()
{
    // The texture goes now when no mesh holds it, else with the last mesh;
    // either way its destroy callback frees the record.
    if (m_texture)
        rl_object_destroy(m_texture);
    m_texture = 0;
    m_image = nullptr;
}

int VmTextureData::HasNoTexture() const
{
    const QvTexture2* texture = static_cast<const QvTexture2*>(node);
    bool hasImage = texture->image.size[0] != 0 && texture->image.numComponents != 0;
    return (texture->filename.value.getLength() == 0 && !hasImage) ? 1 : 0;
}

int VmTextureData::Fetch(VmTraversalState* state)
{
    if (!state)
        return 0;
    auto* texture = static_cast<QvTexture2*>(node);
    if (state->m_mode == VmTraversalState::MODE_BUILD) {
        // An image written in the world needs no fetch: it is applied when
        // the scene is built, whether or not a fetch pass ran before.
        if (texture->filename.value.getLength() == 0)
            ApplyInlineImage(state->m_view);
        return 0;
    }
    if (state->m_mode != VmTraversalState::MODE_FETCH)
        return 0;
    if (!m_url.IsEmpty())
        return 1;
    m_url = texture->filename.value.getString();
    VmRenderHost* view = state->m_view;
    if (!m_url.IsEmpty()) {
        if (view) {
            auto* request = new VmTextureRequest(view, m_url, texture, view->m_sceneGeneration);
            auto* fetch = dynamic_cast<VmFetchState*>(state);
            view->OpenURL(m_url, request, fetch ? static_cast<const char*>(fetch->m_baseUrl) : "");
        }
        return 1;
    }
    ApplyInlineImage(view);
    return 1;
}

int64_t VmTextureData::TexelsOf(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    constexpr int64_t kLargest = int64_t(1) << 30;
    width = std::min(width, kLargest);
    height = std::min(height, kLargest);
    const int64_t engine = int64_t(VmTextureSide(int32_t(width))) * VmTextureSide(int32_t(height));
    return std::max(width * height, engine);
}

bool VmTextureData::TakeTexels(VmRenderHost* view, int64_t width, int64_t height)
{
    if (!view || view->m_worldBudget.TakeTexels(TexelsOf(width, height)))
        return true;
    view->m_worldBudget.Reached(view, VmWorldBudget::LIMIT_TEXELS);
    return false;
}

void VmTextureData::ApplyInlineImage(VmRenderHost* view)
{
    const QvSFImage& field = static_cast<QvTexture2*>(node)->image;
    if (!view || m_texture || !field.bytes || field.size[0] <= 0 || field.size[1] <= 0 || field.numComponents <= 0)
        return;
    // Its size is known before anything is made of it.
    if (view->m_worldBudget.TexelsLeft() < TexelsOf(field.size[0], field.size[1])) {
        view->m_worldBudget.Reached(view, VmWorldBudget::LIMIT_TEXELS);
        return;
    }
    // Images of 0 pixels, or that the bitmap refuses (more than 4
    // components, too many pixels), make no texture.
    VmSFImage image;
    const size_t bytes = size_t(field.size[0]) * size_t(field.size[1]) * size_t(field.numComponents);
    if (image.Create(field.size[0], field.size[1], field.numComponents, field.bytes, bytes))
        CreateTexture(&view->m_renderContext, &image, 0, kVmImagePowerOf2);
}

void VmTextureData::CreateTexture(VmRenderContext* context, VmDib* image, DWORD transparentColor, int flags)
{
    if (m_texture || !context || !image)
        return;
    if (!TakeTexels(context->m_view, image->GetWidth(), image->GetHeight()))
        return;
    // The pixels are converted outside the lock; only the engine work and the
    // shapes' meshes need it.
    auto* record = new RLImage{};
    if (!VmMakeEngineImage(*record, *image, flags, transparentColor)) {
        delete record;
        return;
    }
    context->Lock();
    m_texture = rl_create_texture(record);
    if (m_texture) {
        rl_object_add_destroy_callback(m_texture, &OnTextureDestroyed, record);
        VmApplyTextureIter iter(this);
        iter.ForEachDependent();
    }
    context->Unlock();
    if (!m_texture) {
        VmFreeEngineImage(*record);
        delete record;
        return;
    }
    m_image = record;
}

void VmTextureData::ShareTexture(VmRenderContext* context, RLTexture texture, RLImage* record)
{
    context->Lock();
    // This node's own reference, dropped with its data; the record goes
    // with the texture.
    if (rl_object_reference(texture) == RLERR_NONE) {
        m_texture = texture;
        m_image = record;
        VmApplyTextureIter iter(this);
        iter.ForEachDependent();
    }
    context->Unlock();
}

int VmTextureData::OnFile(VmRenderHost* view, const char* path, int mimeCode)
{
    if (!view)
        return 0;
    view->InitDevice();
    if (m_texture)
        return 0;
    VmWorldBudget& budget = view->m_worldBudget;
    // The file is held open while it is decoded, so that its index cannot
    // go to another file meanwhile; it is shared under its identity only
    // when its name still leads to that same file once it is decoded (the
    // decoders open it by name).
    HANDLE held = path && *path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                                : INVALID_HANDLE_VALUE;
    const VmWorldBudget::FileId file = VmWorldBudget::IdOfHandle(held);
    if (const VmWorldBudget::SharedTexture* shared = budget.FindTexture(file, mimeCode)) {
        ShareTexture(&view->m_renderContext, shared->texture, shared->record);
    } else {
        // A texture the world has no room for is not decoded at all, when
        // its header tells its size.
        int64_t width = 0, height = 0;
        if (budget.TexelsLeft() <= 0 ||
            (VmPeekImageSize(path, mimeCode, width, height) && budget.TexelsLeft() < TexelsOf(width, height))) {
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            budget.Reached(view, VmWorldBudget::LIMIT_TEXELS);
            return 0;
        }
        VmDecodedTexture decoded = VmTextureDecoder::Decode(path, mimeCode);
        CreateTexture(&view->m_renderContext, decoded.image.get(), decoded.transparentColor, decoded.flags);
        if (m_texture && VmWorldBudget::IdOfFile(path) == file)
            budget.AddTexture(file, mimeCode, VmWorldBudget::SharedTexture{m_texture, m_image});
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    if (!m_texture)
        return 0;
    view->m_renderContext.MarkDirty();
    if (HWND window = view->GetHostWindow())
        InvalidateRect(window, nullptr, FALSE);
    return 1;
}
