/*
 * Turns a light node's fields into an engine light on a placed frame. Each Realize reads its node
 * and calls MakeLight, which drops unlit cases, has Place create and orient m_frame, then attaches
 * the new light and keeps it in m_light. Place releases the context lock before MakeLight takes it
 * for its own engine calls.
 */
#include "scene/VmLight.h"

#include "scene/VmRenderContext.h"
#include "vrml/QvNodes.h"

namespace {

// A spot light's full-light cone is this share of its cut-off angle.
constexpr float kUmbraShare = 0.3f;

}  // namespace

void VmLightInstance::Init(QvNode* node, VmTraversalState* state) { VmInstance::Init(node, state); }

void VmLightInstance::Place(const VmVec3& location, const VmVec3& direction)
{
    CreateFrame();
    if (!m_frame)
        return;
    m_context->Lock();
    rl_frame_add_translation(m_frame, RL_COMBINE_BEFORE, location.x, location.y, location.z);
    float length = direction.Length();
    // A zero direction has no length to divide by and is passed on as it is.
    VmVec3 d = length > 0.0f ? VmVec3(direction.x / length, direction.y / length, direction.z / length) : direction;
    VmMatrix4 orient;
    orient.Orient(d, 0);
    RLMatrix4d matrix;
    VmToEngineMatrix(orient, matrix);
    // Both calls combine before what the frame holds, so the turn, added last, acts first: the
    // light turns about its own origin and its location is not swung round.
    rl_frame_add_transform(m_frame, RL_COMBINE_BEFORE, matrix);
    m_context->Unlock();
}

RLLight VmLightInstance::MakeLight(int type, int on, float intensity, const float color[3], const VmVec3& location,
                                   const VmVec3& direction)
{
    if (!m_context)
        return 0;
    float i = intensity;
    // The negated test also sends a NaN to 0.
    if (!(i > 0.0f))
        i = 0.0f;
    if (i > 1.0f)
        i = 1.0f;
    // Returning before Place leaves an unlit light without a frame too.
    if (!on || i == 0.0f)
        return 0;
    RLColor colour = rl_create_color_rgba(color[0] * i, color[1] * i, color[2] * i, 1.0f);
    Place(location, direction);
    m_context->Lock();
    m_light = rl_create_light_rgb(type, colour);
    rl_frame_add_light(m_frame, m_light);
    m_context->Unlock();
    return m_light;
}

void VmDirectionalLightInstance::Realize(VmRenderContext*)
{
    const QvDirectionalLight* node = static_cast<const QvDirectionalLight*>(m_node);
    MakeLight(RL_LIGHT_DIRECTIONAL, node->on.value, node->intensity.value, node->color.value, VmVec3(0, 0, 0),
              VmVec3(node->direction.value[0], node->direction.value[1], node->direction.value[2]));
}

void VmPointLightInstance::Realize(VmRenderContext*)
{
    const QvPointLight* node = static_cast<const QvPointLight*>(m_node);
    // A point light shines all ways, so the direction is just a unit vector for Place.
    MakeLight(RL_LIGHT_POINT, node->on.value, node->intensity.value, node->color.value,
              VmVec3(node->location.value[0], node->location.value[1], node->location.value[2]), VmVec3(0, 0, 1));
}

void VmSpotLightInstance::Realize(VmRenderContext*)
{
    const QvSpotLight* node = static_cast<const QvSpotLight*>(m_node);
    if (!MakeLight(RL_LIGHT_SPOT, node->on.value, node->intensity.value, node->color.value,
                   VmVec3(node->location.value[0], node->location.value[1], node->location.value[2]),
                   VmVec3(node->direction.value[0], node->direction.value[1], node->direction.value[2])))
        return;
    m_context->Lock();
    // A cut-off of 0.5 gives an umbra of 0.15.
    rl_light_set_umbra(m_light, node->cutOffAngle.value * kUmbraShare);
    rl_light_set_penumbra(m_light, node->cutOffAngle.value);
    m_context->Unlock();
}
