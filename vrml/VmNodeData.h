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
    // Where the instance now stands in the list, for RemoveDependentAt.
    POSITION AddDependent(VmInstance* instance) { return dependents.AddTail(instance); }
    // Take an instance out of a list again, so that nothing reaches an
    // instance that has gone. An instance is in a list once for each time it
    // was added and leaves it once per call; instances go in the order they
    // came (a scene's tree is deleted in build order), so the search from the
    // head ends at once even on the default nodes' lists, which hold every
    // shape of the scene.
    void RemoveInstance(VmInstance* instance) { RemoveFirst(instances, instance); }
    void RemoveDependent(VmInstance* instance) { RemoveFirst(dependents, instance); }
    // Takes out the entry AddDependent made, without a search.
    void RemoveDependentAt(POSITION at) { dependents.RemoveAt(at); }

    VmTypedPtrList<VmInstance> instances;
    VmTypedPtrList<VmInstance> dependents;
    QvNode* node;  // not referenced

private:
    static void RemoveFirst(VmTypedPtrList<VmInstance>& list, VmInstance* instance)
    {
        POSITION pos = list.GetHeadPosition();
        while (pos) {
            POSITION at = pos;
            if (list.GetNext(pos) == instance) {
                list.RemoveAt(at);
                return;
            }
        }
    }
};
