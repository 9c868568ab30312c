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

