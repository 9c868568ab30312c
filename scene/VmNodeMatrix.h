// The matrix of each VRML transformation node, read from its fields, in the
// conventions of VmMatrix4 (row vectors: a point times the matrix).
#pragma once

#include "scene/VmMatrix4.h"

class QvMatrixTransform;
class QvRotation;
class QvScale;
class QvTransform;
class QvTranslation;

// Translation: by its translation.
VmMatrix4 VmNodeMatrix(const QvTranslation& node);
// Rotation: about its rotation axis (the z axis when that is zero).
VmMatrix4 VmNodeMatrix(const QvRotation& node);
// Scale: its scaleFactor on the diagonal.
VmMatrix4 VmNodeMatrix(const QvScale& node);
// MatrixTransform: its matrix, with column 3 made 0, 0, 0, 1 so that it is
// affine.
VmMatrix4 VmNodeMatrix(const QvMatrixTransform& node);
// Transform: scales about its center in the scale orientation, rotates
// about its center, then translates:
// T(-center) R(scaleOrientation)^-1 S R(scaleOrientation) R(rotation) T(center) T(translation).
VmMatrix4 VmNodeMatrix(const QvTransform& node);
