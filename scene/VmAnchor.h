// VmAnchor: the record every use of a WWWAnchor node carries; picking
// returns it, and for an anchor whose map is POINT the hit point is stored
// in it.
#pragma once

class VmAnchorInstance;

class VmAnchor {
public:
    explicit VmAnchor(VmAnchorInstance* instance) : m_instance(instance) {}
    virtual ~VmAnchor() = default;

    VmAnchorInstance* m_instance;  // the instance that owns the record
    float m_point[3] = {0, 0, 0};  // the hit point in the picked frame's coordinates
};
