// Row-vector matrix helpers of the engine (a point times the matrix). The
// engine keeps matrices in double inside so that transforms and their
// inverses round-trip closely; the interface speaks float.
#pragma once

#include <cmath>

#include "rl.h"

namespace rl {

// Double-precision vectors and 4x4 matrices, passed and returned by value, with no state shared
// between calls. Float data from the interface enters through ToVec and Mat4::FromFloat, is
// combined here in double, and is rounded to float when it leaves through ToRL and Mat4::ToFloat.
// Transforms are built from the Mat4 factories and chained with operator*, then applied by
// TransformPoint or TransformDirection. Inverse is the one operation that reports failure, so its
// result should be checked where a singular matrix matters.
struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Operand order matters: x cross y gives (0, 0, 1), and swapping the two flips the sign.
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by zero, so the result is not
// guaranteed to have length 1. For example (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
inline Vec3 Normalized(Vec3 a) {
  double l = Length(a);
  return l > 0 ? a * (1.0 / l) : a;
}

// Indexed m[row][column]. There is no default initializer: a plain `Mat4 r;` holds indeterminate
// values until all sixteen cells are written, while `Mat4 r{}` starts at zero.
struct Mat4 {
  double m[4][4];

  static Mat4 Identity() {
    Mat4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
  }
  static Mat4 Translation(double x, double y, double z) {
    Mat4 r = Identity();
    // The offset sits in the bottom row because a row vector's w = 1 multiplies that row.
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
  }
  static Mat4 Scale(double x, double y, double z) {
    Mat4 r{};
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    r.m[3][3] = 1;
    return r;
  }
  static Mat4 FromFloat(const RLMatrix4d f) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r.m[i][j] = f[i][j];
    return r;
  }
  // Narrows each cell to float, so a matrix that goes out and comes back through FromFloat keeps
  // only float precision.
  void ToFloat(RLMatrix4d f) const {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) f[i][j] = static_cast<float>(m[i][j]);
  }
};

// With row vectors the left matrix acts first: Scale(2, 2, 2) * Translation(1, 0, 0) takes (1, 0,
// 0) to (3, 0, 0), while the reverse order gives (4, 0, 0).
inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// The point p (w = 1) times m, divided by the resulting w when that is not 1.
inline Vec3 TransformPoint(const Mat4& m, Vec3 p) {
  double x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  double y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  double z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  double w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  // A w of 0 has no finite point, so x, y and z are returned undivided. With w = 2, (4, 2, 6)
  // becomes (2, 1, 3).
  if (w != 1 && w != 0) return {x / w, y / w, z / w};
  return {x, y, z};
}

// The direction d (w = 0) times m.
inline Vec3 TransformDirection(const Mat4& m, Vec3 d) {
  // The bottom row is left out, so translation has no effect; the result is not normalized and
  // takes on the matrix's scale.
  return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
          d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

// Uses the upper-left 3x3 only, ignoring translation. A negative value means the matrix mirrors:
// Scale(-1, 1, 1) gives -1.
inline double Determinant3(const Mat4& a) {
  const auto& m = a.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// General 4x4 inverse (cofactors); a singular matrix gives the identity and
// false, so that callers never compute with infinities.
inline bool Inverse(const Mat4& a, Mat4& out) {
  // Views the matrix as sixteen values in row order, so s[4 * row + column] is m[row][column].
  const double* s = &a.m[0][0];
  // The cofactors are gathered here, already transposed, and `out` is written only after the last
  // read of `a`, so both may be the same matrix.
  double inv[16];
  inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
           s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
  inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
           s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
  inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
           s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
  inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
            s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
  inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
           s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
  inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
           s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
  inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
           s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
  inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
            s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
  inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
           s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
  inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
           s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
  inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
            s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
  inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
            s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
  inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
           s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
  inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] +
           s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
  inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] -
            s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
  inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] +
            s[8] * s[1] * s[6] - s[8] * s[2] * s[5];
  // Expands along the first row, reusing the cofactors in the first column of inv. Scale(2, 2, 2)
  // has inv[0] = 4 and det = 8, which gives 0.5 on the diagonal.
  double det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
  if (det == 0 || !std::isfinite(det)) {
    out = Mat4::Identity();
    return false;
  }
  double* o = &out.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
  return true;
}

inline Vec3 ToVec(const RLVector& v) { return {v.x, v.y, v.z}; }
inline RLVector ToRL(Vec3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

}  // namespace rl
