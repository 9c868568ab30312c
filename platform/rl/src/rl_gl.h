// The OpenGL side of the engine: one EGL context on Mesa's surfaceless
// platform, shared by every device (each device is a framebuffer object in
// it), so meshes and textures uploaded once serve every device.
//
// Only code inside a GlScope talks to GL. The scope makes the context current
// on the calling thread and lets it go again at the end, so whichever thread
// renders next can take it; the engine lock keeps two threads out of GL at
// once.
#pragma once

#include <cstddef>

#include "rl_projection.h"

namespace rl {

class GlScope {
 public:
  GlScope();
  ~GlScope();
  GlScope(const GlScope&) = delete;
  GlScope& operator=(const GlScope&) = delete;
  // False when no EGL display or context can be had (reported once on stderr).
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Starts the EGL start-up on a thread of its own, the first time; false when
// there is no display, so that no device can be made. GlScope waits for the
// start-up to end; GlStopStartUp waits for it without taking the context.
bool GlStart();
void GlStopStartUp();
// The device's framebuffer, made on first use (the start-up must have ended
// by then); false when it cannot be made.
bool GlDeviceTargets(Device* d);
void GlClear(Device* d, const Viewport* v, RLColor background);
// While a device has no framebuffer yet (nor failed to get one), its
// picture is the clears kept for it (Device::clears): KeepClear keeps one
// more, PaintClears paints them into `out` (width x height pixels, as
// GlReadPixels reads them).
inline bool GlDeferred(const Device* d) { return !d->fbo && !d->targets_failed; }
void KeepClear(Device* d, const Viewport* v, RLColor background);
void PaintClears(const Device* d, uint32_t* out);
// Brings the scene's draw groups up to its meshes (SceneBatches::Update):
// no GL is needed, so a first frame does it while OpenGL starts up. Then
// GlRender, which the render must call next, draws them.
void GlPrepare(Frame* scene);
void GlRender(Device* d, Viewport* v, Frame* scene);
void GlReadPixels(Device* d, uint32_t* out);
// Makes `bytes` at `block` (from malloc) the contents of buffer `name`
// (named, not yet given any): where GL can draw from memory of ours
// (GL_AMD_pinned_memory) the buffer is drawn from the block itself, which is
// returned, to be kept until the buffer is deleted (BuryBuffer with it);
// otherwise GL takes a copy and the block is freed (null is returned).
void* GlFillBuffer(unsigned name, void* block, size_t bytes);
// Buries the device's framebuffer names.
void FreeDeviceResources(Device* d);

}  // namespace rl
