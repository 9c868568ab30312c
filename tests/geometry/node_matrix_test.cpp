/*
 * Checks the VmNodeMatrix overloads, which turn the fields of a VRML transformation node into a
 * VmMatrix4. Small helpers fill a node and return its matrix, so a table row needs only numbers
 * and the points they should map. One test compares mapped points; the other two compare elements,
 * for a MatrixTransform whose column 3 is replaced and for default nodes against the identity.
 */
#include "scene/VmNodeMatrix.h"

#include "vrml/QvNodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kTolerance = 1e-5f;
constexpr float kPi = 3.14159265f;

// The matrix is made by a function that the loop calls, so a lambda may capture a local of the
// test by reference as long as it runs before that test ends.
struct NodeCase {
    const char* name;
    std::function<VmMatrix4()> matrix;
    std::vector<std::pair<VmVec3, VmVec3>> points;  // {in, expected}
};

void SetVec(QvSFVec3f& field, float x, float y, float z)
{
    field.value[0] = x;
    field.value[1] = y;
    field.value[2] = z;
}

void SetRotation(QvSFRotation& field, float x, float y, float z, float angle)
{
    field.axis[0] = x;
    field.axis[1] = y;
    field.axis[2] = z;
    field.angle = angle;
}

VmMatrix4 TranslationOf(float x, float y, float z)
{
    QvTranslation node;
    SetVec(node.translation, x, y, z);
    return VmNodeMatrix(node);
}

VmMatrix4 RotationOf(float x, float y, float z, float angle)
{
    QvRotation node;
    SetRotation(node.rotation, x, y, z, angle);
    return VmNodeMatrix(node);
}

VmMatrix4 ScaleOf(float x, float y, float z)
{
    QvScale node;
    SetVec(node.scaleFactor, x, y, z);
    return VmNodeMatrix(node);
}

// The defaults are neutral: no shift, turns of angle 0 about z, scale 1. A case therefore states
// only what it changes, while TransformOf writes all the fields to the node.
struct TransformFields {
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 1, 0};
    float scaleFactor[3] = {1, 1, 1};
    float scaleOrientation[4] = {0, 0, 1, 0};
    float center[3] = {0, 0, 0};
};

VmMatrix4 TransformOf(const TransformFields& f)
{
    QvTransform node;
    SetVec(node.translation, f.translation[0], f.translation[1], f.translation[2]);
    SetRotation(node.rotation, f.rotation[0], f.rotation[1], f.rotation[2], f.rotation[3]);
    SetVec(node.scaleFactor, f.scaleFactor[0], f.scaleFactor[1], f.scaleFactor[2]);
    SetRotation(node.scaleOrientation, f.scaleOrientation[0], f.scaleOrientation[1],
                f.scaleOrientation[2], f.scaleOrientation[3]);
    SetVec(node.center, f.center[0], f.center[1], f.center[2]);
    return VmNodeMatrix(node);
}

VmMatrix4 MatrixTransformOf(const float m[16])
{
    QvMatrixTransform node;
    // Element 4 * r + c goes to row r, column c, so elements 12 to 14 land in row 3, the
    // translation.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            node.matrix.value[r][c] = m[4 * r + c];
    }
    return VmNodeMatrix(node);
}

// Lets a table row state its changes inside a single expression: the callback alters a
// default-filled object, which is then returned.
TransformFields Fields(std::function<void(TransformFields&)> set)
{
    TransformFields f;
    set(f);
    return f;
}

