// Viewports: clip planes, field, projection, screen transforms and picking.
// A pixel's centre is where the rasterizer samples, so picks go through
// pixel centres.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rl_batch.h"
#include "rl_gl.h"
#include "rl_test.h"

namespace rl {
namespace {

// The nearest hit so far, passed by reference through the whole walk. Its t only shrinks, and
// visual and frame are replaced together with it, so the three describe one hit.
struct Hit {
  double t = std::numeric_limits<double>::infinity();  // camera-space depth
  Object* visual = nullptr;
  Frame* frame = nullptr;
};

// Ray-box test in the mesh's coordinates (slabs).
bool RayHitsBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi, double t_max) {
  // Starting at 0 rejects boxes behind the ray's origin; ending at t_max, the nearest hit so far,
  // rejects boxes that could not improve on it.
  double t0 = 0, t1 = t_max;
  const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
               his[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of planes never crosses them, and dividing by 0 could give NaN,
    // so only the origin's place between them counts.
    if (ds[i] == 0) {
      if (os[i] < los[i] || os[i] > his[i]) return false;
      continue;
    }
    double a = (los[i] - os[i]) / ds[i], b = (his[i] - os[i]) / ds[i];
    // A negative direction meets the high plane first: from 5 along -1, the slab 1..3 gives a = 4
    // and b = 2, swapped to 2..4.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    // Equality passes, so a flat mesh, whose box has no thickness, can still be hit.
    if (t0 > t1) return false;
  }
  return true;
}

// The ray o + t d (t = camera depth) against a mesh in its own coordinates.
// Only faces that would be drawn count: front faces, clockwise on screen.
// `flip` is set when the mesh-to-camera transform mirrors.
void PickMesh(Mesh* m, Frame* f, Vec3 o, Vec3 d, bool flip, double t_min, Hit& hit) {
  // Bounds must be brought up to date before the box test reads them.
  m->UpdateBounds();
  if (m->vertices.empty() || !RayHitsBox(o, d, m->bounds_min, m->bounds_max, hit.t)) return;
  for (const FaceData& face : m->faces) {
    size_t c = face.corners.size();
    if (c < 3) continue;
    const Vertex& a0 = m->vertices[face.corners[0].vertex];
    Vec3 a{a0.x, a0.y, a0.z};
    // The face is a fan from its first corner: five corners give (0,1,2), (0,2,3) and (0,3,4).
    for (size_t i = 2; i < c; ++i) {
      const Vertex& b0 = m->vertices[face.corners[i - 1].vertex];
      const Vertex& c0 = m->vertices[face.corners[i].vertex];
      Vec3 b{b0.x, b0.y, b0.z}, cc{c0.x, c0.y, c0.z};
      Vec3 e1 = b - a, e2 = cc - a;
      // Seen along the ray, a front face has its normal against the ray
      // (clockwise on screen with y down, x right, depth forward).
      double facing = Dot(Cross(e1, e2), d);
      // A mirroring transform turns the winding round on screen, so the sign measured in mesh
      // coordinates is reversed.
      if (flip) facing = -facing;
      if (!(facing < 0)) continue;
      // Moller-Trumbore.
      Vec3 pv = Cross(d, e2);
      double det = Dot(e1, pv);
      if (det == 0) continue;
      double inv = 1.0 / det;
      Vec3 tv = o - a;
      double u = Dot(tv, pv) * inv;
      if (u < 0 || u > 1) continue;
      Vec3 qv = Cross(tv, e1);
      double v = Dot(d, qv) * inv;
      if (v < 0 || u + v > 1) continue;
      double t = Dot(e2, qv) * inv;
      // Hits nearer than the front plane are dropped, which lets a face behind them be found. At
      // equal depth the face visited first stays.
      if (t >= t_min && t < hit.t) {
        hit.t = t;
        hit.visual = m;
        hit.frame = f;
      }
    }
  }
}

struct PickContext {
  Projection p;
  Mat4 view;         // world to camera
  Vec3 origin, dir;  // the ray in camera space
  double px, py;     // the screen point
};

// The hits of one frame's visuals.
void PickVisuals(const PickContext& pc, Frame* f, const Mat4& world, Hit& hit) {
  // The left matrix applies first: frame to world, then world to camera.
  Mat4 to_camera = world * pc.view;
  for (Object* o : f->visuals) {
    if (o->kind == Kind::kMesh) {
      Mat4 from_camera;
      // A frame flattened to no volume has no inverse, and its meshes cannot be picked.
      if (!Inverse(to_camera, from_camera)) continue;
      Vec3 lo = TransformPoint(from_camera, pc.origin);
      // The direction must not be normalised: left as it is, t means the same camera depth in
      // every frame's coordinates, so hits from differently scaled frames compare directly.
      Vec3 ld = TransformDirection(from_camera, pc.dir);
      bool flip = Determinant3(to_camera) < 0;
      PickMesh(static_cast<Mesh*>(o), f, lo, ld, flip, pc.p.front, hit);
    } else {
      // A decal covers the rectangle it is drawn in, at its origin's depth.
      auto* t = static_cast<Texture*>(o);
      Vec3 c = TransformPoint(to_camera, {});
      // The front plane test also keeps DecalRectOf from dividing by a depth of 0.
      if (c.z < pc.p.front || c.z > pc.p.back || c.z >= hit.t) continue;
      DecalRect r = DecalRectOf(pc.p, t, c);
      // Half-open bounds, so a point on an edge shared by two decals falls in one of them only.
      if (pc.px >= r.x0 && pc.px < r.x1 && pc.py >= r.y0 && pc.py < r.y1) {
        hit.t = c.z;
        hit.visual = t;
        hit.frame = f;
      }
    }
  }
}

void PickFrame(const PickContext& pc, Frame* root, const Mat4& world, Hit& hit) {
  ForEachFrameBelow(root, world, [&](Frame* f, const Mat4& matrix) { PickVisuals(pc, f, matrix, hit); });
}

// Expects a fresh Hit. On an error, hit may still hold something beyond the back plane, and
// projection may be unwritten, so callers must go by the returned error before using either.
RLError Pick(RLViewport viewport, int x, int y, Hit& hit, Projection* projection = nullptr) {
  RLError err;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport, &err);
  if (!v) return err;
  if (x < v->x || y < v->y || x >= v->x + v->width || y >= v->y + v->height) return RLERR_NOT_FOUND;
  PickContext pc;
  pc.p = ProjectionOf(v);
  if (projection) *projection = pc.p;
  Mat4 camera = WorldMatrix(v->camera);
  Inverse(camera, pc.view);
  pc.px = x + 0.5;
  pc.py = y + 0.5;
  // The ray through the pixel centre, parametrised by camera depth.
  Vec3 at_one = ScreenToCamera(pc.p, pc.px, pc.py, 0);  // on the front plane
  if (pc.p.perspective) {
    pc.origin = {};
    // With z = 1, t is the camera depth itself: (0.5, 0, 2) on the front plane gives (0.25, 0, 1),
    // which at t = 4 reaches x = 1, z = 4.
    pc.dir = {at_one.x / at_one.z, at_one.y / at_one.z, 1};
  } else {
    // Starting at depth 0 makes t the camera depth here too.
    pc.origin = {at_one.x, at_one.y, 0};
    pc.dir = {0, 0, 1};
  }
  // The scene searched is the whole hierarchy the camera belongs to.
  Frame* root = RootOf(v->camera);
  PickFrame(pc, root, WorldMatrix(root), hit);
  // One test at the end is enough: if the nearest hit lies beyond the back plane, so do all
  // others.
  if (!hit.visual || hit.t > pc.p.back) return RLERR_NOT_FOUND;
  return RLERR_NONE;
}

}  // namespace
}  // namespace rl

