// VmTexGen: the texture coordinates of one shape's mesh vertices.
//
// A generator first finds a pair (u, v) in the engine's orientation, v = 0
// being the top row of the image; the shape's Texture2Transform then acts on
// (u, 1 - v), the pair in VRML orientation, giving (s', t'), and the result
// is (s', 1 - t', w). Generators are made by a shape's Build for one mesh and
// destroyed with it; they own nothing.
#pragma once

#include <cstdint>

class VmShapeAttributes;
class VmTexTransformData;

// One engine texture coordinate; w is 1 for the parts a generator knows and 0
// (with u = v = 0 before the transform) for any other part number.
struct VmTexCoord {
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
};

class VmTexGen {
public:
    // transform: the data of the shape's Texture2Transform, or null for none.
    explicit VmTexGen(const VmTexTransformData* transform) : m_transform(transform) {}
    // With the data of the snapshot's Texture2Transform.
    explicit VmTexGen(const VmShapeAttributes& shape) : m_transform(TransformOf(shape)) {}
    virtual ~VmTexGen() = default;

    // The data of the snapshot's Texture2Transform, or null.
    static const VmTexTransformData* TransformOf(const VmShapeAttributes& shape);

protected:
    // The common final step, for a pair in the engine's orientation.
    VmTexCoord Finish(float u, float v, float w) const;

private:
    const VmTexTransformData* m_transform;
};

// The generators of the cone and the cylinder: n divisions of the angular
// step 2 pi / n.
class VmDividedTexGen : public VmTexGen {
public:
    VmDividedTexGen(const VmTexTransformData* transform, int32_t n);
    VmDividedTexGen(const VmShapeAttributes& shape, int32_t n) : VmDividedTexGen(TransformOf(shape), n) {}
    int32_t GetDivisions() const { return m_n; }

protected:
    int32_t m_n;
    float m_step;
};
