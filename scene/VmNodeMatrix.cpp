#include "scene/VmNodeMatrix.h"

#include "vrml/QvNodes.h"

namespace {

// m := left x m, so that left acts first.
void MultiplyLeft(float m[16], const float left[16])
{
    VmMatrixMultiply(left, m, m);
}

// A matrix made by one of the array operations from a vector field.
VmMatrix4 FromVector(void (*make)(float, float, float, float*), const QvSFVec3f& field)
{
    float m[16];
    make(field.value[0], field.value[1], field.value[2], m);
    return VmMatrix4(m);
}

void RotationOf(const QvSFRotation& field, float angle, float out[16])
{
    VmAxisAngleMatrix(field.axis[0], field.axis[1], field.axis[2], angle, out);
}

} // namespace

VmMatrix4 VmNodeMatrix(const QvTranslation& node)
{
    return FromVector(VmTranslationMatrix, node.translation);
}

VmMatrix4 VmNodeMatrix(const QvRotation& node)
{
    float m[16];
    RotationOf(node.rotation, node.rotation.angle, m);
    return VmMatrix4(m);
}

VmMatrix4 VmNodeMatrix(const QvScale& node)
{
    return FromVector(VmScaleMatrix, node.scaleFactor);
}

VmMatrix4 VmNodeMatrix(const QvMatrixTransform& node)
{
    float m[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] = node.matrix.value[r][c];
    }
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return VmMatrix4(m);
}

VmMatrix4 VmNodeMatrix(const QvTransform& node)
{
    const float* t = node.translation.value;
    const float* c = node.center.value;
    const float* s = node.scaleFactor.value;
    float m[16];
    float step[16];
    // Built from the last step applied back to the first, each new factor
    // multiplied on the left.
    VmTranslationMatrix(t[0], t[1], t[2], m);
    VmTranslationMatrix(c[0], c[1], c[2], step);
    MultiplyLeft(m, step);
    RotationOf(node.rotation, node.rotation.angle, step);
    MultiplyLeft(m, step);
    RotationOf(node.scaleOrientation, node.scaleOrientation.angle, step);
    MultiplyLeft(m, step);
    VmScaleMatrix(s[0], s[1], s[2], step);
    MultiplyLeft(m, step);
    RotationOf(node.scaleOrientation, -node.scaleOrientation.angle, step);
    MultiplyLeft(m, step);
    VmTranslationMatrix(-c[0], -c[1], -c[2], step);
    MultiplyLeft(m, step);
    return VmMatrix4(m);
}
