// VmCameraData: the camera state of a PerspectiveCamera or
// OrthographicCamera node, made by the build pass. Binding it (the render
// context's SelectCamera) places the engine camera frame, gives the viewport
// its projection, clip distances and field, and hangs the headlight on the
// camera frame. The navigator moves the camera by changing the current
// values and calling Update, which writes them back into the node.
#pragma once

#include <cstdint>

#include "scene/VmMatrix4.h"
#include "vrml/VmNodeData.h"

class QvNode;
class VmRenderContext;
class VmTraversalState;

class VmCameraData : public VmNodeData {
public:
    VmCameraData(QvNode* node, VmTraversalState* state);

    // First time: position, direction and up from the node; then Apply and
    // the headlight. Under the render lock.
    void Bind();
    // Places the engine camera from the current values. Under the render lock.
    void Apply();
    // Writes the current values back into the node, then Apply.
    void Update();
    // Current values := initial values.
    void Restore();

    // The viewport values Apply sets, from the current values (exposed for
    // the navigator and tests).
    float ComputeBack() const;
    float ComputeFront(float back) const;
    float ComputeField(float front, int viewportWidth, int viewportHeight) const;

    VmVec3 m_position;
    VmVec3 m_direction;
    VmVec3 m_up;
    VmVec3 m_initialPosition;
    VmVec3 m_initialDirection;
    VmVec3 m_initialUp;
    QvNode* m_camera;       // the camera node; not owned
    VmMatrix4 m_world;      // the transformation where the camera node stands
    VmRenderContext* m_context;
    int32_t m_perspective;  // 1 perspective, 0 orthographic
    int32_t m_needsBind = 1;
};
