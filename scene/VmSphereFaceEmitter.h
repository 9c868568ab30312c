// VmSphereFaceEmitter: turns the strips of a sphere tessellation into the
// faces of an engine mesh at a radius. Vertices are not shared between
// strips. A textured sphere gets texture coordinates with u = 0.5 at +z, so
// the image's left and right edges meet on the -z side; each octant's
// coordinates are shifted as a whole, so no triangle spans the seam.
#pragma once

#include <cstdint>
#include <vector>

#include "rl.h"
#include "scene/VmSphereStripEmitter.h"

class VmRenderContext;
class VmSphereMaterialBinding;
class VmSphereTessellation;
class VmTexTransformData;

class VmSphereFaceEmitter : public VmSphereStripEmitter {
public:
    VmSphereFaceEmitter(VmRenderContext* context, const VmSphereTessellation* tessellation, bool textured,
                        float radius, VmSphereMaterialBinding* binding, const VmTexTransformData* transform,
                        RLMesh mesh);

    void BeginStrip(int32_t strip) override;
    void EndStrip(int32_t strip) override;
    void Index(int32_t vertex) override;

    // Buffer positions of triangle k of a strip: (k+1, k, k+2) for even k,
    // (k, k+1, k+2) for odd k.
    static void StripTriangle(int32_t k, int32_t out[3]);

private:
    void TexturedStrip();
    void PlainStrip();
    // The texture coordinate pair of a tessellation vertex as the engine
    // takes it.
    void TexCoordOf(int32_t index, float& u, float& v) const;

    std::vector<int32_t> m_buffer;
    VmRenderContext* m_context;
    const VmSphereTessellation* m_tessellation;
    bool m_textured;
    float m_radius;
    VmSphereMaterialBinding* m_binding;
    const VmTexTransformData* m_transform;
    RLMesh m_mesh;
    int32_t m_vertexCount = 0;  // engine vertices (and normals) added so far
};
