// The camera navigator's moves, turns, orbits, collision and scene fitting,
// with a view stand-in that records the pose it is handed.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/VmCameraNavigator.h"

namespace {

// Answers the navigator's questions from plain fields a test sets beforehand, and keeps the last
// pose written, so each test sets up a view, calls the navigator and compares the pose. Only
// SetCameraPose is counted: sets rises on each call, applied on those with a nonzero apply.
class FakeView : public VmNavigatorHost {
 public:
  bool hasCamera = true;
  VmCameraPose pose{{0, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  VmCameraPose initial{{1, 2, 3}, {0, 0, -1}, {0, 1, 0}};
  int mode = 0;
  bool examine = false;
  int collision = 0;
  bool alarm = false;
  float ahead = 1000;
  bool hasScene = true;
  VmVec3 lo{-1, -1, -1}, hi{1, 1, 1};
  bool defaultCurrent = true;
  int speed = 1;
  int sets = 0, applied = 0;
  VmCameraPose defaultPose;

  // Fills p even when there is no camera, so the caller has to go by the return value.
  bool GetCameraPose(VmCameraPose& p) override {
    p = pose;
    return hasCamera;
  }
  void SetCameraPose(const VmCameraPose& p, int apply) override {
    pose = p;
    ++sets;
    applied += apply ? 1 : 0;
  }
  void RestoreCameraPose() override { pose = initial; }
  bool IsDefaultCameraCurrent() override { return hasScene && defaultCurrent; }
  // Writes the current pose as well as defaultPose. The separate copy lets a test clear it and see
  // whether a later call wrote it again.
  void SetDefaultCameraPose(const VmCameraPose& p) override { pose = defaultPose = p; }
  int GetMovementMode() override { return mode; }
  bool IsExamineSelected() override { return examine; }
  int GetCollisionMode() override { return collision; }
  bool IsCollisionAlarmOn() override { return alarm; }
  float GetDistanceAhead() override { return ahead; }
  bool GetSceneBounds(VmVec3& a, VmVec3& b) override {
    a = lo;
    b = hi;
    return hasScene;
  }
  // Falls back to 1 without a scene or when the box has no extent on any axis, so the steps
  // derived from it don't shrink to zero. A box flat on one or two axes still gives its true
  // length.
  float Diagonal() {
    if (!hasScene || !(hi.x > lo.x || hi.y > lo.y || hi.z > lo.z)) return 1.0f;
    return std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) + (hi.z - lo.z) * (hi.z - lo.z));
  }
  float GetKeyStep() override { return speed * Diagonal() * 2.0f * 0.01f; }
  // The key step with the ratio in place of the fixed 2: a ratio of 2 moves as far as one key
  // press, a negative one turns the step round.
  float GetDragStep(float ratio) override { return speed * Diagonal() * ratio * 0.01f; }
  float GetTurnStep() override { return (float)speed; }
  // The range 1 to 20 is kept here; a call at either end leaves the speed as it is.
  void ChangeSpeed(int faster) override {
    if (faster && speed < 20) ++speed;
    if (!faster && speed > 1) --speed;
  }
};

// The tolerance is far below the smallest deliberate change in the key tests but one: a turn of 1
// degree moves a unit vector's end by about 0.0175, a key step is about 0.0693.
void ExpectVec(const VmVec3& v, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(v.x, x, 1e-4) << what;
  EXPECT_NEAR(v.y, y, 1e-4) << what;
  EXPECT_NEAR(v.z, z, 1e-4) << what;
}

// Key actions from the camera at the origin looking down -z; the box from
// (-1,-1,-1) to (1,1,1) has the diagonal 2 sqrt 3, so the key step at speed
// 1 is 0.04 sqrt 3 and the turn step 1 degree.
TEST(VmCameraNavigatorTest, KeyActionsMoveByTheKeyStep) {
  const float k = 0.04f * std::sqrt(3.0f);
  const float s1 = std::sin(VmCameraNavigator::Radians(1)), c1 = std::cos(VmCameraNavigator::Radians(1));
  struct Row {
    int action;
    int mode;
    bool examine;
    VmVec3 position, direction, up;
  } rows[] = {
      {kVmActForward, 0, false, {0, 0, -k}, {0, 0, -1}, {0, 1, 0}},
      {kVmActBackward, 0, false, {0, 0, k}, {0, 0, -1}, {0, 1, 0}},
      {kVmActLeft, 0, false, {-k, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {kVmActRight, 1, false, {k, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {kVmActUp, 0, false, {0, k, 0}, {0, 0, -1}, {0, 1, 0}},
      {kVmActDown, 1, false, {0, -k, 0}, {0, 0, -1}, {0, 1, 0}},
      // A positive yaw turns the view to the left.
      {kVmActTurnLeft, 0, false, {0, 0, 0}, {-s1, 0, -c1}, {0, 1, 0}},
      {kVmActTurnRight, 1, false, {0, 0, 0}, {s1, 0, -c1}, {0, 1, 0}},
      {kVmActTurnUp, 1, false, {0, 0, 0}, {0, s1, -c1}, {0, c1, s1}},
      {kVmActTurnDown, 0, false, {0, 0, 0}, {0, -s1, -c1}, {0, c1, -s1}},
      // Roll does nothing in walk mode.
      {kVmActRollLeft, 0, false, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {kVmActRollRight, 1, false, {0, 0, 0}, {0, 0, -1}, {s1, c1, 0}},
  };
  // A fresh view and navigator for every row, so each expected pose is the result of one action
  // from the starting pose.
  for (const Row& r : rows) {
    FakeView view;
    view.mode = r.mode;
    view.examine = r.examine;
    VmCameraNavigator nav(&view);
    nav.RunAction(r.action);
    std::string what = "action " + std::to_string(r.action) + " mode " + std::to_string(r.mode);
    ExpectVec(view.pose.position, r.position.x, r.position.y, r.position.z, what);
    ExpectVec(view.pose.direction, r.direction.x, r.direction.y, r.direction.z, what);
    ExpectVec(view.pose.up, r.up.x, r.up.y, r.up.z, what);
  }
}

TEST(VmCameraNavigatorTest, ExamineKeysOrbitAboutTheSceneCentre) {
  FakeView view;
  view.mode = 2;
  view.examine = true;
  view.lo = {-1, -1, -11};
  view.hi = {1, 1, -9};  // centre (0, 0, -10)
  VmCameraNavigator nav(&view);
  const float t = VmCameraNavigator::Radians(1);
  nav.RunAction(kVmActRollLeft);  // about the camera's up axis through the centre
  // The radius is 10 and the turn 1 degree, so the camera lands near (0.1745, 0, -0.0015). Ten
  // times the new direction from there leads back to (0, 0, -10): the centre stays in the middle
  // of the view.
  ExpectVec(view.pose.position, 10 * std::sin(t), 0, -10 + 10 * std::cos(t), "roll left orbits");
  ExpectVec(view.pose.direction, -std::sin(t), 0, -std::cos(t), "roll left turns");
  // The copy keeps the mode, the examine flag and the moved box; only the pose has to go back to
  // the start. It needs its own navigator, as the first one was given the other view's address.
  FakeView up = view;
  up.pose = VmCameraPose{{0, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  VmCameraNavigator nav2(&up);
  nav2.RunAction(kVmActTurnUp);  // about the camera's right axis
  // Turning up carries the camera below the centre, from where it looks up at it.
  ExpectVec(up.pose.position, 0, -10 * std::sin(t), -10 + 10 * std::cos(t), "turn up orbits");
}

TEST(VmCameraNavigatorTest, WalkKeepsTheHeightAndFlyStaysNearlyLevel) {
  // Looking down by 30 degrees.
  const float a = VmCameraNavigator::Radians(30);
  for (int mode : {0, 1}) {
    FakeView view;
    view.mode = mode;
    view.pose.direction = {0, -std::sin(a), -std::cos(a)};
    // Up is tilted along with the direction to stay at right angles to it.
    view.pose.up = {0, std::cos(a), -std::sin(a)};
    VmCameraNavigator nav(&view);
    nav.MoveForward(1, 1);
    if (mode == 0) {
      // Only the horizontal part of the direction counts, unnormalised.
      ExpectVec(view.pose.position, 0, 0, -std::cos(a), "walk");
    } else {
      // For a step of 1 this is (0, -0.5, -0.866), while walking covers the same 0.866 forward but
      // keeps y at 0.
      ExpectVec(view.pose.position, 0, -std::sin(a), -std::cos(a), "fly climbs or sinks");
    }
  }
  // A pitch of 1.8 degrees or less stays level in fly mode.
  FakeView view;
  view.mode = 1;
  const float b = VmCameraNavigator::Radians(1.8f);
  view.pose.direction = {0, std::sin(b), -std::cos(b)};
  view.pose.up = {0, std::cos(b), std::sin(b)};
  VmCameraNavigator nav(&view);
  nav.MoveForward(1, 1);
  // Compared exactly, since the height must not change at all. The forward part is not stretched
  // to the full step: it is cos 1.8 degrees, about 0.9995, and the tolerance below is tight enough
  // to tell that from 1.
  EXPECT_EQ(view.pose.position.y, 0.0f);
  EXPECT_NEAR(view.pose.position.z, -std::cos(b), 1e-5);
}

TEST(VmCameraNavigatorTest, CollisionRefusesMovesIntoNearObstacles) {
  // For a step of 1, an obstacle 1.1 ahead still refuses the move and one 1.2 ahead allows it, so
  // some room beyond the step is required. Collision 0 ignores the distance, and a step backward
  // passes even with the obstacle at distance 0.
  struct Row {
    int collision;
    float ahead;
    float step;
    bool moved;
  } rows[] = {{1, 1.05f, 1, false}, {1, 1.2f, 1, true}, {1, 1.1f, 1, false},
              {0, 0.5f, 1, true},   {2, 0.5f, 1, false}, {1, 0.0f, -1, true}};
  for (const Row& r : rows) {
    FakeView view;
    view.collision = r.collision;
    view.ahead = r.ahead;
    view.alarm = true;
    VmCameraNavigator nav(&view);
    nav.MoveForward(r.step, 1);
    // A refused move must not write the pose at all, not even the unchanged one.
    EXPECT_EQ(view.sets, r.moved ? 1 : 0) << "ahead " << r.ahead << " step " << r.step;
    EXPECT_NEAR(view.pose.position.z, r.moved ? -r.step : 0.0f, 1e-6) << "ahead " << r.ahead;
  }
}

TEST(VmCameraNavigatorTest, DragStepsMoveByTheOffset) {
  // 40 pixels above the press point (ry 2) in walk mode: forward by speed x
  // diagonal x 2 x 0.01, in one applied change.
  const float d = 2 * std::sqrt(3.0f);
  // With shift the drag slides the camera sideways and up instead of forward, and a positive rx
  // gives a negative x. A moving row makes two pose writes, of which just one is applied.
  struct Row {
    float rx, ry;
    bool shift, ctrl;
    VmVec3 position;
    int sets;
  } rows[] = {
      {0, 2, false, false, {0, 0, -d * 0.02f}, 2},
      {0, 1, false, false, {0, 0, -d * 0.01f}, 2},
      {0, -1, false, false, {0, 0, d * 0.01f}, 2},
      {1, 2, true, false, {-d * 0.01f, d * 0.02f, 0}, 2},
      {1, 1, true, true, {0, 0, 0}, 0},
  };
  for (const Row& r : rows) {
    FakeView view;
    VmCameraNavigator nav(&view);
    nav.DragStep(r.rx, r.ry, r.shift, r.ctrl);
    std::string what = "rx " + std::to_string(r.rx) + " ry " + std::to_string(r.ry);
    ExpectVec(view.pose.position, r.position.x, r.position.y, r.position.z, what);
    EXPECT_EQ(view.sets, r.sets) << what;
    EXPECT_EQ(view.applied, r.sets ? 1 : 0) << what;
  }
}

TEST(VmCameraNavigatorTest, TrackballTurnsHalfATurnOverTheWindowHeight) {
  FakeView view;
  view.mode = 2;
  view.lo = {-1, -1, -1};
  view.hi = {1, 1, 1};
  view.pose.position = {0, 0, 5};
  VmCameraNavigator nav(&view);
  // Equal points are no drag, so no pose is written.
  nav.Trackball(POINT{10, 10}, POINT{10, 10}, 100, 1);
  EXPECT_EQ(view.sets, 0);
  // A drag of 100 in a height of 100 is 180 degrees about the box's centre at the origin: the
  // camera goes from z 5 to z -5 and faces the other way.
  nav.Trackball(POINT{0, 0}, POINT{0, 100}, 100, 1);
  ExpectVec(view.pose.position, 0, 0, -5, "half a turn");
  ExpectVec(view.pose.direction, 0, 0, 1, "looking back");
}

TEST(VmCameraNavigatorTest, NothingWithoutACamera) {
  FakeView view;
  view.hasCamera = false;
  VmCameraNavigator nav(&view);
  for (int action = 1; action <= 12; ++action) nav.RunAction(action);
  nav.Trackball(POINT{0, 0}, POINT{5, 5}, 10, 1);
  nav.Restore();
  EXPECT_EQ(view.sets, 0);
}

TEST(VmCameraNavigatorTest, SpeedStaysWithinOneToTwenty) {
  FakeView view;
  VmCameraNavigator nav(&view);
  nav.RunAction(kVmActSlower);
  EXPECT_EQ(view.speed, 1);
  // From 1, the first 19 calls reach 20 and the other 6 change nothing.
  for (int i = 0; i < 25; ++i) nav.RunAction(kVmActFaster);
  EXPECT_EQ(view.speed, 20);
}

TEST(VmCameraNavigatorTest, FitToSceneShowsTheWholeBox) {
  FakeView view;
  VmCameraNavigator nav(&view);
  // Works out as 1.05 * 2 / (2 * 0.4142), about 2.535, so it wins over the lower bound of 2. In
  // examine mode the distance counts from the front face at z 1, giving about 3.535.
  const float dist = 1.05f * 2 / (2 * std::tan(0.392699f));
  ExpectVec(nav.FitToScene(), 0, 0, std::max(dist, 2.0f), "unit box");
  view.examine = true;
  ExpectVec(nav.FitToScene(), 0, 0, std::max(1 + dist, 2.0f), "examine from the front face");
  // A box without extent gives the fixed position (0, 0, 1), wherever the point lies.
  view.lo = view.hi = {3, 4, 5};
  ExpectVec(nav.FitToScene(), 0, 0, 1, "a single point");
  // The diagonal falls back to 1 here, so the step is 1 * 1 * 2 * 0.01.
  EXPECT_NEAR(view.GetKeyStep(), 0.02f, 1e-6);
  nav.ResetOrientation();
  ExpectVec(view.defaultPose.position, 0, 0, 1, "default camera placed");
  ExpectVec(view.defaultPose.direction, 0, 0, -1, "looking down -z");
  view.defaultCurrent = false;
  // Cleared first, so that a write by the second reset would show as z 1.
  view.defaultPose = {};
  nav.ResetOrientation();
  ExpectVec(view.defaultPose.position, 0, 0, 0, "the world's own camera is kept");
}

TEST(VmCameraNavigatorTest, LevellingTheUpVector) {
  // The first argument is the view direction, the second the up vector whose roll is taken out.
  ExpectVec(VmCameraNavigator::LevelUp({0, 0, -1}, {0.1f, 0.99f, 0}), 0, 1, 0, "level view");
  ExpectVec(VmCameraNavigator::LevelUp({0, -1, 0}, {0, 0, -1}), 0, 0, -1, "straight down: unchanged");
  // The level up for this direction is (0, 0.8, -0.6). The given up is its opposite, and the
  // camera is not flipped over to right it.
  VmVec3 u = VmCameraNavigator::LevelUp({0, -0.6f, -0.8f}, {0, -0.8f, 0.6f});
  ExpectVec(u, 0, -0.8f, 0.6f, "upside down stays negated");
}

}  // namespace
