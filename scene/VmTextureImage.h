// VmTextureImage: an engine texture of one colour, optionally with an alpha
// mask, that owns its pixels. Point sets and AsciiText draw with these.
//
// The engine texture points at the record and the pixels without copying
// them, so the object lives exactly as long as its texture: a destroy
// callback on the texture frees the record, the pixels and the object. The
// caller keeps only the texture handle. Pixels are 32-bit colour words
// 0xAARRGGBB (in memory blue, green, red, alpha), top row first.
#pragma once

#include <cstdint>

#include "rl.h"
#include "scene/VmColor.h"
#include "windows.h"

class VmTextureImage {
public:
    // Largest side the engine takes for a texture; larger images are refused
    // before any pixels are allocated.
    static constexpr int32_t kMaxSide = 4096;

    // A width x height texture of one colour, drawn opaque. Returns the
    // texture, or 0 when the sides are not 1..kMaxSide or the engine refuses.
    static RLTexture CreateSolid(int32_t width, int32_t height, VmColor color);
    // A texture of the monochrome bitmap's size in the colour, opaque where
    // the bitmap's bits are set (white) and transparent where they are clear.
    // Returns the texture, or 0 (no bitmap, a bad size, refused).
    static RLTexture CreateMasked(VmColor color, HBITMAP mask);

    // For a cache that keeps images beyond any one shape (the render
    // context's point textures): a one-colour image whose texture the cache
    // holds a reference on, or null. VmDeleteTextureImage gives the
    // reference up; the image goes with its texture, once no frame or mesh
    // holds that either.
    static VmTextureImage* NewSolid(int32_t width, int32_t height, VmColor color);

    RLTexture GetTexture() const { return m_texture; }
    const RLImage& GetRecord() const { return *m_record; }

private:
    VmTextureImage(int32_t width, int32_t height, VmColor color);
    ~VmTextureImage();
    VmTextureImage(const VmTextureImage&) = delete;
    VmTextureImage& operator=(const VmTextureImage&) = delete;

    static VmTextureImage* MakeSolid(int32_t width, int32_t height, VmColor color);
    // Takes the pixels' alpha from the mask's bits; false when they cannot be
    // read.
    bool ReadMask(HBITMAP mask);
    // Makes the engine texture and hands the object to it; deletes the object
    // and returns null when the engine refuses.
    static VmTextureImage* Publish(VmTextureImage* image);
    static void OnTextureDestroyed(RLObject texture, void* arg);
    friend void VmDeleteTextureImage(VmTextureImage* image);

    RLImage* m_record;
    RLTexture m_texture = 0;
    uint32_t* m_pixels;
};

// Gives up a cache's reference to an image made by NewSolid.
void VmDeleteTextureImage(VmTextureImage* image);
