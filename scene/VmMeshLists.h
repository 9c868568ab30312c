// VmMeshLists: the three temporary lists a primitive shape hands to the
// engine in one rl_mesh_add_faces call (vertices, unit normals, and the face
// list: per face its corner count, then a vertex and a normal index per
// corner, a 0 ending the list), plus, per face in list order, the part it
// belongs to and its number within the part, which the shape walks over the
// faces the engine returns.
#pragma once

#include <cstdint>
#include <vector>

#include "rl.h"

struct VmMeshFaceInfo {
    int32_t part;    // the shape's part number (material and texture part)
    int32_t number;  // the face's number within its part
    bool back;       // a back face, sharing the vertices of its front face
};

struct VmMeshLists {
    std::vector<RLVector> vertices;
    std::vector<RLVector> normals;
    std::vector<uint32_t> faceList;
    std::vector<VmMeshFaceInfo> faces;

    // Starts a face of the given corner count.
    void BeginFace(uint32_t corners, int32_t part, int32_t number, bool back);
    void AddCorner(uint32_t vertex, uint32_t normal);
    // Closes the face list with its 0.
    void EndList() { faceList.push_back(0); }

    void AddVertex(float x, float y, float z) { vertices.push_back(RLVector{x, y, z}); }
    void AddNormal(float x, float y, float z) { normals.push_back(RLVector{x, y, z}); }
    // Adds (x, y, z) divided by its length when the length is above 0.
    void AddUnitNormal(double x, double y, double z);
    // Adds the negation of normal m.
    void AddNegatedNormal(size_t m);

    // Hands everything to the engine: the faces made, in list order, and
    // their count (0 and none when the engine refuses the lists, such as for
    // a vertex that is not finite). The array is freed with rl_free.
    RLFace* AddToMesh(RLMesh mesh, int& faceCount) const;
};

// A box from minimum to maximum around the centre 0, placed by the
// instance's transformation: the box of the cone, cube and cylinder.
class VmBBox;
class VmInstance;
int VmSetSolidBox(const VmInstance& instance, VmBBox* box, float halfX, float halfY, float halfZ);
