// VmCameraNavigator: moves the current camera of a 3D view for keys and
// left-button drags: translations, turns and rolls, orbits about the scene
// centre in examine mode, the return to the world's camera and the placing
// of the default camera so the whole scene is in view.
//
// The navigator holds no camera state of its own. It reads the current
// camera's position, view direction and up vector (world terms of the VRML
// scene) from its host, the 3D view, works out the new ones and hands them
// back; the host writes them into the camera's data and the engine camera.
// Every operation does nothing without a current camera.
#pragma once

#include <windows.h>

#include "scene/VmMatrix4.h"

// Position, view direction and up vector of a camera, in world terms.
struct VmCameraPose {
  VmVec3 position;
  VmVec3 direction;
  VmVec3 up;
};

// What the navigator needs of the view that it serves.
class VmNavigatorHost {
 public:
  virtual ~VmNavigatorHost() = default;
  // False without a current camera.
  virtual bool GetCameraPose(VmCameraPose& pose) = 0;
  // Stores the new pose in the camera's data and applies it to the engine
  // camera; with apply, marks the scene dirty and invalidates the view.
  virtual void SetCameraPose(const VmCameraPose& pose, int apply) = 0;
  // The camera's pose goes back to its initial values (nothing marked dirty).
  virtual void RestoreCameraPose() = 0;
  // Whether a scene is attached and its default camera is the current one;
  // then the pose and the initial pose are set together.
  virtual bool IsDefaultCameraCurrent() = 0;
  virtual void SetDefaultCameraPose(const VmCameraPose& pose) = 0;
  // Effective movement mode (the world's hint unless overridden): 0 walk,
  // 1 fly, 2 examine; and whether the settings select examine themselves.
  virtual int GetMovementMode() = 0;
  virtual bool IsExamineSelected() = 0;
  // 0 when forward moves are not tested for collisions.
  virtual int GetCollisionMode() = 0;
  virtual bool IsCollisionAlarmOn() = 0;
  // Distance from the camera to what lies at the centre of the view.
  virtual float GetDistanceAhead() = 0;
  // World bounds of the scene; false without a scene.
  virtual bool GetSceneBounds(VmVec3& minimum, VmVec3& maximum) = 0;
  // Step sizes of keys and drags, and the speed change.
  virtual float GetKeyStep() = 0;
  virtual float GetDragStep(float ratio) = 0;
  virtual float GetTurnStep() = 0;
  virtual void ChangeSpeed(int faster) = 0;
};

// The fourteen navigation actions, as the key map names them.
enum : int {
  kVmActForward = 1,
  kVmActBackward,
  kVmActLeft,
  kVmActRight,
  kVmActUp,
  kVmActDown,
  kVmActTurnLeft,
  kVmActTurnRight,
  kVmActTurnUp,
  kVmActTurnDown,
  kVmActRollLeft,
  kVmActRollRight,
  kVmActFaster,
  kVmActSlower,
};

class VmCameraNavigator {
 public:
  explicit VmCameraNavigator(VmNavigatorHost* host) : m_pHost(host) {}
  virtual ~VmCameraNavigator() = default;

  void MoveForward(float step, int apply);
  void MoveBackward(float step, int apply);
  void MoveLeft(float step, int apply);
  void MoveRight(float step, int apply);
  void MoveUp(float step, int apply);
  void MoveDown(float step, int apply);
  void Yaw(float degrees, int apply);
  void Pitch(float degrees, int apply);
  void Roll(float degrees, int apply);
  void ExamineRotateX(float degrees, int apply);
  void ExamineRotateY(float degrees, int apply);
  void Trackball(POINT last, POINT current, int windowHeight, int apply);
  void Orbit(VmVec3 axis, float angle, int apply);
  void Restore();
  void ResetOrientation();
  VmVec3 FitToScene();

  // One key action (1..14) with the host's key and turn steps.
  void RunAction(int action);
  // One walk or fly drag step for an offset of (rx, ry) drag units from the
  // press point, with Shift and Ctrl as held.
  void DragStep(float rx, float ry, bool shift, bool ctrl);

  // Camera terms (x right, y up, z forward) to a world vector, in place.
  static void ToWorld(VmVec3& v, const VmCameraPose& pose, int mode);
  // The up vector after a turn in walk mode: world up with its part along
  // the view direction removed.
  static VmVec3 LevelUp(const VmVec3& direction, const VmVec3& up);
  static float Radians(float degrees) { return degrees * 3.141592654f / 180.0f; }

 private:
  void Translate(VmVec3 v, bool forward, int apply);
  bool MayMoveForward(float step);
  void Turn(const VmVec3& axis, float radians, bool level, int apply);

  VmNavigatorHost* m_pHost;  // not owned
};
