// VmMatrix4 and VmVec3: the matrix and vector types of every piece of
// geometry on the program's side of the engine.
//
// Conventions: 16 floats in row-major order, element (r, c) at 4r + c; points
// are row vectors multiplied on the left (p' = p x M), so the translation sits
// in row 3 (elements 12, 13, 14) and an affine matrix has 0, 0, 0, 1 in
// column 3. A x B applies A first, then B. Rotations are right-handed.
#pragma once

#include <cstdint>
#include <cstring>

struct VmVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    VmVec3() = default;
    VmVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    void Set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
    }
    float Length() const;
    // out := this x b (right-handed); out may be this or b.
    void Cross(VmVec3& out, const VmVec3& b) const;
};

// Operations on plain 16-float arrays.
inline constexpr float kVmIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
void VmMatrixIdentity(float m[16]);
// Whether m is the identity in every bit: 1 on the diagonal, +0 elsewhere.
inline bool VmIsIdentityMatrix(const float m[16])
{
    return std::memcmp(m, kVmIdentityMatrix, sizeof kVmIdentityMatrix) == 0;
}
// out := a x b; out may be a or b.
void VmMatrixMultiply(const float a[16], const float b[16], float out[16]);
void VmTranslationMatrix(float x, float y, float z, float out[16]);
void VmScaleMatrix(float x, float y, float z, float out[16]);
// Rotation by angle (radians) about the unit axis (x, y, z).
void VmRotationMatrix(float angle, float x, float y, float z, float out[16]);
// Rotation about any axis: normalised first; a (near) zero axis means z.
void VmAxisAngleMatrix(float x, float y, float z, float angle, float out[16]);
// (x, y, z, 1) x m: the product's x, y, z (out) and w.
inline void VmTransformPoint4(const float m[16], const float point[3], float out[3], float& w)
{
    const float x = point[0], y = point[1], z = point[2];
    const float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
    w = x * m[3] + y * m[7] + z * m[11] + m[15];
    out[0] = rx;
    out[1] = ry;
    out[2] = rz;
}
// The same divided by w unless w is 0; out may be point.
inline void VmTransformPoint(const float m[16], const float point[3], float out[3])
{
    float result[3];
    float w;
    VmTransformPoint4(m, point, result, w);
    if (w != 0.0f) {
        result[0] /= w;
        result[1] /= w;
        result[2] /= w;
    }
    out[0] = result[0];
    out[1] = result[1];
    out[2] = result[2];
}
// Inverse of an affine matrix. Returns 0, writes
// "affine_matrix4_inverse: singular matrix\n" to standard error and leaves
// out untouched when the upper-left 3x3 part is singular. in and out may be
// the same array.
int affine_matrix4_inverse(const float in[16], float out[16]);

// acos with its argument clamped to -1..1, for dot products of unit vectors
// that rounding can push a little past either end.
float VmClampedAcos(float cosine);

class VmMatrix4 {
public:
    VmMatrix4();                                            // identity, inverse valid
    // Rotation by angle (radians) about any axis (normalised here).
    VmMatrix4(float axisX, float axisY, float axisZ, float angle);
    VmMatrix4(const VmVec3& axis, float angle) : VmMatrix4(axis.x, axis.y, axis.z, angle) {}
    explicit VmMatrix4(const float m[16]);
    // Copies (inline: the passes over a world copy matrices by the
    // thousand).
    VmMatrix4(const VmMatrix4& other) { Copy(other); }
    VmMatrix4& operator=(const VmMatrix4& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }

    void SetIdentity();
    // This becomes its own inverse. The inverse is kept, so inverting twice
    // is a swap, not a second computation. A singular matrix is left as it
    // was and serves as its own inverse.
    void Invert();
    void GetInverse(VmMatrix4& out) const;

    void PostMultiply(const VmMatrix4& m);                      // this := this x m
    void Multiply(VmMatrix4& out, const VmMatrix4& m) const;     // out := this x m
    void MultiplyLeft(VmMatrix4& out, const VmMatrix4& m) const; // out := m x this

    // (x, y, z, 1) x M, divided by w unless w is 0.
    void TransformPoint(float out[3], const float point[3]) const;
    void TransformPoint(VmVec3& out, const VmVec3& point) const;
    // The product without the division.
    void TransformPoint4(const float point[3], float out[3], float& w) const;

    // Orientation matrices: local x, y, z map to the right, up and forward
    // vectors; mirror non-zero negates the z column.
    void LookAt(const VmVec3& eye, const VmVec3& target, float upX, float upY, float upZ, int mirror);
    void LookAlong(const VmVec3& direction, const VmVec3& up, int mirror);
    // LookAlong with an up vector of its own choosing.
    void Orient(const VmVec3& direction, int mirror);

    const float* Get() const { return m_matrix; }
    float Get(int row, int column) const { return m_matrix[4 * row + column]; }
    // Replaces the matrix; the inverse becomes stale.
    void Set(const float m[16]);
    // True while the kept inverse belongs to the current matrix.
    bool HasInverse() const { return m_stale == 0; }

private:
    void Copy(const VmMatrix4& other)
    {
        std::memcpy(m_matrix, other.m_matrix, sizeof m_matrix);
        std::memcpy(m_inverse, other.m_inverse, sizeof m_inverse);
        m_stale = other.m_stale == 0 ? 0 : 1;
    }

    float m_matrix[16];
    float m_inverse[16];
    int32_t m_stale;
};
