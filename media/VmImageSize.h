// VmPeekImageSize: the width and height of the picture a texture file holds,
// read from its header without decoding it, so that a world can tell before
// the work whether a texture still fits what it may spend. GIF (the first
// image's descriptor), JPEG (the frame header) and BMP (the info header);
// an LZ-compressed BMP, or anything that cannot be read, gives false.
#pragma once

#include <cstdint>

// The MIME codes of the browser loader that choose the decoder: 2 GIF,
// 5 JPEG, anything else a BMP file.
bool VmPeekImageSize(const char* path, int mimeCode, int64_t& width, int64_t& height);
