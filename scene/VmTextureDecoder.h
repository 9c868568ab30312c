// VmTextureDecoder: turns a texture file that has arrived into a bitmap, by
// the MIME code of its stream: GIF, JPEG, or else a BMP file. What cannot be
// read leaves the decoder's default image (16 x 16 black) or the rows decoded
// so far; the texture is made from whatever the image holds.
#pragma once

#include <memory>

#include "win/types.h"

class VmDib;

struct VmDecodedTexture {
    std::unique_ptr<VmDib> image;
    DWORD transparentColor = 0;  // red in the lowest byte
    int flags = 0;               // for VmMakeEngineImage
};

class VmTextureDecoder {
public:
    // MIME codes of the browser loader.
    enum : int { kMimeGif = 2, kMimeJpeg = 5 };

    static VmDecodedTexture Decode(const char* path, int mimeCode);
};
