// VmFaceSetShape: the render instance of one use of an IndexedFaceSet.
//
// Each use is checked against its own Coordinate3 (a use whose indices do
// not fit its points builds no mesh) and gets normals made for its own
// points; the node's data keeps those of the first use, which later uses
// under the same nodes share.
#pragma once

#include "scene/VmShape.h"

class VmFaceNormalSource;
class VmFaceSetMesh;

class VmFaceSetShape : public VmShape {
public:
    int Build(VmRenderContext* context, VmAction* action) override;
    int HasParent() const override { return m_parent != nullptr; }
    int ComputeBounds() override;

    // Whether the face of c corners starting at position start is treated as
    // convex: always under ShapeHints faceType CONVEX.
    int IsConvexFace(int32_t start, int32_t c) const;

private:
    // false: the world's budget has no room for the mesh.
    bool MakeMesh();
    // The normals of this use: the node data's when they were resolved with
    // the same nodes, else resolved here into `own`.
    const VmFaceNormalSource* NormalsOfUse(VmFaceNormalSource& own) const;
    void ApplyFaces(const VmFaceSetMesh& lists, RLFace* faces, int faceCount, bool textured);
};
