// VmShape: the render instance of one use of a geometry node. It derives
// from VmInstance and from VmShapeAttributes, the snapshot of the property
// nodes in force where it stands, and owns one engine mesh (a plain handle:
// the mesh hangs on the shape's frame as a visual and the engine keeps it
// while the frame holds it).
//
// Each shape class overrides Build (and the box operations). Every Build
// runs inside the same frame, which BuildFrame gives:
//
//   int VmCubeShape::Build(VmRenderContext* context, VmAction* action)
//   {
//       VmShapeBuild build(this, context, action);
//       if (!build.Begin())                // abandoned, or built already
//           return build.Result();
//       RLMesh mesh = CreateMesh();        // frame visual, app data, option b
//       ...geometry, materials, texture coordinates...
//       SetTextureOnMesh();                // when textured and the texture exists
//       return build.End();                // Tick, render lock released, 1
//   }
#pragma once

#include "rl.h"
#include "scene/VmInstance.h"
#include "scene/VmMeshLists.h"
#include "scene/VmShapeAttributes.h"

class VmTextureData;

class VmShape : public VmInstance, public VmShapeAttributes {
public:
    VmShape() = default;
    ~VmShape() override;

    // Creates the instance's frame (when it is initialised).
    void Realize(VmRenderContext* context) override;
    // Without a mesh 0; with a texture that exists, put on the whole mesh, 1;
    // with one still to come 0; without texture data the mesh's texture is
    // removed, 0. Called on the user-interface thread under the render lock.
    int ApplyTexture(VmTextureData* texture) override;
    // Base attach, then the attribute snapshot.
    void Attach(VmTraversalState* state) override;

    // ---- helpers of the shapes' Build ----
    // A new engine mesh on the shape's frame, with the shape as application
    // data and int option b 1; stored in m_mesh.
    RLMesh CreateMesh();
    // The data of the snapshot's Texture2 node (null when it has none).
    VmTextureData* GetTextureData() const;
    // Whether the snapshot's Texture2 names a file or holds an image;
    // texture coordinates are made only then.
    int IsTextured() const;
    // Puts the texture data's engine texture on the mesh when it exists.
    void SetTextureOnMesh();
    // Takes a mesh of so many vertices and faces from the world's budget
    // (any thread). false: the world has as much as it may; the shape makes
    // no mesh and its Build gives 0, which ends the pass.
    bool TakeGeometry(size_t vertices, size_t faces);
    bool TakeGeometry(const VmMeshLists& lists) { return TakeGeometry(lists.vertices.size(), lists.faces.size()); }

    RLMesh m_mesh = 0;
};

// The common frame of every shape's Build: Yield (the render lock is then
// held where threads run), the built flag, Tick and the unlock.
class VmShapeBuild {
public:
    VmShapeBuild(VmShape* shape, VmRenderContext* context, VmAction* action)
        : m_shape(shape), m_context(context), m_action(action)
    {
    }
    // A build left between Begin and End (it ran out of memory) gives the
    // render lock back.
    ~VmShapeBuild();
    VmShapeBuild(const VmShapeBuild&) = delete;
    VmShapeBuild& operator=(const VmShapeBuild&) = delete;
    // 1 when the shape is to be built now: the render lock is held and the
    // built flag set. 0 when the pass is abandoned (Result 0, no lock held)
    // or the shape was built already (Result 1, lock released).
    int Begin();
    int Result() const { return m_result; }
    // Tick, release the render lock, 1.
    int End();

private:
    VmShape* m_shape;
    VmRenderContext* m_context;
    VmAction* m_action;
    int m_result = 0;
    bool m_locked = false;  // between a Begin that gave 1 and End
};

// The shape made for one use of each geometry node class. Each shape's own
// source defines its maker; a maker returns null while its shape does not
// exist yet, and the node's traversal then makes no instance.
VmShape* VmNewConeShape();
VmShape* VmNewCubeShape();
VmShape* VmNewCylinderShape();
VmShape* VmNewFaceSetShape();
VmShape* VmNewLineSetShape();
VmShape* VmNewPointSetShape();
VmShape* VmNewSphereShape();
VmShape* VmNewAsciiTextShape();