using namespace rl;

// Declares err and v in the calling function, so it can be used once per scope and stands after
// RL_LOCK, which must cover the lookup.
#define VIEWPORT_OR_RETURN(name)                            \
  RLError err;                                              \
  Viewport* v = Get<Viewport>(name, Kind::kViewport, &err); \
  if (!v) return err

RL_API RLViewport rl_create_viewport(RLDevice device, RLFrame camera, int x, int y, int width, int height) {
  RL_LOCK;
  Device* d = Get<Device>(device, Kind::kDevice);
  Frame* c = Get<Frame>(camera, Kind::kFrame);
  if (!d || !c || width <= 0 || height <= 0) return 0;
  auto* v = new Viewport;
  if (!Register(v)) return 0;
  v->device = d;
  v->camera = c;
  // The viewport keeps using this pointer without looking the handle up again, so it takes a hold
  // on the camera.
  Hold(c);
  v->x = x;
  v->y = y;
  v->width = width;
  v->height = height;
  d->viewports.push_back(v);
  return v->handle;
}

RL_API RLFrame rl_viewport_get_camera(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  return v ? v->camera->handle : 0;
}

RL_API int rl_viewport_get_width(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  return v ? v->width : 0;
}

RL_API int rl_viewport_get_height(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  return v ? v->height : 0;
}

RL_API RLError rl_viewport_set_front(RLViewport viewport, RLValue front) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  // Written as negated comparisons so that NaN is refused too. To move from 1..100 to 200..500 the
  // back must be set first, as front 200 is refused while back is 100.
  if (!(front > 0) || !std::isfinite(front) || !(front < v->back)) return RLERR_BAD_VALUE;
  v->front = front;
  return RLERR_NONE;
}

RL_API RLValue rl_viewport_get_front(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  return v ? float(v->front) : 0;
}

RL_API RLError rl_viewport_set_back(RLViewport viewport, RLValue back) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  // The mirror of the front's rule: going from 1..100 to 0.1..0.5, the front must be set first.
  if (!(back > v->front) || !std::isfinite(back)) return RLERR_BAD_VALUE;
  v->back = back;
  return RLERR_NONE;
}

RL_API RLValue rl_viewport_get_back(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  return v ? float(v->back) : 0;
}

RL_API RLError rl_viewport_set_field(RLViewport viewport, RLValue field) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  // The projection divides by the field, so 0 is refused.
  if (!(field > 0) || !std::isfinite(field)) return RLERR_BAD_VALUE;
  v->field = field;
  return RLERR_NONE;
}

