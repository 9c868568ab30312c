// The engine's worker threads (rl_workers.h).
#include "rl_workers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace rl {
namespace {

struct Pool {
  std::mutex mutex;
  std::condition_variable wake, done;
  bool started = false;
  int threads = 0;
  // The job at hand: its number (threads wake for a new one), its pieces,
  // the next piece not yet taken, the threads still in it and the first
  // exception a piece threw.
  uint64_t job = 0;
  const std::function<void(size_t, int)>* piece = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  int running = 0;
  std::exception_ptr error;
};

// Never destroyed: its threads wait on it until the process ends. A forked
// child starts from a pool of its own, without threads, whatever state the
// parent's was in.
Pool* g_pool = new Pool;

void RunPieces(Pool& p, int worker) {
  for (;;) {
    const size_t index = p.next.fetch_add(1);
    if (index >= p.count) return;
    try {
      (*p.piece)(index, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(p.mutex);
      if (!p.error) p.error = std::current_exception();
    }
  }
}

void Serve(Pool* p, int worker) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(p->mutex);
  for (;;) {
    p->wake.wait(lock, [&] { return p->job != seen; });
    seen = p->job;
    lock.unlock();
    RunPieces(*p, worker);
    lock.lock();
    if (--p->running == 0) p->done.notify_one();
  }
}

void ForgetThreads() {
  Pool* fresh = new Pool;
  fresh->started = true;
  g_pool = fresh;
}

// Run is called under the engine's lock, so jobs never overlap; this keeps
// them apart for any other caller too.
std::mutex& RunMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

void Workers::Start() {
  Pool& p = *g_pool;
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.started) return;
  p.started = true;
  const unsigned cpus = std::thread::hardware_concurrency();
  const int want = std::min(kMostThreads, cpus > 1 ? int(cpus) - 1 : 0);
  for (int i = 0; i < want; ++i) {
    try {
      std::thread(Serve, &p, i + 1).detach();
    } catch (const std::system_error&) {
      break;  // fewer threads share the work
    }
    ++p.threads;
  }
  pthread_atfork(nullptr, nullptr, ForgetThreads);
}

int Workers::Count() { return g_pool->threads + 1; }

void Workers::Run(size_t count, const std::function<void(size_t index, int worker)>& piece) {
  std::lock_guard<std::mutex> serial(RunMutex());
  Pool& p = *g_pool;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (p.threads == 0 || count < 2) {
    lock.unlock();
    for (size_t i = 0; i < count; ++i) piece(i, 0);
    return;
  }
  p.piece = &piece;
  p.count = count;
  p.next.store(0);
  p.error = nullptr;
  p.running = p.threads;
  ++p.job;
  p.wake.notify_all();
  lock.unlock();
  RunPieces(p, 0);
  lock.lock();
  p.done.wait(lock, [&] { return p.running == 0; });
  p.piece = nullptr;
  std::exception_ptr error = p.error;
  p.error = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

}  // namespace rl
