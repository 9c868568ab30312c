// The engine lock: recursive, since destroy and move callbacks come back into
// the engine on the thread that holds it.
//
// Every entry point takes it, and a build thread makes hundreds of thousands
// of small calls for one large world (a colour, a material, a corner's
// vertex at a time), so taking it when nobody else holds it has to cost
// little: one compare-and-swap on a word, the holder known by its thread id.
// A thread that finds it held sleeps on that word (std::atomic::wait, a
// futex) and is woken by the holder's last unlock, which wakes only when
// someone has said it waits.
#pragma once

#include <atomic>
#include <thread>

namespace rl {

class RecursiveLock {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread ever stores its own id, and it clears it before it
    // lets go: seeing it here means the lock is already this thread's.
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    int expected = kFree;
    if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      WaitForIt();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  // Takes the lock only if no other thread holds it.
  bool try_lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    int expected = kFree;
    if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      return false;
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) state_.notify_one();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kWaitedFor = 2;  // held, and someone sleeps until it is free

  // Taken as waited for, so that the unlock that frees it wakes the next
  // sleeper (one more wake than needed when this was the only one).
  void WaitForIt() {
    while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
      state_.wait(kWaitedFor, std::memory_order_relaxed);
  }

  std::atomic<int> state_{kFree};
  std::atomic<std::thread::id> owner_{};
  static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the owner is read without a lock");
  int depth_ = 0;  // the holder's alone
};

}  // namespace rl
