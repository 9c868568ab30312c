/*
 * Turns a camera node's fields into the engine's camera frame, projection, clip distances and
 * field. The first Bind reads position and orientation into the current and initial vectors; Apply
 * pushes the current ones to the engine, taking the back distance from the scene box, the front
 * from the back and a perspective field from the front. Update goes the other way first, writing
 * the current position and direction to the node before it applies them. Without a context or a
 * viewport Apply does nothing.
 */
#include "scene/VmCameraData.h"

#include <cmath>

#include "scene/VmBBox.h"
#include "scene/VmInstance.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmTraversalState.h"
#include "vrml/QvNodes.h"

namespace {

constexpr float kTiny = 1e-12f;
// A back clip distance of 60 times the farthest corner's distance, as
// 1.5 x 40.
constexpr float kBackFactor = 1.5f * 40.0f;
constexpr float kFrontRatio = 0.00003125f;
constexpr float kNoBoxBack = 10000.0f;

float Dot(const VmVec3& a, const VmVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

VmVec3 Normalised(const VmVec3& v)
{
    float length = v.Length();
    return length > 0.0f ? VmVec3(v.x / length, v.y / length, v.z / length) : v;
}

// A direction through the rotation part of a matrix.
VmVec3 Turn(const VmMatrix4& m, const VmVec3& v)
{
    return VmVec3(v.x * m.Get(0, 0) + v.y * m.Get(1, 0) + v.z * m.Get(2, 0),
                  v.x * m.Get(0, 1) + v.y * m.Get(1, 1) + v.z * m.Get(2, 1),
                  v.x * m.Get(0, 2) + v.y * m.Get(1, 2) + v.z * m.Get(2, 2));
}

}  // namespace

VmCameraData::VmCameraData(QvNode* node, VmTraversalState* state)
    : VmNodeData(node),
      m_camera(node),
      m_context(state ? state->GetContext() : nullptr),
      m_perspective(VmNodeType(node) == QV_PERSPECTIVE_CAMERA ? 1 : 0)
{
    if (m_context)
        m_world = m_context->GetMatrix();
}

void VmCameraData::Bind()
{
    if (!m_context)
        return;
    m_context->Lock();
    // Only the first bind reads the node; a later one keeps wherever the camera has been moved to.
    if (m_needsBind) {
        const QvSFVec3f& position = m_perspective ? static_cast<QvPerspectiveCamera*>(m_camera)->position
                                                  : static_cast<QvOrthographicCamera*>(m_camera)->position;
        const QvSFRotation& orientation = m_perspective
                                              ? static_cast<QvPerspectiveCamera*>(m_camera)->orientation
                                              : static_cast<QvOrthographicCamera*>(m_camera)->orientation;
        VmVec3 p(position.value[0], position.value[1], position.value[2]);
        VmMatrix4 r(orientation.axis[0], orientation.axis[1], orientation.axis[2], orientation.angle);
        RLFrame frame = m_context->m_viewport ? rl_viewport_get_camera(m_context->m_viewport) : m_context->m_cameraFrame;
        RLMatrix4d world;
        VmToEngineMatrix(m_world, world);
        // Without a viewport Apply returns at once, so this placement is all the frame gets.
        rl_frame_add_transform(frame, RL_COMBINE_REPLACE, world);
        VmVec3 d = Normalised(Turn(r, VmVec3(0, 0, -1)));
        VmVec3 u;
        if (m_context->GetMovementMode() != 0) {
            u = Turn(r, VmVec3(0, 1, 0));
        } else {
            // Walking keeps the world's up, made perpendicular to the view.
            VmVec3 v;
            VmVec3(0, 1, 0).Cross(v, d);
            // Looking straight up or down makes v about zero; the world's up then gives no
            // sideways axis, so the node's own up is used.
            if (Dot(v, v) > kTiny)
                d.Cross(u, v);
            else
                u = Turn(r, VmVec3(0, 1, 0));
        }
        if (Dot(u, u) < kTiny)
            u = VmVec3(0, 1, 0);
        u = Normalised(u);
        m_position = m_initialPosition = p;
        m_direction = m_initialDirection = d;
        m_up = m_initialUp = u;
        m_needsBind = 0;
    }
    Apply();
    m_context->CreateHeadlight();
    m_context->Unlock();
}

float VmCameraData::ComputeBack() const
{
    const VmBBox* box = m_context && m_context->m_view ? m_context->m_view->m_sceneBox : nullptr;
    if (!box)
        return kNoBoxBack;
    float minimum[3];
    float maximum[3];
    box->TransformedBounds(minimum, maximum, box->m_matrix);
    // The box is in world coordinates; so must the camera's position be.
    float local[3] = {m_position.x, m_position.y, m_position.z};
    float p[3];
    m_world.TransformPoint(p, local);
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        // Takes the box side farther from the camera on this axis. For a box from -1 to 1 on every
        // axis and a camera at (0, 0, 10) the differences have sizes 1, 1 and 11, the distance is
        // about 11.09 and the back clip about 665.
        double d = std::fabs(p[k] - minimum[k]) > std::fabs(p[k] - maximum[k]) ? p[k] - minimum[k] : p[k] - maximum[k];
        sum += d * d;
    }
    return kBackFactor * float(std::sqrt(sum));
}

