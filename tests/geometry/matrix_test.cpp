/*
 * Pins down the conventions of VmMatrix4, VmVec3 and the free matrix functions by mapping points
 * whose images are known. Points act as row vectors: translation sits in elements 12 to 14, and
 * the left factor of a product acts first. The tests build matrices from the array functions or
 * the class, then apply them with TransformPoint or read their elements, comparing within a
 * tolerance, or exactly where values must come back untouched. Singular cases also capture stderr,
 * where the failure is reported.
 */
#include "scene/VmMatrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kTolerance = 1e-5f;
constexpr float kPi = 3.14159265f;

struct PointCase {
    const char* name;
    VmMatrix4 matrix;
    VmVec3 in;
    VmVec3 expected;
};

// Wraps the array builders that share this signature, such as VmTranslationMatrix and
// VmScaleMatrix. VmAxisAngleMatrix takes a fourth number and so has its own helper below.
VmMatrix4 FromArray(void (*make)(float, float, float, float*), float x, float y, float z)
{
    float m[16];
    make(x, y, z, m);
    return VmMatrix4(m);
}

VmMatrix4 AxisAngle(float x, float y, float z, float angle)
{
    float m[16];
    VmAxisAngleMatrix(x, y, z, angle, m);
    return VmMatrix4(m);
}

