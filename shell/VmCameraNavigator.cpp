/*
 * Turns requests to move the camera into new poses. Forward, backward and sideways moves go
 * through Translate, turns on the spot through Turn, and turns about the scene's centre through
 * Orbit; these read the host's pose, convert the input from camera to world terms and store the
 * result. Since the host keeps the pose, a second move made straight after the first builds on it,
 * which DragStep relies on.
 */
#include "shell/VmCameraNavigator.h"

#include <cmath>

namespace {

// Examine, mode 2, has no constant here: a test against walk handles it like fly, and a test
// against fly handles it like walk.
constexpr int kModeWalk = 0;
constexpr int kModeFly = 1;

// A move that is this close to level, by the square of its slope, stays level.
constexpr float kLevelSlope2 = 0.001f;
// Collision: a move of s is refused unless the way ahead is longer than 1.1 s.
constexpr float kCollisionMargin = 1.1f;
// Half the 45-degree field of view that a fitted camera uses.
constexpr float kHalfField = 0.392699f;

VmVec3 Add(const VmVec3& a, const VmVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VmVec3 Sub(const VmVec3& a, const VmVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VmVec3 Scale(const VmVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
VmVec3 Cross(const VmVec3& a, const VmVec3& b) {
  VmVec3 out;
  a.Cross(out, b);
  return out;
}
VmVec3 Rotate(const VmMatrix4& m, const VmVec3& v) {
  // A rotation matrix has no translation, so a point and a vector turn alike.
  VmVec3 out;
  m.TransformPoint(out, v);
  return out;
}
void Normalize(VmVec3& v) {
  float len = v.Length();
  // A zero vector stays as it is, since it has no direction and the division would fail.
  if (len > 0) v = Scale(v, 1.0f / len);
}

}  // namespace

void VmCameraNavigator::ToWorld(VmVec3& v, const VmCameraPose& pose, int mode) {
  const VmVec3& d = pose.direction;
  const VmVec3& u = pose.up;
  VmVec3 r = Cross(d, u);
  // When the view points 60 degrees down, the horizontal part of its direction is 0.5 long, so a
  // walking step of 10 covers only 5.
  if (mode == kModeWalk) {
    // The vertical input passes unchanged; only the horizontal parts of the
    // right and forward vectors are used, without renormalising.
    v = VmVec3(r.x * v.x + d.x * v.z, v.y, r.z * v.x + d.z * v.z);
  } else {
    v = Add(Add(Scale(r, v.x), Scale(u, v.y)), Scale(d, v.z));
  }
}

VmVec3 VmCameraNavigator::LevelUp(const VmVec3& d, const VmVec3& u) {
  double horizontal = (double)d.x * d.x + (double)d.z * d.z;
  // A view straight up or down, or an up vector lying level, gives no usable upright direction, so
  // the up vector is kept.
  if (std::fabs(u.y) < 1e-12 || horizontal <= 1e-12) return u;
  VmVec3 v(-d.x * d.y, (float)horizontal, -d.y * d.z);
  double len2 = (double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z;
  if (len2 < 1e-12) v = VmVec3(0, 1, 0);
  Normalize(v);
  // A camera that is upside down stays so instead of flipping over.
  if (u.y < 0) v = Scale(v, -1.0f);
  return v;
}

bool VmCameraNavigator::MayMoveForward(float step) {
  if (m_pHost->GetCollisionMode() == 0) return true;
  float ahead = m_pHost->GetDistanceAhead();
  // A step of 10 needs more than 11 free ahead; a refused step is dropped whole, not shortened.
  if (kCollisionMargin * step < ahead) return true;
  if (m_pHost->IsCollisionAlarmOn()) MessageBeep(MB_ICONHAND);
  return false;
}

void VmCameraNavigator::Translate(VmVec3 v, bool forward, int apply) {
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  // This test must come before ToWorld, while z still holds the step along the view; afterwards it
  // is a world coordinate.
  if (forward && !MayMoveForward(v.z)) return;
  const int mode = m_pHost->GetMovementMode();
  ToWorld(v, pose, mode);
  if (mode == kModeWalk) {
    v.y = 0;
  } else {
    // A move of 100 across and 3 up gives 9 / 10000 = 0.0009 and is levelled; with 4 up it gives
    // 0.0016 and keeps its climb.
    float flat = v.x * v.x + v.z * v.z;
    // A purely vertical move keeps its height change.
    if (flat > 0 && v.y * v.y / flat <= kLevelSlope2) v.y = 0;
  }
  pose.position = Add(pose.position, v);
  m_pHost->SetCameraPose(pose, apply);
}

void VmCameraNavigator::MoveForward(float step, int apply) { Translate(VmVec3(0, 0, step), true, apply); }
void VmCameraNavigator::MoveBackward(float step, int apply) { Translate(VmVec3(0, 0, -step), false, apply); }
void VmCameraNavigator::MoveLeft(float step, int apply) { Translate(VmVec3(-step, 0, 0), false, apply); }
void VmCameraNavigator::MoveRight(float step, int apply) { Translate(VmVec3(step, 0, 0), false, apply); }

void VmCameraNavigator::MoveUp(float step, int apply) {
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  // Fly mode moves along the camera's own up vector, while walk and examine change the world
  // height. There is no collision test in either case.
  if (m_pHost->GetMovementMode() == kModeFly) {
    VmVec3 v(0, step, 0);
    ToWorld(v, pose, kModeFly);
    pose.position = Add(pose.position, v);
  } else {
    pose.position.y += step;
  }
  m_pHost->SetCameraPose(pose, apply);
}

void VmCameraNavigator::MoveDown(float step, int apply) { MoveUp(-step, apply); }

void VmCameraNavigator::Turn(const VmVec3& axis, float radians, bool level, int apply) {
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  VmMatrix4 r(axis, radians);
  pose.direction = Rotate(r, pose.direction);
  VmVec3 up = Rotate(r, pose.up);
  // Levelling works from the direction just turned, so it has to follow the rotation of the
  // direction.
  pose.up = level ? LevelUp(pose.direction, up) : up;
  m_pHost->SetCameraPose(pose, apply);
}

void VmCameraNavigator::Yaw(float degrees, int apply) {
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  // After a pitch, turning about the camera's tilted up vector would bring in a roll, so walk mode
  // levels the up vector again.
  Turn(pose.up, Radians(degrees), m_pHost->GetMovementMode() == kModeWalk, apply);
}

void VmCameraNavigator::Pitch(float degrees, int apply) {
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  Turn(Cross(pose.direction, pose.up), Radians(degrees), false, apply);
}

void VmCameraNavigator::Roll(float degrees, int apply) {
  // In walk mode nothing is stored, so the host is not told to redraw even when apply is set.
  if (m_pHost->GetMovementMode() == kModeWalk) return;
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  Turn(pose.direction, Radians(degrees), false, apply);
}

void VmCameraNavigator::Orbit(VmVec3 axis, float angle, int apply) {
  VmCameraPose pose;
  if (!m_pHost->GetCameraPose(pose)) return;
  ToWorld(axis, pose, m_pHost->GetMovementMode());
  // ToWorld can shorten the axis in walk mode, and Trackball passes one as long as the drag, so
  // the length is evened out before the matrix is built.
  Normalize(axis);
  VmVec3 lo, hi;
  VmVec3 c;
  if (m_pHost->GetSceneBounds(lo, hi)) c = Scale(Add(lo, hi), 0.5f);
  VmMatrix4 r(axis, angle);
  // Position, direction and up turn by the same matrix, so the camera keeps its distance from the
  // centre and the centre keeps its place in the view.
  pose.position = Add(Rotate(r, Sub(pose.position, c)), c);
  pose.direction = Rotate(r, pose.direction);
  pose.up = Rotate(r, pose.up);
  m_pHost->SetCameraPose(pose, apply);
}

void VmCameraNavigator::ExamineRotateX(float degrees, int apply) { Orbit(VmVec3(1, 0, 0), Radians(degrees), apply); }
void VmCameraNavigator::ExamineRotateY(float degrees, int apply) { Orbit(VmVec3(0, 1, 0), Radians(degrees), apply); }

void VmCameraNavigator::Trackball(POINT last, POINT current, int height, int apply) {
  if (last.x == current.x && last.y == current.y) return;
  // Guards the divisions below against a window without height.
  if (height <= 0) height = 1;
  // Both offsets are divided by the height, so sideways and vertical drags turn at the same rate:
  // 100 pixels in a window 400 high give 0.25, an eighth of a full turn.
  float dx = (float)(last.x - current.x) / (float)height;
  float dy = (float)(current.y - last.y) / (float)height;
  // A drag over the whole window height turns half a turn.
  Orbit(VmVec3(-dy, dx, 0), -3.141592654f * std::sqrt(dx * dx + dy * dy), apply);
}

void VmCameraNavigator::Restore() {
  VmCameraPose pose;
  // The pose is read only to learn whether there is a current camera; its values are not used.
  if (!m_pHost->GetCameraPose(pose)) return;
  m_pHost->RestoreCameraPose();
}

VmVec3 VmCameraNavigator::FitToScene() {
  VmVec3 m, M;
  // A box that is flat in one or two directions is still fitted; only a missing or single-point
  // box gets the fixed position.
  if (!m_pHost->GetSceneBounds(m, M) || !(M.x > m.x || M.y > m.y || M.z > m.z)) return VmVec3(0, 0, 1);
  VmVec3 c = Scale(Add(m, M), 0.5f);
  float w = M.x - m.x, h = M.y - m.y, e = M.z - m.z;
  if (w > e) e = w;
  if (h > e) e = h;
  // The camera stands at least the box's longest side from its centre. This matters for wide, low
  // scenes, because the distance below looks at the height alone: a box of 10 x 4 x 2 gives about
  // 5.07, and the bound of 10 wins.
  float z0 = c.z + e;
  if (M.z + e / 2 > z0) z0 = M.z + e / 2;
  // The distance at which the box's height fills a 45-degree field, with 5 % to spare.
  float dist = 1.05f * h / (2.0f * std::tan(kHalfField));
  // Examine measures from the front face instead of the centre. A box of 4 x 10 x 4 around the
  // origin puts the camera at about 12.67 otherwise and at 14.67 in examine.
  float base = m_pHost->IsExamineSelected() ? M.z : c.z;
  float z = base + dist > z0 ? base + dist : z0;
  return VmVec3(c.x, c.y, z);
}

void VmCameraNavigator::ResetOrientation() {
  // When another camera is current, nothing changes.
  if (!m_pHost->IsDefaultCameraCurrent()) return;
  VmCameraPose pose;
  pose.position = FitToScene();
  // FitToScene places the camera on the +z side of the centre, so it has to look along -z to see
  // the scene.
  pose.direction = VmVec3(0, 0, -1);
  pose.up = VmVec3(0, 1, 0);
  m_pHost->SetDefaultCameraPose(pose);
}

void VmCameraNavigator::RunAction(int action) {
  const float k = m_pHost->GetKeyStep();
  const float a = m_pHost->GetTurnStep();
  // This follows the settings, not the mode in effect, so a world's own hint for examine leaves
  // these keys on Pitch and Roll.
  const bool examine = m_pHost->IsExamineSelected();
  switch (action) {
    case kVmActForward: MoveForward(k, 1); break;
    case kVmActBackward: MoveBackward(k, 1); break;
    case kVmActLeft: MoveLeft(k, 1); break;
    case kVmActRight: MoveRight(k, 1); break;
    case kVmActUp: MoveUp(k, 1); break;
    case kVmActDown: MoveDown(k, 1); break;
    case kVmActTurnLeft: Yaw(a, 1); break;
    case kVmActTurnRight: Yaw(-a, 1); break;
    case kVmActTurnUp: examine ? ExamineRotateX(a, 1) : Pitch(a, 1); break;
    case kVmActTurnDown: examine ? ExamineRotateX(-a, 1) : Pitch(-a, 1); break;
    case kVmActRollLeft: examine ? ExamineRotateY(a, 1) : Roll(-a, 1); break;
    case kVmActRollRight: examine ? ExamineRotateY(-a, 1) : Roll(a, 1); break;
    case kVmActFaster: m_pHost->ChangeSpeed(1); break;
    case kVmActSlower: m_pHost->ChangeSpeed(0); break;
    default: break;
  }
}

void VmCameraNavigator::DragStep(float rx, float ry, bool shift, bool ctrl) {
  if (shift && ctrl) return;
  if (shift) {
    // In each branch the first move passes apply 0 and the second 1, so one drag step redraws the
    // view once, with both changes in it.
    MoveUp(m_pHost->GetDragStep(ry), 0);
    MoveLeft(m_pHost->GetDragStep(rx), 1);
  } else if (ctrl) {
    Roll(-m_pHost->GetDragStep(rx), 0);
    Pitch(ry, 1);
  } else {
    MoveForward(m_pHost->GetDragStep(ry), 0);
    // The turn still takes place when a collision has refused the forward move.
    Yaw(rx, 1);
  }
}
