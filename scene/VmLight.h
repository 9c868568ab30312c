// The render instances of the light nodes: each makes one engine light on a
// frame of its own, placed where the node stands. A light that is off or of
// intensity 0 makes nothing.
#pragma once

#include "rl.h"
#include "scene/VmInstance.h"

class VmLightInstance : public VmInstance {
public:
    ~VmLightInstance() override = default;
    void Init(QvNode* node, VmTraversalState* state) override;
    // Creates the instance's frame (with the transformation in effect where
    // the node stands), translated to location and turned so that its z
    // axis points along direction.
    virtual void Place(const VmVec3& location, const VmVec3& direction);

    RLLight m_light = 0;

protected:
    // The engine light of the given type and the node's colour times its
    // intensity (limited to 0..1), on a placed frame; 0 when the light is off.
    RLLight MakeLight(int type, int on, float intensity, const float color[3], const VmVec3& location,
                      const VmVec3& direction);
};

class VmDirectionalLightInstance : public VmLightInstance {
public:
    void Realize(VmRenderContext* context) override;
};

class VmPointLightInstance : public VmLightInstance {
public:
    void Realize(VmRenderContext* context) override;
};

class VmSpotLightInstance : public VmLightInstance {
public:
    void Realize(VmRenderContext* context) override;
};
