// VmAction: a visitor over the render-instance tree. Group-like instances
// drive the walk and set the phase before each Visit: 0 before their
// children, 2 for each child, 1 after their children. The first Visit that
// answers 0 ends the walk.
//
// VmBuildAction makes the engine meshes of every shape; each shape's Build
// brackets its engine work with Yield and Tick, so that rendering, input
// and (without threads) the whole user interface go on between shapes.
#pragma once

#include <atomic>
#include <cstdint>

class VmInstance;
class VmRenderContext;

class VmAction {
public:
    enum Phase : int32_t {
        PHASE_BEFORE = 0,
        PHASE_AFTER = 1,
        PHASE_CHILD = 2,
    };

    explicit VmAction(VmRenderContext* context) : m_context(context) {}
    virtual ~VmAction() = default;
    VmAction(const VmAction&) = delete;
    VmAction& operator=(const VmAction&) = delete;

    virtual void SetRoot(VmInstance* root) { m_root = root; }
    // The root's Accept; 0 without a root.
    virtual int Apply();
    // The same with the alternate flag set, under which LOD and Switch
    // instances visit all their children.
    virtual int ApplyAlternate();
    virtual int Visit(VmInstance* instance);

    // Called by every shape's Build before it makes any engine object. 0:
    // the pass is being abandoned. 1 with threads: the caller now holds the
    // render lock. Without threads, waiting messages are dispatched here.
    int Yield();
    // Called by every shape's Build after its engine work, before it leaves
    // the render lock.
    void Tick();

    VmRenderContext* GetContext() const { return m_context; }

    int32_t m_alternate = 0;
    VmInstance* m_root = nullptr;  // not owned
    // The child a LOD's Accept has just walked, for the LOD's Build in
    // phase 1, which walks the others (not owned).
    VmInstance* m_visitedChild = nullptr;
    int32_t m_phase = PHASE_BEFORE;
    VmRenderContext* m_context;
    uint32_t m_lastPost = 0;  // tick count of the last progress post
    int32_t m_count = 0;      // instances built by this pass
    // Set when the render context stops its work: the pass then touches
    // nothing more (neither instances nor the context).
    std::atomic<int32_t> m_abandoned{0};
};

class VmBuildAction : public VmAction {
public:
    using VmAction::VmAction;

    int Apply() override { return Run(); }
    int ApplyAlternate() override;
    int Visit(VmInstance* instance) override;

    // The pass with its progress posts: 2 at the start, 1 at the end.
    int Run();

    // False when whoever runs the pass posts its start and end itself (the
    // build threads, once for a run of queued builds).
    bool m_postStartAndEnd = true;

private:
    int RunPass(bool alternate);
};
