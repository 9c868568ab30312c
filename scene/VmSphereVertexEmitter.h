// Fills a tessellation's eight-octant vertex array: the patch vertex with
// each octant's signs applied.
#pragma once

#include "scene/VmSphereStripEmitter.h"

class VmSphereTessellation;

class VmSphereVertexEmitter : public VmSphereOctantEmitter {
public:
    explicit VmSphereVertexEmitter(VmSphereTessellation& target);
    virtual void Vertex(int32_t index, const float point[3]);

protected:
    void Visit(const VmSphereOctantSigns& signs, int32_t k, int32_t index) override;

private:
    VmSphereTessellation& m_target;
};
