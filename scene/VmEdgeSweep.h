// VmPolygonEdgesMeet: whether the boundary of a polygon meets itself.
//
// Two edges that are not neighbours along the boundary meet when they
// cross, touch (a corner on another edge, two corners at one place) or
// overlap along one line; neighbours are allowed their shared corner. A
// line sweep over the edges answers in O(n log n), with every orientation
// decided exactly, so the answer is the same as testing every pair of edges.
#pragma once

// corners: n points of 2 floats each (u, v), the polygon's corners in order;
// edge i runs from corner i to corner i + 1, the last edge back to corner 0.
// Polygons of 3 corners or fewer never meet themselves.
bool VmPolygonEdgesMeet(const float* corners, int n);
