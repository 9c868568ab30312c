/*
 * Collects a shape's vertices, normals and faces in flat lists and passes them to the engine in
 * one call. BeginFace announces a corner count that the following AddCorner calls must match, and
 * EndList has to precede AddToMesh. Returned faces are matched to their part records by position.
 */
#include "scene/VmMeshLists.h"

#include <cmath>

#include "scene/VmBBox.h"
#include "scene/VmInstance.h"

void VmMeshLists::BeginFace(uint32_t corners, int32_t part, int32_t number, bool back)
{
    faceList.push_back(corners);
    faces.push_back(VmMeshFaceInfo{part, number, back});
}

void VmMeshLists::AddCorner(uint32_t vertex, uint32_t normal)
{
    faceList.push_back(vertex);
    faceList.push_back(normal);
}

void VmMeshLists::AddUnitNormal(double x, double y, double z)
{
    // In double, so that extreme proportions (a huge radius over a tiny
    // height) still give a unit vector and not an overflow.
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero vector is added undivided, so later normal indices do not shift.
    if (length > 0.0 && std::isfinite(length)) {
        x /= length;
        y /= length;
        z /= length;
    }
    AddNormal(float(x), float(y), float(z));
}

void VmMeshLists::AddNegatedNormal(size_t m)
{
    const RLVector n = normals[m];
    AddNormal(-n.x, -n.y, -n.z);
}

RLFace* VmMeshLists::AddToMesh(RLMesh mesh, int& faceCount) const
{
    faceCount = 0;
    RLFace* made = nullptr;
    if (faceList.empty() || faceList.back() != 0)
        return nullptr;
    // An error counts as failure only when no array came back; otherwise the faces made are still
    // returned.
    if (rl_mesh_add_faces(mesh, int(vertices.size()), vertices.data(), int(normals.size()), normals.data(),
                          faceList.data(), &faceCount, &made) != RLERR_NONE &&
        !made) {
        faceCount = 0;
        return nullptr;
    }
    // Keeps every returned position a valid index into faces.
    if (faceCount > int(faces.size()))
        faceCount = int(faces.size());
    return made;
}

int VmSetSolidBox(const VmInstance& instance, VmBBox* box, float halfX, float halfY, float halfZ)
{
    if (!box)
        return 1;
    const float minimum[3] = {-halfX, -halfY, -halfZ};
    const float maximum[3] = {halfX, halfY, halfZ};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    box->Set(minimum, maximum, centre);
    box->m_matrix = instance.GetTransform();
    return 1;
}
