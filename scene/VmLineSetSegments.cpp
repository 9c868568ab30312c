/*
 * Splits a coordIndex list into engine vertices and the segments joining them, in one pass. With
 * enough points, 4 2 -1 2 3 gives four vertices, segments 0-1 (polyline 0, position 0) and 2-3
 * (polyline 1, position 3), and two polylines.
 */
#include "scene/VmLineSetSegments.h"

namespace {

bool NamesPoint(int32_t v, int32_t pointCount)
{
    return v >= 0 && v < pointCount;
}

}  // namespace

bool VmLineSetSegments::CanDraw(const int32_t* coordIndex, int32_t count, int32_t pointCount)
{
    return coordIndex && count >= 2 && NamesPoint(coordIndex[0], pointCount) &&
           NamesPoint(coordIndex[1], pointCount);
}

VmLineSetSegments VmLineSetSegments::Make(const int32_t* coordIndex, int32_t count, const float* points,
                                          int32_t pointCount)
{
    VmLineSetSegments out;
    int32_t polyline = 0;
    int32_t previous = -1;  // vertex of the entry before, -1 after a break
    bool open = false;      // entries seen since the last -1
    for (int32_t p = 0; p < count; ++p) {
        int32_t v = coordIndex[p];
        if (v == -1) {
            ++polyline;  // every -1 ends a polyline, an empty one too
            open = false;
            previous = -1;
            continue;
        }
        open = true;
        if (!NamesPoint(v, pointCount)) {
            previous = -1;
            continue;
        }
        const float* pt = points + size_t(v) * 3;
        out.vertices.push_back({pt[0], pt[1], pt[2]});
        int32_t vertex = int32_t(out.vertices.size()) - 1;
        // Every break resets previous, so here the first point always stands at p - 1.
        if (previous >= 0)
            out.segments.push_back({previous, vertex, polyline, p - 1});
        previous = vertex;
    }
    // A last polyline without a closing -1 still counts, even if its entries name no point.
    out.polylines = polyline + (open ? 1 : 0);
    return out;
}
