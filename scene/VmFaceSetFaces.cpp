#include "scene/VmFaceSetFaces.h"

#include <algorithm>

std::vector<VmFaceSpan> VmFaceSetFaces::Split(const int32_t* coordIndex, int32_t count)
{
    // At most one face per separator and one after the last: room for them
    // at once instead of the list growing through its sizes.
    const size_t separators = size_t(std::count(coordIndex, coordIndex + count, -1));
    std::vector<VmFaceSpan> faces;
    faces.reserve(separators + 1);
    ForEach(coordIndex, count, [&faces](const VmFaceSpan& span) {
        faces.push_back(span);
        return true;
    });
    return faces;
}
