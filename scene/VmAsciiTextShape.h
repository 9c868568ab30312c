// VmAsciiTextShape: the render instance of one use of an AsciiText node: one
// quad of the text's size (a front and a back face) carrying a texture of
// the glyphs, opaque in the text colour where they are and transparent
// elsewhere. The glyph texture is the shape's own: a Texture2 in force does
// not replace it.
#pragma once

#include "scene/VmShape.h"

class VmAsciiTextGlyphs;

class VmAsciiTextShape : public VmShape {
public:
    int Build(VmRenderContext* context, VmAction* action) override;
    // The drawn quad, z from -0.01 to 0; computed again on every call.
    int GetBoundingBox(VmBBox* box) override;
    int ApplyTexture(VmTextureData*) override { return 0; }

private:
    VmAsciiTextGlyphs Glyphs() const;
    void MakeMesh();
};
