#include "scene/VmFaceSetFaces.h"

#include <algorithm>

std::vector<VmFaceSpan> VmFaceSetFaces::Split(const int32_t* coordIndex, int32_t count)
{
    // At most one face per separator and one after the last: room for them
    // at once instead of the list growing through its sizes.
    const size_t separators = size_t(std::count(coordIndex, coordIndex + count, -1));
    std::vector<VmFaceSpan> faces;
    faces.reserve(separators + 1);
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
