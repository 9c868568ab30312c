// A few threads of the engine's own that share out independent pieces of one
// job with the thread that asks (the merged groups of a scene, each made
// from its own meshes into its own memory).
//
// The threads are started once, by Start, before OpenGL's start-up loads the
// graphics driver: a thread started while another loads a library waits for
// the loader (the C library sets up its thread-local blocks under the
// loader's lock), and the first frame's groups are made exactly then. They
// live as long as the process; a child forked from it has none, and runs
// its pieces on the asking thread alone.
#pragma once

#include <cstddef>
#include <functional>

namespace rl {

class Workers {
 public:
  // Threads beside the caller: one fewer than the processors, at most this.
  static constexpr int kMostThreads = 3;

  // Starts the threads, the first time.
  static void Start();
  // How many threads may run pieces at once, the caller's included: the
  // number of `worker` values Run hands out.
  static int Count();
  // Runs piece(index, worker) for every index below `count`, spread over the
  // threads and the caller, and returns once every piece has run. `worker`
  // is below Count() and no two pieces run at once with the same one. An
  // exception a piece throws is thrown again here, once all have ended.
  static void Run(size_t count, const std::function<void(size_t index, int worker)>& piece);
};

}  // namespace rl
