// Devices: an offscreen picture per window, copied to the window where it
// changed.
#include <algorithm>
#include <cstring>

#include "rl_gl.h"
#include "rl_test.h"
#include "rl_window.h"

namespace rl {
namespace {

constexpr int kMaxSide = 4096;
constexpr int kBand = 16;  // rows compared as one strip when finding changes

// The rectangles where `now` differs from `before`: one per strip of kBand
// rows, strips next to each other merged when their spans overlap.
std::vector<Rect> Changes(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now, int width,
                          int height) {
  std::vector<Rect> rects;
  for (int top = 0; top < height; top += kBand) {
    int bottom = std::min(top + kBand, height);
    int lo = width, hi = -1;
    for (int y = top; y < bottom; ++y) {
      const uint32_t* a = before.data() + size_t(y) * width;
      const uint32_t* b = now.data() + size_t(y) * width;
      if (std::memcmp(a, b, size_t(width) * 4) == 0) continue;
      int x = 0;
      while (a[x] == b[x]) ++x;
      lo = std::min(lo, x);
      x = width - 1;
      while (a[x] == b[x]) --x;
      hi = std::max(hi, x);
    }
    if (hi < 0) continue;
    Rect r{lo, top, hi + 1, bottom};
    if (!rects.empty()) {
      Rect& last = rects.back();
      if (last.bottom == top && r.left < last.right && last.left < r.right) {
        last = {std::min(last.left, r.left), last.top, std::max(last.right, r.right), bottom};
        continue;
      }
    }
    rects.push_back(r);
  }
  return rects;
}

}  // namespace
}  // namespace rl

using namespace rl;

#define DEVICE_OR_RETURN(name)                        \
  RLError err;                                        \
  Device* d = Get<Device>(name, Kind::kDevice, &err); \
  if (!d) return err

RL_API RLDevice rl_create_window_device(HWND window, int driver, int width, int height) {
  RL_LOCK;
  (void)driver;  // one rasterizer serves every driver number
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
  auto* d = new Device;
  d->window = window;
  d->width = width;
  d->height = height;
  // The framebuffer is made when it is first drawn into or read: the EGL
  // start-up meanwhile runs beside the caller.
  if (!GlStart()) {
    FreeDeviceResources(d);
    delete d;
    return 0;
  }
  return Register(d);
}

RL_API int rl_device_get_width(RLDevice device) {
  RL_LOCK;
  Device* d = Get<Device>(device, Kind::kDevice);
  return d ? d->width : 0;
}

RL_API int rl_device_get_height(RLDevice device) {
  RL_LOCK;
  Device* d = Get<Device>(device, Kind::kDevice);
  return d ? d->height : 0;
}

// The display is true-colour: shades, dither, driver mode and quality change
// nothing in the picture; they are kept so that they can be read back.
#define DEVICE_SETTING(setter, getter, field)      \
  RL_API RLError setter(RLDevice device, int v) {  \
    RL_LOCK;                                       \
    DEVICE_OR_RETURN(device);                      \
    d->field = v;                                  \
    return RLERR_NONE;                             \
  }                                                \
  RL_API int getter(RLDevice device) {             \
    RL_LOCK;                                       \
    Device* d = Get<Device>(device, Kind::kDevice); \
    return d ? d->field : 0;                       \
  }
DEVICE_SETTING(rl_device_set_shades, rl_device_get_shades, shades)
DEVICE_SETTING(rl_device_set_dither, rl_device_get_dither, dither)
DEVICE_SETTING(rl_device_set_driver_mode, rl_device_get_driver_mode, driver_mode)
DEVICE_SETTING(rl_device_set_quality, rl_device_get_quality, quality)

RL_API RLError rl_set_default_texture_colors(int colors) {
  RL_LOCK;
  TheEngine().default_texture_colors = colors;
  return RLERR_NONE;
}

RL_API RLError rl_set_default_texture_shades(int shades) {
  RL_LOCK;
  TheEngine().default_texture_shades = shades;
  return RLERR_NONE;
}

RL_API RLError rl_device_update(RLDevice device) {
  RL_LOCK;
  DEVICE_OR_RETURN(device);
  if (!GlDeferred(d) && !GlDeviceTargets(d)) return RLERR_DEVICE;
  size_t n = size_t(d->width) * d->height;
  d->frame.resize(n);
  if (GlDeferred(d))
    PaintClears(d, d->frame.data());
  else
    GlReadPixels(d, d->frame.data());
  std::vector<Rect> rects;
  if (d->shown_valid)
    rects = Changes(d->shown, d->frame, d->width, d->height);
  else
    rects.push_back({0, 0, d->width, d->height});
  for (Rect r : d->marked) {
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, d->width), std::min(r.bottom, d->height)};
    if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
  }
  d->marked.clear();
  // The frame reaches the window in one copy, the rectangle around every
  // change: the display then shows it whole, never in pieces a few
  // milliseconds apart (the picture is the whole new frame, so what lies
  // between the changes is copied unchanged).
  if (d->window && !rects.empty()) {
    Rect all = rects.front();
    for (const Rect& r : rects)
      all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
             std::max(all.bottom, r.bottom)};
    CopyToWindow(d->window, d->frame.data(), d->width, d->height, all);
  }
  d->shown.swap(d->frame);
  d->shown_valid = true;
  d->last_update = std::move(rects);
  return RLERR_NONE;
}

RL_API RLError rl_device_handle_paint(RLDevice device, HDC dc) {
  RL_LOCK;
  (void)dc;  // the next update copies through the window's own context
  DEVICE_OR_RETURN(device);
  d->marked.push_back({0, 0, d->width, d->height});
  return RLERR_NONE;
}

RL_API RLError rl_device_handle_activate(RLDevice device, int state) {
  RL_LOCK;
  DEVICE_OR_RETURN(device);
  // True colour: there is no palette to realise.
  d->activate_state = state;
  return RLERR_NONE;
}

RL_API RLError rl_test_device_read_pixels(RLDevice device, uint32_t* pixels) {
  RL_LOCK;
  DEVICE_OR_RETURN(device);
  if (!pixels) return RLERR_BAD_VALUE;
  if (GlDeferred(d)) {
    PaintClears(d, pixels);
    return RLERR_NONE;
  }
  if (!GlDeviceTargets(d)) return RLERR_DEVICE;
  GlReadPixels(d, pixels);
  return RLERR_NONE;
}

RL_API int rl_test_device_last_update(RLDevice device, RECT* rects, int max) {
  RL_LOCK;
  Device* d = Get<Device>(device, Kind::kDevice);
  if (!d) return 0;
  int n = int(d->last_update.size());
  for (int i = 0; i < n && i < max; ++i) {
    const Rect& r = d->last_update[i];
    rects[i] = {r.left, r.top, r.right, r.bottom};
  }
  return n;
}
