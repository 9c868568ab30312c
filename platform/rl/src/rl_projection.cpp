/*
 * Turns a viewport's settings into a Projection, whose scale factors then take points between
 * camera space and device pixels. The two directions undo each other, so a pixel taken to camera
 * space and back lands where it started. Decal rectangles go through the same mapping in both
 * projections.
 */
#include "rl_projection.h"

#include <algorithm>
#include <cmath>

namespace rl {

Projection ProjectionOf(const Viewport* v) {
  Projection p;
  double larger = std::max(v->width, v->height);
  p.perspective = v->projection == RL_PROJECT_PERSPECTIVE;
  // The field is half the larger side, measured at the front plane.
  double k = p.perspective ? v->front * larger / v->field : larger / v->field;
  // With 800 x 600, field 0.5 and front 1, k is 1600 and kx is 2, so x = 0.5 on the front plane
  // lands 400 pixels from the centre.
  p.kx = k / std::max(v->width, 1);
  p.ky = k / std::max(v->height, 1);
  p.front = v->front;
  p.back = v->back;
  p.x = v->x;
  p.y = v->y;
  p.width = v->width;
  p.height = v->height;
  return p;
}

void CameraToScreen(const Projection& p, Vec3 c, double out[4]) {
  double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0;
  double w = c.z;
  if (p.perspective) {
    out[0] = cx * w + c.x * p.kx * p.width / 2.0;
    out[1] = cy * w - c.y * p.ky * p.height / 2.0;
    // Not linear once divided by w: with front 1 and back 3, z = 1.5 already gives 0.75 / 1.5 =
    // 0.5.
    out[2] = (c.z - p.front) * p.back / (p.back - p.front);
  } else {
    out[0] = (cx + c.x * p.kx * p.width / 2.0) * w;
    out[1] = (cy - c.y * p.ky * p.height / 2.0) * w;
    // Scaled by w only so that the division by w gives the linear depth back.
    out[2] = (c.z - p.front) / (p.back - p.front) * w;
  }
  out[3] = w;
}

Vec3 ScreenToCamera(const Projection& p, double sx, double sy, double zs) {
  double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0;
  double z = p.perspective ? p.back * p.front / (p.back - zs * (p.back - p.front)) : p.front + zs * (p.back - p.front);
  double per = p.perspective ? z : 1.0;
  return {(sx - cx) * per / (p.kx * p.width / 2.0), -(sy - cy) * per / (p.ky * p.height / 2.0), z};
}

DecalRect DecalRectOf(const Projection& p, const Texture* t, Vec3 c) {
  double s[4];
  CameraToScreen(p, c, s);
  // Divides by camera depth, so c.z must not be 0.
  double sx = s[0] / s[3], sy = s[1] / s[3];
  DecalRect r;
  r.depth = s[2] / s[3];
  if (t->decal_scale == 0) {
    // One texel per pixel, the origin texel on the point's pixel.
    r.x0 = std::floor(sx) - t->decal_x;
    r.y0 = std::floor(sy) - t->decal_y;
    r.x1 = r.x0 + t->width;
    r.y1 = r.y0 + t->height;
  } else {
    // One texel per world unit at the decal's depth.
    double scale = p.perspective ? p.kx * p.width / (2.0 * c.z) : p.kx * p.width / 2.0;
    r.x0 = sx - t->decal_x * scale;
    r.y0 = sy - t->decal_y * scale;
    r.x1 = r.x0 + t->width * scale;
    r.y1 = r.y0 + t->height * scale;
  }
  return r;
}

}  // namespace rl
