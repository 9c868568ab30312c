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

    // Whether the list can be drawn over pointCount points: at least 4
    // entries, every entry -1 or a point of the list, every face of 3 or more
    // corners (an unclosed last face too), and at least one face. Each use of
    // a face set checks against its own Coordinate3.
    static bool Check(const int32_t* coordIndex, int32_t count, int32_t pointCount);
};