RL_API RLValue rl_viewport_get_field(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  return v ? float(v->field) : 0;
}

RL_API RLError rl_viewport_set_projection(RLViewport viewport, int projection) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  if (projection != RL_PROJECT_PERSPECTIVE && projection != RL_PROJECT_ORTHOGRAPHIC) return RLERR_BAD_VALUE;
  v->projection = projection;
  return RLERR_NONE;
}

RL_API RLError rl_viewport_clear(RLViewport viewport) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  // While the device is deferred the clear is only recorded, with the background of the camera's
  // root, and no GL targets are asked for.
  if (GlDeferred(v->device)) {
    KeepClear(v->device, v, RootOf(v->camera)->background);
    return RLERR_NONE;
  }
  if (!GlDeviceTargets(v->device)) return RLERR_DEVICE;
  GlClear(v->device, v, RootOf(v->camera)->background);
  return RLERR_NONE;
}

RL_API RLError rl_viewport_render(RLViewport viewport, RLFrame scene) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  Frame* s = Get<Frame>(scene, Kind::kFrame, &err);
  if (!s) return err;
  // Both conditions are needed: once the device is no longer deferred, an empty scene still takes
  // the full path below.
  if (s->visuals_below <= 0 && GlDeferred(v->device)) {
    // Nothing to draw, and the picture is still its clears.
    if (s->batches) s->batches->in_view.clear();
    return RLERR_NONE;
  }
  GlPrepare(s);
  if (!GlDeviceTargets(v->device)) return RLERR_DEVICE;
  GlRender(v->device, v, s);
  return RLERR_NONE;
}

RL_API RLError rl_viewport_force_update(RLViewport viewport, int left, int top, int right, int bottom) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  // An empty rectangle is not an error; it just marks nothing.
  if (right <= left || bottom <= top) return RLERR_NONE;
  v->device->marked.push_back({left, top, right, bottom});
  return RLERR_NONE;
}

RL_API RLError rl_viewport_pick_visual(RLViewport viewport, int x, int y, RLVisual* visual, RLFrame* frame) {
  RL_LOCK;
  Hit hit;
  RLError err = Pick(viewport, x, y, hit);
  // Tests err and not hit.visual, which can be set even when the pick failed.
  if (visual) *visual = err ? 0 : hit.visual->handle;
  if (frame) *frame = err ? 0 : hit.frame->handle;
  return err;
}

RL_API RLError rl_viewport_pick(RLViewport viewport, int x, int y, RLFrame* frame, RLVector* position) {
  RL_LOCK;
  Hit hit;
  Projection p;
  RLError err = Pick(viewport, x, y, hit, &p);
  if (frame) *frame = err ? 0 : hit.frame->handle;
  if (position) {
    if (err) {
      *position = {};
    } else {
      double s[4];
      // The point on the front plane, used for its direction: in perspective x and y grow with
      // depth, so they are rescaled to hit.t, while in orthographic only z changes.
      Vec3 c = ScreenToCamera(p, x + 0.5, y + 0.5, 0);
      // The hit lies on the ray through the pixel centre at depth t.
      if (p.perspective)
        c = {c.x / c.z * hit.t, c.y / c.z * hit.t, hit.t};
      else
        c.z = hit.t;
      // Projecting back gives the pixel's centre and the depth from 0 to 1: a pick at (10, 20)
      // returns about (10.5, 20.5, depth).
      CameraToScreen(p, c, s);
      *position = {float(s[0] / s[3]), float(s[1] / s[3]), float(s[2] / s[3])};
    }
  }
  return err;
}

RL_API RLError rl_viewport_transform(RLViewport viewport, RLVector4d* screen, const RLVector* world) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  if (!screen || !world) return RLERR_BAD_VALUE;
  Mat4 view;
  Inverse(WorldMatrix(v->camera), view);
  double s[4];
  // The result stays homogeneous: the caller divides by w, which is the camera depth and is 0 for
  // a point level with the camera.
  CameraToScreen(ProjectionOf(v), TransformPoint(view, ToVec(*world)), s);
  *screen = {float(s[0]), float(s[1]), float(s[2]), float(s[3])};
  return RLERR_NONE;
}

RL_API RLError rl_viewport_inverse_transform(RLViewport viewport, RLVector* world, const RLVector4d* screen) {
  RL_LOCK;
  VIEWPORT_OR_RETURN(viewport);
  if (!screen || !world || screen->w == 0) return RLERR_BAD_VALUE;
  double w = screen->w;
  // Takes what rl_viewport_transform returns; the division comes first because ScreenToCamera
  // expects divided coordinates.
  Vec3 c = ScreenToCamera(ProjectionOf(v), screen->x / w, screen->y / w, screen->z / w);
  *world = ToRL(TransformPoint(WorldMatrix(v->camera), c));
  return RLERR_NONE;
}

RL_API int rl_test_viewport_get_projection(RLViewport viewport) {
  RL_LOCK;
  Viewport* v = Get<Viewport>(viewport, Kind::kViewport);
  // -1 marks a bad handle.
  return v ? v->projection : -1;
}
