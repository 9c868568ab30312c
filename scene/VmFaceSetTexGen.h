// VmFaceSetTexGen: texture coordinates of an IndexedFaceSet.
//
// With a usable TextureCoordinate2 (more than one point) the face set's own
// coordinates are used, through its textureCoordIndex when that holds more
// than one value (every value up to the first -1 must name a coordinate),
// else by the vertex's position in coordIndex. Otherwise the image is laid
// over the bounding box of the points coordIndex uses: s along the box's
// longest axis, t along the longer of the other two, both measured from the
// box's minimum x and z and its maximum y (so t runs down from the top), in
// units of the longest extent. A vertex whose coordinate index turns out to
// be out of range takes the bounding-box mapping.
#pragma once

#include <cstdint>

#include "scene/VmTexGen.h"
#include "vrml/QvNodes.h"

class VmFaceSetTexGen : public VmTexGen {
public:
    // coordinates: the TextureCoordinate2 in force (may be null);
    // textureCoordIndex and coordIndex: the face set's fields; points: the
    // Coordinate3 points the face set uses.
    VmFaceSetTexGen(const VmTexTransformData* transform, const QvTextureCoordinate2* coordinates,
                    const QvMFLong& textureCoordIndex, const QvMFLong& coordIndex, const QvCoordinate3* points);
    // For a face-set shape: its node's fields and the snapshot's
    // Texture2Transform, TextureCoordinate2 and Coordinate3.
    VmFaceSetTexGen(const VmShapeAttributes& shape, const QvIndexedFaceSet& node);

    // The coordinate of the vertex at coordIndex position `position`, whose
    // point is `point` (3 floats).
    VmTexCoord Generate(int32_t position, const float* point) const;
    VmTexCoord Untransformed(int32_t position, const float* point) const;

    bool IsBoxMode() const { return m_boxMode != 0; }
    int32_t GetSAxis() const { return m_sAxis; }
    int32_t GetTAxis() const { return m_tAxis; }

private:
    void Init(const QvTextureCoordinate2* coordinates, const QvMFLong& textureCoordIndex,
              const QvMFLong& coordIndex, const QvCoordinate3* points);
    void MeasureBox(const QvMFLong& coordIndex, const QvCoordinate3* points);
    VmTexCoord BoxCoordinate(const float* point) const;

    const float* m_coordinates = nullptr;  // (s, t) pairs
    int32_t m_coordinateCount = 0;
    const int32_t* m_indices = nullptr;
    int32_t m_indexCount = 0;
    int32_t m_boxMode = 1;
    int32_t m_sAxis = 0;
    int32_t m_tAxis = 1;
    float m_tOrigin = 0.0f;
    float m_sOrigin = 0.0f;
    float m_size = 0.0f;
};
