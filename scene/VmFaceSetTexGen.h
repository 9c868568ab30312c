// VmFaceSetTexGen: texture coordinates of an IndexedFaceSet's vertices: the
// TextureCoordinate2 values (through textureCoordIndex when it has values),
// or, without usable ones, a mapping from the bounding box of the points the
// face set uses: s along the box's longest side, t along the next longest,
// measured from the minimum (x, z) or down from the maximum (y).
//
// Every index the generator would read is checked when it is made: a
// textureCoordIndex value, or a position, that does not name one of the
// texture coordinates makes it fall back to the bounding-box mapping.
#pragma once

#include <cstdint>

class QvIndexedFaceSet;
class QvTextureCoordinate2;

class VmFaceSetTexGen {
public:
    // points: the Coordinate3 of this use, pointCount of them; every
    // coordIndex value was checked against it.
    VmFaceSetTexGen(const QvIndexedFaceSet* faceSet, const QvTextureCoordinate2* texCoords, const float* points,
                    int32_t pointCount);
    virtual ~VmFaceSetTexGen() = default;

    // (u, v) in the engine's orientation (v = 0 at the image's top row) for
    // the vertex at coordIndex position `position` and its point, before the
    // texture transform.
    void Generate(int32_t position, const float point[3], float& u, float& v) const;

    bool IsBoundingBoxMode() const { return m_mode == 1; }
    // Whether the coordinates come from the index list (the key of a corner
    // is then its index value, else its position).
    bool UsesIndexList() const { return m_indexValues != nullptr; }
    const int32_t* GetIndexValues() const { return m_indexValues; }
    int32_t GetIndexCount() const { return m_indexCount; }
    int32_t GetSAxis() const { return m_sAxis; }
    int32_t GetTAxis() const { return m_tAxis; }

private:
    bool IndicesFit(const QvIndexedFaceSet* faceSet) const;
    void SetUpBox(const QvIndexedFaceSet* faceSet, const float* points, int32_t pointCount);

    const float* m_texCoords = nullptr;  // 2 floats each
    int32_t m_texCoordCount = 0;
    const int32_t* m_indexValues = nullptr;
    int32_t m_indexCount = 0;
    int32_t m_mode = 1;  // 1 bounding box, 0 TextureCoordinate2
    int32_t m_sAxis = 0, m_tAxis = 1;
    float m_tOrigin = 0.0f, m_sOrigin = 0.0f, m_size = 1.0f;
};
