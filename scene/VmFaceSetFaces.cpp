#include "scene/VmFaceSetFaces.h"

std::vector<VmFaceSpan> VmFaceSetFaces::Split(const int32_t* coordIndex, int32_t count)
{
    std::vector<VmFaceSpan> faces;
    int32_t start = 0;
    for (int32_t p = 0; p <= count; ++p) {
        if (p < count && coordIndex[p] != -1)
            continue;
        if (p > start)
            faces.push_back({start, p - start});
        start = p + 1;
    }
    return faces;
}

bool VmFaceSetFaces::Check(const int32_t* coordIndex, int32_t count, int32_t pointCount)
{
    if (coordIndex == nullptr || count < 4 || pointCount < 1)
        return false;
    int32_t corners = 0;
    int32_t faces = 0;
    for (int32_t p = 0; p < count; ++p) {
        int32_t v = coordIndex[p];
        if (v < -1 || v >= pointCount)
            return false;
        if (v != -1) {
            ++corners;
            continue;
        }
        if (corners < 3)
            return false;
        ++faces;
        corners = 0;
    }
    if (corners >= 3)
        ++faces;
    else if (corners > 0)
        return false;
    return faces > 0;
}
