// The visitors that fill and walk a sphere tessellation. Each works over one
// octant patch; the strip emitter cuts the eight octants into triangle
// strips, one per octant and row, and hands every index to its sinks.
#pragma once

#include <cstdint>

class VmSphereOctant;

class VmSphereEmitter {
public:
    virtual ~VmSphereEmitter() = default;
    virtual void SetTessellation(const VmSphereOctant* patch) { m_patch = patch; }
    // Number of entries the emitter produces.
    virtual int32_t Size() const = 0;
    virtual void Emit() = 0;

protected:
    const VmSphereOctant* m_patch = nullptr;
};

struct VmSphereOctantSigns;

// Walks every vertex of the eight octants: octant 0..7, patch vertex k, at
// running index octant x (patch vertex count) + k.
class VmSphereOctantEmitter : public VmSphereEmitter {
public:
    int32_t Size() const override;
    void Emit() override;

protected:
    virtual void Visit(const VmSphereOctantSigns& signs, int32_t k, int32_t index) = 0;
};

class VmSphereStripEmitter : public VmSphereEmitter {
public:
    // Indices over all strips: 8 x sum over rows r of (2r + 3).
    int32_t Size() const override;
    void Emit() override;

    virtual void BeginStrip(int32_t strip) = 0;
    virtual void EndStrip(int32_t strip) = 0;
    virtual void VertexByPosition(int32_t /*position*/) {}
    virtual void Index(int32_t vertex) = 0;
};
