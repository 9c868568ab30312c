#include "scene/VmMatrix4.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// An axis shorter than this (squared) has no direction; the z axis is used.
constexpr float kZeroAxisSquared = 1e-12f;
// A determinant this small relative to the size of its terms is taken as 0:
// the terms cancelled and what is left is rounding.
constexpr double kSingularRatio = 1e-7;

void Normalise(VmVec3& v)
{
    float length = v.Length();
    if (length > 0.0f) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
}

} // namespace

float VmVec3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void VmVec3::Cross(VmVec3& out, const VmVec3& b) const
{
    float cx = y * b.z - z * b.y;
    float cy = z * b.x - x * b.z;
    float cz = x * b.y - y * b.x;
    out.Set(cx, cy, cz);
}

void VmMatrixIdentity(float m[16])
{
    std::memcpy(m, kVmIdentityMatrix, sizeof kVmIdentityMatrix);
}

void VmMatrixMultiply(const float a[16], const float b[16], float out[16])
{
    float result[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result[4 * r + c] = a[4 * r + 0] * b[0 + c] + a[4 * r + 1] * b[4 + c] +
                                a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
        }
    }
    std::memcpy(out, result, sizeof result);
}

void VmTranslationMatrix(float x, float y, float z, float out[16])
{
    VmMatrixIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void VmScaleMatrix(float x, float y, float z, float out[16])
{
    VmMatrixIdentity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

void VmRotationMatrix(float angle, float x, float y, float z, float out[16])
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    out[0] = c + t * x * x;
    out[1] = t * x * y + s * z;
    out[2] = t * x * z - s * y;
    out[3] = 0.0f;
    out[4] = t * x * y - s * z;
    out[5] = c + t * y * y;
    out[6] = t * y * z + s * x;
    out[7] = 0.0f;
    out[8] = t * x * z + s * y;
    out[9] = t * y * z - s * x;
    out[10] = c + t * z * z;
    out[11] = 0.0f;
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

void VmAxisAngleMatrix(float x, float y, float z, float angle, float out[16])
{
    float squared = x * x + y * y + z * z;
    if (squared < kZeroAxisSquared) {
        x = 0.0f;
        y = 0.0f;
        z = 1.0f;
        squared = 1.0f;
    }
    float length = std::sqrt(squared);
    VmRotationMatrix(angle, x / length, y / length, z / length, out);
}

int affine_matrix4_inverse(const float in[16], float out[16])
{
    const double a00 = in[0], a01 = in[1], a02 = in[2];
    const double a10 = in[4], a11 = in[5], a12 = in[6];
    const double a20 = in[8], a21 = in[9], a22 = in[10];

    // The six triple products of the determinant, positive and negative
    // values summed apart, so that the size of the cancellation can be
    // judged against the size of the terms.
    const double terms[6] = {
        a00 * a11 * a22,  a01 * a12 * a20,  a02 * a10 * a21,
        -a02 * a11 * a20, -a01 * a10 * a22, -a00 * a12 * a21,
    };
    double pos = 0.0;
    double neg = 0.0;
    for (double term : terms) {
        if (term >= 0.0)
            pos += term;
        else
            neg += term;
    }
    const double det = pos + neg;
    if (det == 0.0 || std::fabs(det / (pos - neg)) < kSingularRatio) {
        std::fputs("affine_matrix4_inverse: singular matrix\n", stderr);
        return 0;
    }

    const double inv = 1.0 / det;
    double r[3][3];
    r[0][0] = (a11 * a22 - a12 * a21) * inv;
    r[0][1] = -(a01 * a22 - a02 * a21) * inv;
    r[0][2] = (a01 * a12 - a02 * a11) * inv;
    r[1][0] = -(a10 * a22 - a12 * a20) * inv;
    r[1][1] = (a00 * a22 - a02 * a20) * inv;
    r[1][2] = -(a00 * a12 - a02 * a10) * inv;
    r[2][0] = (a10 * a21 - a11 * a20) * inv;
    r[2][1] = -(a00 * a21 - a01 * a20) * inv;
    r[2][2] = (a00 * a11 - a01 * a10) * inv;

    const double t[3] = {in[12], in[13], in[14]};
    float result[16];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            result[4 * row + col] = static_cast<float>(r[row][col]);
        result[4 * row + 3] = 0.0f;
    }
    for (int col = 0; col < 3; ++col)
        result[12 + col] = static_cast<float>(-(t[0] * r[0][col] + t[1] * r[1][col] + t[2] * r[2][col]));
    result[15] = 1.0f;
    std::memcpy(out, result, sizeof result);
    return 1;
}

float VmClampedAcos(float cosine)
{
    if (cosine > 1.0f)
        cosine = 1.0f;
    else if (cosine < -1.0f)
        cosine = -1.0f;
    return std::acos(cosine);
}

VmMatrix4::VmMatrix4()
{
    SetIdentity();
}

VmMatrix4::VmMatrix4(float axisX, float axisY, float axisZ, float angle)
{
    VmAxisAngleMatrix(axisX, axisY, axisZ, angle, m_matrix);
    VmMatrixIdentity(m_inverse);
    m_stale = 1;
}

VmMatrix4::VmMatrix4(const float m[16])
{
    std::memcpy(m_matrix, m, sizeof m_matrix);
    VmMatrixIdentity(m_inverse);
    m_stale = 1;
}

void VmMatrix4::Set(const float m[16])
{
    std::memmove(m_matrix, m, sizeof m_matrix);
    m_stale = 1;
}

void VmMatrix4::SetIdentity()
{
    VmMatrixIdentity(m_matrix);
    VmMatrixIdentity(m_inverse);
    m_stale = 0;
}

void VmMatrix4::Invert()
{
    if (m_stale) {
        // The matrix becomes the kept inverse; a singular matrix leaves the
        // matrix as it was, so it is its own inverse from now on.
        std::memcpy(m_inverse, m_matrix, sizeof m_matrix);
        affine_matrix4_inverse(m_inverse, m_matrix);
    } else {
        float swap[16];
        std::memcpy(swap, m_matrix, sizeof swap);
        std::memcpy(m_matrix, m_inverse, sizeof swap);
        std::memcpy(m_inverse, swap, sizeof swap);
    }
    m_stale = 0;
}

void VmMatrix4::GetInverse(VmMatrix4& out) const
{
    out = *this;
    out.Invert();
}

void VmMatrix4::PostMultiply(const VmMatrix4& m)
{
    VmMatrixMultiply(m_matrix, m.m_matrix, m_matrix);
    m_stale = 1;
}

void VmMatrix4::Multiply(VmMatrix4& out, const VmMatrix4& m) const
{
    float result[16];
    VmMatrixMultiply(m_matrix, m.m_matrix, result);
    out.Set(result);
}

void VmMatrix4::MultiplyLeft(VmMatrix4& out, const VmMatrix4& m) const
{
    float result[16];
    VmMatrixMultiply(m.m_matrix, m_matrix, result);
    out.Set(result);
}

void VmMatrix4::TransformPoint4(const float point[3], float out[3], float& w) const
{
    VmTransformPoint4(m_matrix, point, out, w);
}

void VmMatrix4::TransformPoint(float out[3], const float point[3]) const
{
    VmTransformPoint(m_matrix, point, out);
}

void VmMatrix4::TransformPoint(VmVec3& out, const VmVec3& point) const
{
    const float in[3] = {point.x, point.y, point.z};
    float result[3];
    TransformPoint(result, in);
    out.Set(result[0], result[1], result[2]);
}

void VmMatrix4::LookAt(const VmVec3& eye, const VmVec3& target, float upX, float upY, float upZ,
                       int mirror)
{
    VmVec3 f(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    Normalise(f);
    VmVec3 u(upX, upY, upZ);
    Normalise(u);
    // The side vector is normalised too: with an up vector that is not
    // perpendicular to the direction its length is the sine of the angle
    // between them, and the matrix would shrink everything by that much.
    VmVec3 s;
    f.Cross(s, u);
    Normalise(s);
    VmVec3 up;
    s.Cross(up, f);
    VmVec3 r;
    up.Cross(r, f);

    const float k = mirror ? -1.0f : 1.0f;
    // Rows are the images of the local axes. The frame sits at the eye: with
    // row vectors its position is row 3, and column 3 stays 0, 0, 0, 1 as in
    // every affine matrix.
    float m[16] = {
        r.x,   r.y,   k * r.z,   0.0f,
        up.x,  up.y,  k * up.z,  0.0f,
        f.x,   f.y,   k * f.z,   0.0f,
        eye.x, eye.y, k * eye.z, 1.0f,
    };
    Set(m);
}

void VmMatrix4::LookAlong(const VmVec3& direction, const VmVec3& up, int mirror)
{
    LookAt(VmVec3(0.0f, 0.0f, 0.0f), direction, up.x, up.y, up.z, mirror);
}

void VmMatrix4::Orient(const VmVec3& direction, int mirror)
{
    // direction x (1, 0, 0); along the x axis that vanishes, and
    // direction x (0, 0, 1) serves instead.
    VmVec3 up(0.0f, direction.z, -direction.y);
    if (up.x * up.x + up.y * up.y + up.z * up.z < kZeroAxisSquared)
        up.Set(direction.y, -direction.x, 0.0f);
    LookAlong(direction, up, mirror);
}
