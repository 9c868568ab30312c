// VmFaceSetFaces: the faces of an IndexedFaceSet's coordIndex list. A face
// is the run of entries from a start position up to the next -1 or the end
// of the list; positions always count the whole list, separators included.
#pragma once

#include <cstdint>
#include <vector>

struct VmFaceSpan {
    int32_t start;  // position of the first corner in coordIndex
    int32_t count;  // corners (entries other than -1)
};

class VmFaceSetFaces {
public:
    // Cuts the list at each -1. Empty runs (two -1 in a row) make no face.
    static std::vector<VmFaceSpan> Split(const int32_t* coordIndex, int32_t count);

    // The faces of Split one at a time, without a list of them; visit
    // returns false to stop.
    template <typename Visit>
    static void ForEach(const int32_t* coordIndex, int32_t count, Visit visit)
    {
        int32_t start = 0;
        for (int32_t p = 0; p <= count; ++p) {
            if (p < count && coordIndex[p] != -1)
                continue;
            if (p > start && !visit(VmFaceSpan{start, p - start}))
                return;
            start = p + 1;
        }
    }
};