float VmCameraData::ComputeFront(float back) const
{
    float nearDistance = m_perspective ? static_cast<QvPerspectiveCamera*>(m_camera)->nearDistance.value
                                       : static_cast<QvOrthographicCamera*>(m_camera)->nearDistance.value;
    if (nearDistance == 1.0f)
        nearDistance = 0.01f;
    // Keeps back at no more than 32000 times front. A back of 10000 gives 0.3125, which wins over
    // a nearDistance of 1, taken as 0.01.
    float front = back * kFrontRatio;
    return nearDistance > front ? nearDistance : front;
}

float VmCameraData::ComputeField(float front, int viewportWidth, int viewportHeight) const
{
    // For a perspective camera this is half the view's height at the front plane, so it must be
    // computed from the same front that the viewport gets.
    float f;
    if (m_perspective)
        f = std::tan(static_cast<QvPerspectiveCamera*>(m_camera)->heightAngle.value * 0.5f) * front;
    else
        f = static_cast<QvOrthographicCamera*>(m_camera)->height.value * 0.5f;
    if (viewportWidth > 0 && viewportHeight > 0) {
        float ratio = float(viewportHeight) / float(viewportWidth);
        // A wide viewport enlarges the value: at 800 by 400 the ratio is 0.5 and f doubles. A
        // square or tall one leaves it alone.
        if (ratio < 1.0f)
            f = f / ratio;
    }
    return f;
}

void VmCameraData::Apply()
{
    if (!m_context || !m_context->m_viewport)
        return;
    m_context->Lock();
    RLViewport viewport = m_context->m_viewport;
    RLFrame frame = rl_viewport_get_camera(viewport);
    rl_viewport_set_projection(viewport, m_perspective ? RL_PROJECT_PERSPECTIVE : RL_PROJECT_ORTHOGRAPHIC);
    RLMatrix4d matrix;
    VmToEngineMatrix(m_world, matrix);
    rl_frame_add_transform(frame, RL_COMBINE_REPLACE, matrix);
    // Mirrors the frame in z. The later steps are combined before this one, so they take z negated
    // and the mirror turns it back: a position z of 10 goes in as -10 and comes out as 10.
    rl_frame_add_scale(frame, RL_COMBINE_BEFORE, 1.0f, 1.0f, -1.0f);
    rl_frame_add_translation(frame, RL_COMBINE_BEFORE, m_position.x, m_position.y, -m_position.z);
    VmMatrix4 look;
    look.LookAlong(VmVec3(m_direction.x, m_direction.y, -m_direction.z), VmVec3(m_up.x, m_up.y, -m_up.z), 0);
    VmToEngineMatrix(look, matrix);
    rl_frame_add_transform(frame, RL_COMBINE_BEFORE, matrix);

    float back = ComputeBack();
    float front = ComputeFront(back);
    rl_viewport_set_front(viewport, front);
    rl_viewport_set_back(viewport, back);
    rl_viewport_set_field(viewport, ComputeField(front, rl_viewport_get_width(viewport), rl_viewport_get_height(viewport)));
    m_context->Unlock();
}

void VmCameraData::Update()
{
    QvSFVec3f& position = m_perspective ? static_cast<QvPerspectiveCamera*>(m_camera)->position
                                        : static_cast<QvOrthographicCamera*>(m_camera)->position;
    QvSFRotation& orientation = m_perspective ? static_cast<QvPerspectiveCamera*>(m_camera)->orientation
                                              : static_cast<QvOrthographicCamera*>(m_camera)->orientation;
    position.value[0] = m_position.x;
    position.value[1] = m_position.y;
    position.value[2] = m_position.z;
    // The cross product of (0, 0, -1) and the direction, which must have length 1: direction (1,
    // 0, 0) gives axis (0, -1, 0) and angle pi/2. Along z the product vanishes, and the y axis
    // serves for a turn of 0 or pi.
    VmVec3 axis(m_direction.y, -m_direction.x, 0.0f);
    if (Dot(axis, axis) < kTiny)
        axis = VmVec3(0, 1, 0);
    axis = Normalised(axis);
    orientation.axis[0] = axis.x;
    orientation.axis[1] = axis.y;
    orientation.axis[2] = axis.z;
    orientation.angle = VmClampedAcos(-m_direction.z);
    Apply();
}

void VmCameraData::Restore()
{
    // Neither the node nor the engine changes here; Update must follow to carry the values to
    // both.
    m_position = m_initialPosition;
    m_direction = m_initialDirection;
    m_up = m_initialUp;
}