TEST(NodeMatrix, TransformationNodesMapKnownPoints)
{
    // Column 3 holds 0.5, 2, -1 and 3. Used as it stands, it would divide the origin's image by w
    // = 3; the expected (4, 5, 6) requires it to be ignored.
    const float withColumn3[16] = {1, 0, 0, 0.5f, 0, 1, 0, 2, 0, 0, 1, -1, 4, 5, 6, 3};
    const NodeCase cases[] = {
        {"Translation", [] { return TranslationOf(1, 2, 3); }, {{{0, 0, 0}, {1, 2, 3}}, {{1, 1, 1}, {2, 3, 4}}}},
        {"Rotation of 1.5708 about z", [] { return RotationOf(0, 0, 1, 1.5708f); }, {{{1, 0, 0}, {0, 1, 0}}}},
        {"Rotation about a zero axis turns about z", [] { return RotationOf(0, 0, 0, 1.5708f); },
         {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}}},
        {"Rotation about an unnormalised axis", [] { return RotationOf(3, 0, 0, kPi / 2); }, {{{0, 1, 0}, {0, 0, 1}}}},
        {"Scale", [] { return ScaleOf(2, 3, 4); }, {{{1, 1, 1}, {2, 3, 4}}}},
        {"Transform: rotation about its center",
         [] { return TransformOf(Fields([](TransformFields& f) {
                  // Measured from the center, (2, 0, 0) is (1, 0, 0); half a turn about y makes it
                  // (-1, 0, 0), and adding the center back gives the origin.
                  f.center[0] = 1;
                  f.rotation[0] = 0, f.rotation[1] = 1, f.rotation[2] = 0, f.rotation[3] = kPi;
              })); },
         {{{2, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}}},
        {"Transform: scale first, translation last",
         [] { return TransformOf(Fields([](TransformFields& f) {
                  // Scaling first gives (2, 0, 0), then the shift gives (2, 0, 5). The other order
                  // would double the shift to 10.
                  f.translation[2] = 5;
                  f.scaleFactor[0] = f.scaleFactor[1] = f.scaleFactor[2] = 2;
              })); },
         {{{1, 0, 0}, {2, 0, 5}}}},
        {"Transform: scale in the scale orientation",
         [] { return TransformOf(Fields([](TransformFields& f) {
                  // Only the direction of stretching is turned, not the result: (0, 1, 0) doubles
                  // while (1, 0, 0) stays as it is.
                  f.scaleFactor[0] = 2;
                  f.scaleOrientation[3] = kPi / 2;  // the scaled x axis lies along y
              })); },
         {{{0, 1, 0}, {0, 2, 0}}, {{1, 0, 0}, {1, 0, 0}}}},
        {"Transform: scale about the center",
         [] { return TransformOf(Fields([](TransformFields& f) {
                  // x = 2 lies 1 from the center; tripled, that is 3, which puts it at 4.
                  f.center[0] = 1;
                  f.scaleFactor[0] = 3;
              })); },
         {{{1, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {4, 0, 0}}}},
        {"Transform: every field",
         [] { return TransformOf(Fields([](TransformFields& f) {
                  f.translation[0] = 10;
                  f.rotation[3] = kPi / 2;  // about z
                  f.scaleFactor[1] = 2;
                  f.center[1] = 1;
              })); },
         // (1, 2, 0): about the center (0, 1, 0) it is (1, 1); scaled in y
         // (1, 2); turned a quarter about z (-2, 1); back (-2, 2); moved (8, 2).
         {{{1, 2, 0}, {8, 2, 0}}}},
        {"MatrixTransform with a non-zero column 3 acts as affine", [&] { return MatrixTransformOf(withColumn3); },
         {{{0, 0, 0}, {4, 5, 6}}, {{1, 1, 1}, {5, 6, 7}}}},
    };
    for (const NodeCase& c : cases) {
        const VmMatrix4 m = c.matrix();
        for (const auto& [in, expected] : c.points) {
            VmVec3 out;
            m.TransformPoint(out, in);
            EXPECT_NEAR(out.x, expected.x, kTolerance) << c.name;
            EXPECT_NEAR(out.y, expected.y, kTolerance) << c.name;
            EXPECT_NEAR(out.z, expected.z, kTolerance) << c.name;
        }
    }
}

TEST(NodeMatrix, MatrixTransformKeepsItsAffinePartAndDropsColumn3)
{
    // The 9s fill column 3 and must give way to 0, 0, 0, 1, while the other twelve values have to
    // arrive exactly.
    const float m[16] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 10, 9, 11, 12, 13, 9};
    const VmMatrix4 matrix = MatrixTransformOf(m);
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 11, 12, 13, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.Get()[i], expected[i]) << "element " << i;
}

TEST(NodeMatrix, DefaultFieldsGiveTheIdentity)
{
    // No field is set here, so the result rests on the values the node constructors give; a zero
    // scale factor by default, for instance, would fail.
    const struct {
        const char* name;
        VmMatrix4 matrix;
    } cases[] = {
        {"Translation", VmNodeMatrix(QvTranslation())},
        {"Rotation", VmNodeMatrix(QvRotation())},
        {"Scale", VmNodeMatrix(QvScale())},
        {"Transform", VmNodeMatrix(QvTransform())},
        {"MatrixTransform", VmNodeMatrix(QvMatrixTransform())},
    };
    const VmMatrix4 identity;
    for (const auto& c : cases) {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(c.matrix.Get()[i], identity.Get()[i], kTolerance) << c.name << " element " << i;
    }
}

} // namespace
