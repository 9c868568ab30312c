#include "scene/VmTextureDecoder.h"

#include "media/VmGIF.h"
#include "media/VmJPEG.h"
#include "scene/VmMakeEngineImage.h"

namespace {

// Load flags of the decoders.
constexpr int kGifFlags = 2;
constexpr int kJpegTrueColor = 4;
constexpr int kBmpFlags = 1;

}  // namespace

VmDecodedTexture VmTextureDecoder::Decode(const char* path, int mimeCode)
{
    VmDecodedTexture out;
    out.flags = kVmImagePowerOf2;
    // An empty path would make the BMP reader ask the user for a file; a
    // texture never has one, so it keeps the default image instead.
    const bool havePath = path != nullptr && *path != '\0';
    switch (mimeCode) {
    case kMimeGif: {
        auto gif = std::make_unique<VmGIF>();
        if (havePath)
            gif->Load(path, kGifFlags);
        if (gif->IsTransparent()) {
            out.transparentColor = gif->GetTransparentColor();
            out.flags |= kVmImageAlpha;
        }
        out.image = std::move(gif);
        break;
    }
    case kMimeJpeg: {
        auto jpeg = std::make_unique<VmJPEG>();
        if (havePath)
            jpeg->Load(path, kJpegTrueColor);
        out.image = std::move(jpeg);
        break;
    }
    default: {
        auto dib = std::make_unique<VmDib>();
        if (havePath)
            dib->Load(path, kBmpFlags);
        out.image = std::move(dib);
        break;
    }
    }
    return out;
}
