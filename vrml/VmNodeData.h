// VmNodeData: the per-node data that the scene renderer hangs on a built
// node. The node owns it and deletes it through this virtual destructor; the
// renderer's kinds of per-node data derive from it.
//
// It lists the render instances made for the node's uses (in order of
// creation) and the instances whose attribute snapshot captured the node
// (its dependents, told when the node's contents change). Neither list owns
// its elements, except where a kind says otherwise.
#pragma once

#include "foundation/VmPtrList.h"

class QvNode;
class VmInstance;

class VmNodeData {
public:
    explicit VmNodeData(QvNode* owner = nullptr) : node(owner) {}
    virtual ~VmNodeData() = default;
    VmNodeData(const VmNodeData&) = delete;
    VmNodeData& operator=(const VmNodeData&) = delete;

    void AddInstance(VmInstance* instance) { instances.AddTail(instance); }
    void AddDependent(VmInstance* instance) { dependents.AddTail(instance); }
    // Take an instance out of the lists again (every entry of it), so that
    // nothing reaches an instance that has gone.
    void RemoveInstance(VmInstance* instance) { RemoveAll(instances, instance); }
    void RemoveDependent(VmInstance* instance) { RemoveAll(dependents, instance); }

    VmTypedPtrList<VmInstance> instances;
    VmTypedPtrList<VmInstance> dependents;
    QvNode* node;  // not referenced

private:
    static void RemoveAll(VmTypedPtrList<VmInstance>& list, VmInstance* instance)
    {
        POSITION pos = list.GetHeadPosition();
        while (pos) {
            POSITION at = pos;
            if (list.GetNext(pos) == instance)
                list.RemoveAt(at);
        }
    }
};