void ExpectNear(const VmVec3& actual, const VmVec3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

TEST(Matrix, MapsKnownPoints)
{
    float persp[16];
    VmMatrixIdentity(persp);
    // The point (1, 2, 4) gets w = 2 and comes out as (0.5, 1, 2), while x = -1 gives w = 0, where
    // the undivided coordinates are expected.
    persp[3] = 1.0f;  // w = x + 1
    const PointCase cases[] = {
        {"identity", VmMatrix4(), {1, 2, 3}, {1, 2, 3}},
        {"translation", FromArray(VmTranslationMatrix, 1, -2, 3), {1, 1, 1}, {2, -1, 4}},
        {"scale", FromArray(VmScaleMatrix, 2, 3, -1), {1, 1, 1}, {2, 3, -1}},
        {"quarter turn about z", AxisAngle(0, 0, 1, 1.5708f), {1, 0, 0}, {0, 1, 0}},
        {"quarter turn about x", AxisAngle(1, 0, 0, kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {"quarter turn about y", AxisAngle(0, 1, 0, kPi / 2), {0, 0, 1}, {1, 0, 0}},
        {"axis is normalised", AxisAngle(0, 0, 5, kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"zero axis means z", AxisAngle(0, 0, 0, kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"axis-angle constructor", VmMatrix4(0, 0, 2, kPi), {1, 0, 0}, {-1, 0, 0}},
        {"axis-angle from a vector", VmMatrix4(VmVec3(0, 2, 0), kPi / 2), {1, 0, 0}, {0, 0, -1}},
        {"divides by w", VmMatrix4(persp), {1, 2, 4}, {0.5f, 1, 2}},
        {"w of zero is not divided", VmMatrix4(persp), {-1, 2, 4}, {-1, 2, 4}},
    };
    for (const PointCase& c : cases) {
        VmVec3 out;
        c.matrix.TransformPoint(out, c.in);
        ExpectNear(out, c.expected, c.name);
    }
}

TEST(Matrix, ProductAppliesLeftFactorFirst)
{
    VmMatrix4 translate = FromArray(VmTranslationMatrix, 1, 0, 0);
    VmMatrix4 rotate = AxisAngle(0, 0, 1, kPi / 2);
    struct {
        const char* name;
        VmMatrix4 product;
        VmVec3 expected;
    } cases[3];
    // Multiply fills the slot's product first; the braced assignment then copies it into a
    // complete temporary before overwriting the slot. The origin moves to (1, 0, 0) and is then
    // turned to (0, 1, 0).
    translate.Multiply(cases[0].product, rotate);
    cases[0] = {"translate then rotate", cases[0].product, {0, 1, 0}};
    // Here rotate acts first and leaves the origin in place, so only the translation shows.
    translate.MultiplyLeft(cases[1].product, rotate);
    cases[1] = {"rotate then translate", cases[1].product, {1, 0, 0}};
    VmMatrix4 post = translate;
    post.PostMultiply(rotate);
    cases[2] = {"post-multiply", post, {0, 1, 0}};
    for (const auto& c : cases) {
        VmVec3 out;
        c.product.TransformPoint(out, VmVec3(0, 0, 0));
        ExpectNear(out, c.expected, c.name);
    }
}

TEST(Matrix, ArrayMultiplyMayOverwriteItsInput)
{
    float a[16], b[16];
    VmTranslationMatrix(1, 2, 3, a);
    VmScaleMatrix(2, 2, 2, b);
    // The output is also the left operand, so the product must not depend on elements already
    // replaced. The scale acts after the translation and doubles it, from (1, 2, 3) to (2, 4, 6).
    VmMatrixMultiply(a, b, a);
    EXPECT_FLOAT_EQ(a[12], 2);
    EXPECT_FLOAT_EQ(a[13], 4);
    EXPECT_FLOAT_EQ(a[14], 6);
    EXPECT_FLOAT_EQ(a[0], 2);
}

TEST(Matrix, InverseRoundTrips)
{
    VmMatrix4 rotation = AxisAngle(1, 2, 3, 0.7f);
    VmMatrix4 scale = FromArray(VmScaleMatrix, 2, -0.5f, 4);
    VmMatrix4 translation = FromArray(VmTranslationMatrix, 3, -1, 7);
    VmMatrix4 combined;
    // The scale is uneven and mirrors y, so transposing the 3x3 part would not invert the combined
    // matrix, as it would a pure rotation.
    scale.Multiply(combined, rotation);
    combined.PostMultiply(translation);
    const struct {
        const char* name;
        VmMatrix4 matrix;
    } cases[] = {
        {"rotation", rotation}, {"scale", scale}, {"translation", translation}, {"combined", combined}};
    const VmVec3 points[] = {{0, 0, 0}, {1, -2, 3}, {10, 0.5f, -4}};
    for (const auto& c : cases) {
        VmMatrix4 inverse;
        c.matrix.GetInverse(inverse);
        for (const VmVec3& p : points) {
            VmVec3 there, back;
            c.matrix.TransformPoint(there, p);
            inverse.TransformPoint(back, there);
            ExpectNear(back, p, c.name);
        }
    }
}

TEST(Matrix, InvertingTwiceSwapsBack)
{
    VmMatrix4 m = AxisAngle(1, 1, 0, 0.3f);
    m.PostMultiply(FromArray(VmTranslationMatrix, 1, 2, 3));
    float before[16];
    for (int i = 0; i < 16; ++i)
        before[i] = m.Get()[i];
    // A freshly composed matrix has no kept inverse; the first Invert computes one and holds on to
    // the old matrix as its counterpart.
    EXPECT_FALSE(m.HasInverse());
    m.Invert();
    EXPECT_TRUE(m.HasInverse());
    // A copy carries the kept inverse along, so inverting it is a swap.
    VmMatrix4 copy = m;
    EXPECT_TRUE(copy.HasInverse());
    m.Invert();
    copy.Invert();
    for (int i = 0; i < 16; ++i) {
        // Compared exactly: a second numerical inversion could leave rounding differences, whereas
        // a swap returns the same floats.
        EXPECT_EQ(m.Get()[i], before[i]) << "element " << i;
        EXPECT_EQ(copy.Get()[i], before[i]) << "element " << i;
    }
}

TEST(Matrix, SingularMatrixIsLeftAsItWasAndReportedOnce)
{
    // Rows (1, 2, 0) and (2, 4 + one step, 0): a determinant of one float
    // step, lost against terms of size 4.
    const float cancelling[16] = {1, 2, 0, 0, 2, 4.0000005f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct {
        const char* name;
        VmMatrix4 matrix;
    } cases[] = {
        {"zero scale", FromArray(VmScaleMatrix, 0, 0, 0)},
        {"flat scale", FromArray(VmScaleMatrix, 1, 0, 1)},
        {"cancelling terms", VmMatrix4(cancelling)},
    };
    for (const auto& c : cases) {
        VmMatrix4 m = c.matrix;
        testing::internal::CaptureStderr();
        // Two calls but one expected message: a matrix already found singular stays silent. Each
        // case expects the line again, so the report is once per matrix, not once per run.
        m.Invert();
        m.Invert();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "affine_matrix4_inverse: singular matrix\n") << c.name;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m.Get()[i], c.matrix.Get()[i]) << c.name << " element " << i;
    }
}

TEST(Matrix, SmallButWellConditionedMatrixInverts)
{
    // The determinant is 1e-8, below the roughly 4.8e-7 of the cancelling case above, yet this
    // matrix must invert. Singularity therefore has to be judged against the size of the terms,
    // not against a fixed limit.
    VmMatrix4 m = FromArray(VmScaleMatrix, 1e-4f, 1e-4f, 1);
    testing::internal::CaptureStderr();
    m.Invert();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NEAR(m.Get(0, 0), 1e4f, 1.0f);
}

TEST(Matrix, AffineInverseOfSingularLeavesOutputUntouched)
{
    float in[16], out[16];
    VmScaleMatrix(0, 1, 1, in);
    // 42 does not occur in the input, so even a partly written result would show.
    for (float& v : out)
        v = 42.0f;
    testing::internal::CaptureStderr();
    EXPECT_EQ(affine_matrix4_inverse(in, out), 0);
    // The text is dropped here, but the call is needed to end the capture.
    testing::internal::GetCapturedStderr();
    for (float v : out)
        EXPECT_EQ(v, 42.0f);

    VmTranslationMatrix(1, 2, 3, in);
    EXPECT_EQ(affine_matrix4_inverse(in, in), 1);  // in place
    EXPECT_FLOAT_EQ(in[12], -1);
    EXPECT_FLOAT_EQ(in[13], -2);
    EXPECT_FLOAT_EQ(in[14], -3);
}

// direction and up need not have unit length or be at right angles. expectedUp is up without its
// part along direction, scaled to length 1: for direction (0, 0, 1), an up of (0, 1, 1) becomes
// (0, 1, 0).
struct OrientCase {
    const char* name;
    VmVec3 direction;
    VmVec3 up;
    VmVec3 expectedUp;  // image of the local y axis
};

TEST(Matrix, LookAlongMapsLocalAxes)
{
    const OrientCase cases[] = {
        {"along z", {0, 0, 1}, {0, 1, 0}, {0, 1, 0}},
        {"along -z", {0, 0, -5}, {0, 2, 0}, {0, 1, 0}},
        {"along x", {3, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {"slanted up is straightened", {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
        {"diagonal", {1, 1, 0}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const OrientCase& c : cases) {
        VmMatrix4 m;
        m.LookAlong(c.direction, c.up, 0);
        VmVec3 f = c.direction;
        float length = f.Length();
        VmVec3 forward(f.x / length, f.y / length, f.z / length);
        VmVec3 x, y, z;
        m.TransformPoint(z, VmVec3(0, 0, 1));
        m.TransformPoint(y, VmVec3(0, 1, 0));
        m.TransformPoint(x, VmVec3(1, 0, 0));
        ExpectNear(z, forward, std::string(c.name) + ": z");
        ExpectNear(y, c.expectedUp, std::string(c.name) + ": y");
        // Right-handed: x = y x z.
        VmVec3 expectedX;
        // Derived from the mapped axes, so a mirrored frame fails: looking along -z with y up, x
        // must be (-1, 0, 0).
        y.Cross(expectedX, z);
        ExpectNear(x, expectedX, std::string(c.name) + ": x");
        EXPECT_NEAR(x.Length(), 1.0f, kTolerance) << c.name;
    }
}

TEST(Matrix, LookAtPlacesTheFrameAtTheEye)
{
    VmMatrix4 m;
    // The target is 7 units away, yet the local point one unit ahead must land one unit from the
    // eye, so the distance must not act as a scale.
    m.LookAt(VmVec3(1, 2, 3), VmVec3(1, 2, 10), 0, 1, 0, 0);
    VmVec3 origin, ahead;
    m.TransformPoint(origin, VmVec3(0, 0, 0));
    m.TransformPoint(ahead, VmVec3(0, 0, 1));
    ExpectNear(origin, {1, 2, 3}, "origin");
    ExpectNear(ahead, {1, 2, 4}, "ahead");
    // Column 3 has to be (0, 0, 0, 1), which keeps w at 1 for every point.
    EXPECT_EQ(m.Get(0, 3), 0.0f);
    EXPECT_EQ(m.Get(1, 3), 0.0f);
    EXPECT_EQ(m.Get(2, 3), 0.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
}

TEST(Matrix, MirrorNegatesZ)
{
    VmMatrix4 m;
    // The last argument switches mirroring on. With 0, this direction and up would leave the point
    // at (1, 2, 3).
    m.LookAlong(VmVec3(0, 0, 1), VmVec3(0, 1, 0), 1);
    VmVec3 out;
    m.TransformPoint(out, VmVec3(1, 2, 3));
    ExpectNear(out, {1, 2, -3}, "mirrored");
}

TEST(Matrix, OrientChoosesItsUpVector)
{
    // With no up vector given, y follows direction crossed with the x axis. For directions along x
    // that product is zero, so the z axis takes its place.
    const struct {
        const char* name;
        VmVec3 direction;
        VmVec3 expectedUp;
    } cases[] = {
        // direction x (1, 0, 0) = (0, d.z, -d.y)
        {"along -z", {0, 0, -1}, {0, -1, 0}},
        {"along y", {0, 2, 0}, {0, 0, -1}},
        // along x: direction x (0, 0, 1) = (d.y, -d.x, 0)
        {"along x", {1, 0, 0}, {0, -1, 0}},
        {"along -x", {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        VmMatrix4 m;
        m.Orient(c.direction, 0);
        VmVec3 y, z;
        m.TransformPoint(y, VmVec3(0, 1, 0));
        m.TransformPoint(z, VmVec3(0, 0, 1));
        VmVec3 forward = c.direction;
        float length = forward.Length();
        ExpectNear(z, {forward.x / length, forward.y / length, forward.z / length}, c.name);
        ExpectNear(y, c.expectedUp, c.name);
    }
}

TEST(Matrix, ClampedAcosAcceptsRoundedCosines)
{
    // Rounding can push a computed cosine just past 1 in size, where acos gives NaN. Clamping
    // moves it to the nearer end, so 5 counts as 1 and gives 0.
    const struct {
        float cosine;
        float expected;
    } cases[] = {
        {1.0000001f, 0.0f}, {1.0f, 0.0f}, {0.0f, kPi / 2}, {-1.0f, kPi}, {-1.0000001f, kPi}, {5.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VmClampedAcos(c.cosine), c.expected, kTolerance) << "cosine " << c.cosine;
}

TEST(Vec3, LengthAndCross)
{
    VmVec3 a(3, 4, 0);
    EXPECT_FLOAT_EQ(a.Length(), 5.0f);
    VmVec3 out;
    VmVec3(1, 0, 0).Cross(out, VmVec3(0, 1, 0));
    ExpectNear(out, {0, 0, 1}, "x cross y");
    VmVec3 b(0, 1, 0);
    // The result overwrites the left operand, so all three components must come from its old
    // values.
    b.Cross(b, VmVec3(0, 0, 1));  // in place
    ExpectNear(b, {1, 0, 0}, "y cross z in place");
}

} // namespace
