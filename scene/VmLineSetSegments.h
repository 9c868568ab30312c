// VmLineSetSegments: the segments of an IndexedLineSet. Polylines are the runs
// of coordIndex between -1 entries; every entry that names a point gets an
// engine vertex of its own, in list order, and each pair of neighbouring
// entries in a polyline makes one segment. An entry that names no point of
// the Coordinate3 (below -1, or not below the point count) breaks its
// polyline there: no vertex, and no segment to or from it.
#pragma once

#include <cstdint>
#include <vector>

#include "rl.h"

struct VmLineSegment {
    int32_t first, second;  // engine vertex indices
    int32_t polyline;       // polyline number in the file, from 0
    int32_t position;       // coordIndex position of the first point
};

struct VmLineSetSegments {
    std::vector<RLVector> vertices;
    std::vector<VmLineSegment> segments;
    int32_t polylines = 0;

    // Whether the list can make a line at all: 2 or more entries, the first
    // two naming points.
    static bool CanDraw(const int32_t* coordIndex, int32_t count, int32_t pointCount);
    static VmLineSetSegments Make(const int32_t* coordIndex, int32_t count, const float* points,
                                  int32_t pointCount);
};
