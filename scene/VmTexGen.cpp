/*
 * Holds the steps shared by texture generators: finding the shape's transform and applying it to a
 * finished pair.
 */
#include "scene/VmTexGen.h"

#include <cmath>

#include "scene/VmNodeDataKinds.h"
#include "scene/VmShapeAttributes.h"

// Null when the shape has no transform node or its data is of another kind; Finish then skips the
// transform.
const VmTexTransformData* VmTexGen::TransformOf(const VmShapeAttributes& shape)
{
    QvNode* node = shape.GetTextureTransform();
    return node ? dynamic_cast<const VmTexTransformData*>(node->getNodeData()) : nullptr;
}

VmTexCoord VmTexGen::Finish(float u, float v, float w) const
{
    // The transform works in VRML orientation, t = 0 at the image's bottom.
    float s = u;
    float t = 1.0f - v;
    if (m_transform)
        m_transform->Apply(s, t);
    VmTexCoord c;
    c.u = s;
    c.v = 1.0f - t;
    c.w = w;
    return c;
}

// A count below 1 becomes 1 in both fields, which keeps the division valid; n = 4 gives a step of
// pi / 2.
VmDividedTexGen::VmDividedTexGen(const VmTexTransformData* transform, int32_t n)
    : VmTexGen(transform), m_n(n > 0 ? n : 1), m_step(float(std::atan(1.0) * 4.0 * 2.0) / float(n > 0 ? n : 1))
{
}
