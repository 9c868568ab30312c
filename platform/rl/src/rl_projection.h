// How a viewport maps camera space to the screen, shared by drawing and
// picking so that both agree to the pixel.
//
// Screen coordinates are device pixels, x right and y down; pixel (x, y)
// covers x..x+1, y..y+1. Homogeneous screen coordinates have w = camera-space
// depth, and z / w runs from 0 at the front plane to 1 at the back plane.
#pragma once

#include "rl_objects.h"

namespace rl {

struct Projection {
  double kx, ky;  // camera x, y to normalised device units (per unit depth for perspective)
  double front, back;
  bool perspective;
  int x, y, width, height;
};

Projection ProjectionOf(const Viewport* v);

// Camera-space point to homogeneous screen coordinates (x, y, z, w).
void CameraToScreen(const Projection& p, Vec3 c, double out[4]);
// A divided screen position back to camera space.
Vec3 ScreenToCamera(const Projection& p, double sx, double sy, double zs);

// The pixel rectangle [x0, x1) x [y0, y1) a decal covers when its frame's
// origin lies at camera-space point c (in front of the camera).
struct DecalRect {
  double x0, y0, x1, y1;
  double depth;  // z / w of the origin
};
DecalRect DecalRectOf(const Projection& p, const Texture* t, Vec3 c);

}  // namespace rl
