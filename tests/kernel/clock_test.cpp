#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each test leaves the process on the real clock.
class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override { PalixUseManualClock(); }
  void TearDown() override { PalixUseRealClock(); }
};

TEST_F(ManualClock, StandsStillUntilAdvanced) {
  DWORD start = GetTickCount();
  EXPECT_EQ(GetTickCount(), start);
  EXPECT_TRUE(PalixAdvanceClock(33));
  EXPECT_EQ(GetTickCount(), start + 33);
  EXPECT_TRUE(PalixIsManualClock());
}

TEST(RealClock, AdvanceIsRefused) {
  EXPECT_FALSE(PalixIsManualClock());
  EXPECT_FALSE(PalixAdvanceClock(10));
}

struct Counter {
  std::atomic<int> calls{0};
  static void Call(void* self) { static_cast<Counter*>(self)->calls++; }
};

TEST_F(ManualClock, ListenersHearEveryAdvanceUntilRemoved) {
  Counter a, b;
  DWORD ca = PalixAddClockListener(&Counter::Call, &a);
  DWORD cb = PalixAddClockListener(&Counter::Call, &b);
  EXPECT_NE(ca, 0u);
  EXPECT_NE(ca, cb);
  PalixAdvanceClock(1);
  PalixRemoveClockListener(ca);
  PalixAdvanceClock(1);
  PalixRemoveClockListener(cb);
  PalixAdvanceClock(1);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);
}

TEST_F(ManualClock, SleepEndsOnceTheClockPassesItsDeadline) {
  std::atomic<bool> woke{false};
  DWORD before = 0, after = 0;
  std::thread sleeper([&] {
    before = GetTickCount();
    Sleep(100);
    after = GetTickCount();
    woke = true;
  });
  // The sleeper may start at any point of this loop; it ends only once the
  // clock has moved 100 ms past the moment it began to sleep.
  while (!woke) {
    PalixAdvanceClock(10);
    std::this_thread::yield();
  }
  sleeper.join();
  EXPECT_GE(after - before, 100u);
}

}  // namespace
