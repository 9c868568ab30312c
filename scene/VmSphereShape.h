// VmSphereShape: the render instance of one use of a Sphere. Its mesh is as
// fine as the sphere is large on screen: a callback on the shape's frame
// compares the level wanted now with the level shown and has a new mesh made
// when they drift apart, by the worker thread where threads run (the mesh
// waits as the pending mesh until a frame swaps it in) or at once within the
// frame's budget otherwise.
#pragma once

#include "scene/VmShape.h"

class VmSphereShape : public VmShape {
public:
    ~VmSphereShape() override;

    int Build(VmRenderContext* context, VmAction* action) override;
    int GetBoundingBox(VmBBox* box) override;
    int HasParent() const override { return m_parent != nullptr; }
    // The worker's job (inline without threads): a mesh at the level wanted
    // now, left as the pending mesh.
    int RunJob(VmRenderContext* context) override;
    // Puts the texture on the mesh shown and on the pending one.
    int ApplyTexture(VmTextureData* texture) override;

    // The level for the sphere's size on screen now, 1..8 (2 off screen).
    int GetDetailLevel(VmRenderContext* context);
    // A new mesh at the level, on no frame.
    RLMesh BuildMesh(VmRenderContext* context, int level);
    static void OnFrameMove(RLFrame frame, void* shape);
    void UpdateDetail();

    RLMesh m_pendingMesh = 0;  // under the job-list lock
    int32_t m_currentLevel = 0;
    int32_t m_pendingLevel = 0;  // under the job-list lock

private:
    // Shows `mesh` in place of the current one; the frame holds it from then on.
    void ShowMesh(RLMesh mesh, int32_t level);
    // Takes what a mesh at the level costs beyond the finest one taken so
    // far from the world's budget (under the render lock); false when the
    // world has no room for it.
    bool TakeLevel(int level);
    int32_t m_callbackSet = 0;
    size_t m_takenVertices = 0;  // under the render lock
    size_t m_takenFaces = 0;
};
