// VmNodeData: the per-node data that the scene renderer hangs on a built
// node. The node owns it and deletes it through this virtual destructor; the
// renderer's kinds of per-node data derive from it.
#pragma once

class VmNodeData {
public:
    virtual ~VmNodeData() = default;
};
