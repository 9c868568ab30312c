// Crease-angle normals for an IndexedFaceSet that has no usable normals of
// its own: one normal per corner, smoothed across edges where neighbouring
// faces meet at less than the crease angle and sharp elsewhere.
#pragma once

#include <cstdint>
#include <vector>

// Sharing codes, one per corner: how the mesh builder may store its normal.
enum VmNormalSharing : int32_t {
    kVmNormalPerCorner = 0,  // some but not all faces at the point took part
    kVmNormalPerFace = 1,    // only the corner's own face: the face normal
    kVmNormalPerPoint = 2,   // every face at the point: the same at each corner there
};

// points: pointCount points of 3 floats. indices: indexCount coordIndex
// values, faces separated by -1 (a last face needs no -1). On success returns
// 1 with cornerCount (the entries other than -1), 3 floats per corner in
// normals and, when sharing is not null, one code per corner in it. Returns 0
// and leaves the outputs empty when there are no points or no indices, or
// when an index is neither -1 nor a point of the list.
int VmGenerateCreaseNormals(int32_t pointCount, const float* points, int32_t indexCount,
                            const int32_t* indices, float creaseAngle, int32_t& cornerCount,
                            std::vector<float>& normals, std::vector<int32_t>* sharing);

// A corner's normal and sharing code together.
struct VmCreaseCorner {
    float normal[3];
    int32_t sharing;
};

// The same into one list of corners (one allocation instead of two): on
// success 1 with an entry per corner in corners, else 0 and corners empty.
int VmGenerateCreaseNormals(int32_t pointCount, const float* points, int32_t indexCount,
                            const int32_t* indices, float creaseAngle, std::vector<VmCreaseCorner>& corners);
