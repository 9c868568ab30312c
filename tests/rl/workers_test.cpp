// The engine's worker threads: every piece of a job runs once, no two at
// once on the same worker, and a piece's exception reaches the caller after
// the others have ended.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "rl_workers.h"

namespace {

TEST(RlWorkers, EveryPieceRunsOnceEachWorkerOnePieceAtATime) {
  rl::Workers::Start();
  const int workers = rl::Workers::Count();
  ASSERT_GE(workers, 1);
  ASSERT_LE(workers, rl::Workers::kMostThreads + 1);
  for (size_t count : {0, 1, 2, 7, 1000}) {
    std::vector<std::atomic<int>> runs(count);
    std::vector<std::atomic<int>> busy(static_cast<size_t>(workers));
    std::atomic<bool> overlapped{false};
    rl::Workers::Run(count, [&](size_t index, int worker) {
      ASSERT_GE(worker, 0);
      ASSERT_LT(worker, workers);
      if (busy[size_t(worker)].fetch_add(1) != 0) overlapped = true;
      ++runs[index];
      busy[size_t(worker)].fetch_sub(1);
    });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
    EXPECT_FALSE(overlapped) << count << " pieces";
  }
}

TEST(RlWorkers, AThrowingPieceIsThrownAgainOnceAllHaveEnded) {
  rl::Workers::Start();
  std::atomic<int> ran{0};
  EXPECT_THROW(rl::Workers::Run(64,
                                [&](size_t index, int) {
                                  ++ran;
                                  if (index == 5) throw std::runtime_error("piece 5");
                                }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 64);
  // The pool serves the next job as before.
  ran = 0;
  rl::Workers::Run(8, [&](size_t, int) { ++ran; });
  EXPECT_EQ(ran.load(), 8);
}

}  // namespace
