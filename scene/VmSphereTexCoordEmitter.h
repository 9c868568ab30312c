// Fills a tessellation's eight-octant texture coordinates: u runs once round
// the sphere (0 at +z, 0.25 at +x, 0.5 at -z, 0.75 at -x), t from 0 at the
// north pole to 1 at the south pole.
#pragma once

#include "scene/VmSphereStripEmitter.h"

class VmSphereTessellation;

class VmSphereTexCoordEmitter : public VmSphereOctantEmitter {
public:
    explicit VmSphereTexCoordEmitter(VmSphereTessellation& target);
    virtual void TexCoord(int32_t index, const float pair[2]);

protected:
    void Visit(const VmSphereOctantSigns& signs, int32_t k, int32_t index) override;

private:
    VmSphereTessellation& m_target;
};
