/*
 * Checks the message queue and the timers: posting and sending between threads, peeking, quitting,
 * destroyed windows, key translation and ticks. Messages go to a window on the test's thread and
 * are fetched there by a GetMessage loop, a peek or PalixPumpMessages, after which the test looks
 * at the MSG or at the fixture's log. Tests that count per step clear the log before pumping.
 * Timer tests move time with PalixAdvanceClock, so they don't sleep.
 */
#include <atomic>
#include <thread>

#include "win_test_util.h"

using namespace wintest;

namespace {

// Set by AnswerProc to the thread it ran on, so a test can tell where a sent message was handled.
std::atomic<std::thread::id> g_handledOn;

LRESULT CALLBACK AnswerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    g_handledOn = std::this_thread::get_id();
    return static_cast<LRESULT>(wParam * 2);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the class on the first call only, as a second registration under the same name would
// fail. The flag has no lock; the tests call this from their main thread.
const char* AnswerClass() {
  static bool done = false;
  if (!done) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = AnswerProc;
    wc.lpszClassName = "Answer";
    RegisterClassA(&wc);
    done = true;
  }
  return "Answer";
}

}  // namespace

class Messages : public WindowTest {};

TEST_F(Messages, PostFromAnotherThreadWakesGetMessage) {
  HWND h = MakeTop();
  std::thread poster([h] { PostMessageA(h, WM_USER + 3, 42, -7); });
  MSG m;
  // Other messages may come first. The awaited one is dispatched too before the loop ends, which
  // is why it is counted once below.
  do {
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    DispatchMessageA(&m);
  } while (m.message != WM_USER + 3);
  poster.join();
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, 42u);
  EXPECT_EQ(m.lParam, -7);
  EXPECT_EQ(Count(WM_USER + 3, h), 1);
}

TEST_F(Messages, SendFromAnotherThreadRunsOnTheOwnerAndReturnsTheResult) {
  HWND h = CreateWindowExA(0, AnswerClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  made_.push_back(h);
  std::atomic<LRESULT> result{0};
  // SendMessageA blocks until this thread handles the message inside GetMessageA, so the loop must
  // run before the join. Joining first would leave both threads waiting.
  std::thread sender([&] {
    result = SendMessageA(h, WM_USER + 1, 21, 0);
    PostMessageA(h, WM_USER + 2, 0, 0);  // ends the loop below
  });
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) && m.message != WM_USER + 2) DispatchMessageA(&m);
  sender.join();
  // AnswerProc doubles wParam, so 21 comes back as 42.
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(g_handledOn.load(), std::this_thread::get_id());
}

TEST_F(Messages, SendOnTheOwnerThreadCallsTheProcedureDirectly) {
  HWND h = CreateWindowExA(0, AnswerClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  made_.push_back(h);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 5, 0), 10);
  EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x1234), WM_USER + 1, 5, 0), 0);
}

TEST_F(Messages, PeekWithAndWithoutRemove) {
  HWND h = MakeTop();
  // Empties the queue of messages from creating the window, so the peeks below meet only the two
  // posted here.
  PalixPumpMessages();
  PostMessageA(h, WM_USER + 4, 1, 0);
  PostMessageA(h, WM_USER + 5, 2, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 4u);
  // The filter takes the second message out of turn and leaves the first in place.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));  // filtered
  EXPECT_EQ(m.message, WM_USER + 5u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 4u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, APeekAtPostedMessagesOnlyLeavesPaintsAndInputAlone) {
  HWND h = MakeTop();
  PalixPumpMessages();
  PostMessageA(h, WM_KEYDOWN, 'A', 0);
  PostMessageA(h, WM_CLOSE, 0, 0);
  InvalidateRect(h, nullptr, FALSE);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
  ASSERT_TRUE(PeekMessageA(&m, h, WM_CLOSE, WM_CLOSE, PM_REMOVE | PM_QS_POSTMESSAGE));
  // The key message and the pending paint are still waiting but don't count as posted messages for
  // this flag.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE)) << m.message;
  // The others are still there for a plain peek.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  PalixPumpMessages();
}

TEST_F(Messages, QuitEndsGetMessageWithTheExitCode) {
  PostQuitMessage(3);
  MSG m;
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Messages, MessagesForADestroyedWindowAreNeverHandled) {
  HWND h = MakeTop();
  PostMessageA(h, WM_USER + 0x195, 0, 0);
  DestroyWindow(h);
  PalixPumpMessages();
  EXPECT_EQ(Count(WM_USER + 0x195), 0);
  // The handle is dead, so posting fails at once.
  EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
}

TEST_F(Messages, TranslateMessageMakesCharacters) {
  struct Row {
    UINT vk;
    bool shift;
    WPARAM ch;  // 0: none
  } rows[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'7', false, '7'}, {VK_RETURN, false, '\r'},
              {VK_SPACE, false, ' '}, {VK_LEFT, false, 0}, {VK_F8, false, 0}};
  HWND h = MakeTop();
  for (const Row& row : rows) {
    // A posted key message carries no shift state, so it is set separately. It is cleared after
    // the loop for the sake of later tests.
    PalixSetKeyState(VK_SHIFT, row.shift);
    Log().clear();
    PostMessageA(h, WM_KEYDOWN, row.vk, 0);
    PalixPumpMessages();
    auto chars = Only(WM_CHAR);
    if (row.ch) {
      ASSERT_EQ(chars.size(), 1u) << "key " << row.vk;
      EXPECT_EQ(chars[0].wParam, row.ch) << "key " << row.vk;
    } else {
      EXPECT_TRUE(chars.empty()) << "key " << row.vk;
    }
  }
  PalixSetKeyState(VK_SHIFT, FALSE);
}

class Timers : public WindowTest {};

TEST_F(Timers, A33msAdvanceGivesExactlyOneTick) {
  HWND h = MakeTop();
  PalixPumpMessages();
  EXPECT_EQ(SetTimer(h, 0x83FFA2, 33, nullptr), 0x83FFA2u);
  // The 100 ms step spans three periods but gives one tick, as missed ticks aren't queued up. The
  // steps add up to 4.
  struct Step {
    DWORD advance;
    int ticks;
  } steps[] = {{0, 0}, {32, 0}, {1, 1}, {33, 1}, {100, 1}, {0, 0}, {33, 1}};
  int total = 0;
  for (const Step& s : steps) {
    PalixAdvanceClock(s.advance);
    Log().clear();
    PalixPumpMessages();
    EXPECT_EQ(Count(WM_TIMER, h), s.ticks) << "after advancing " << s.advance;
    total += Count(WM_TIMER, h);
  }
  EXPECT_EQ(Only(WM_TIMER).empty() ? 0x83FFA2u : Only(WM_TIMER)[0].wParam, 0x83FFA2u);
  EXPECT_TRUE(KillTimer(h, 0x83FFA2));
  EXPECT_FALSE(KillTimer(h, 0x83FFA2));
  PalixAdvanceClock(1000);
  Log().clear();
  PalixPumpMessages();
  EXPECT_EQ(Count(WM_TIMER), 0);
  EXPECT_EQ(total, 4);
}

TEST_F(Timers, TwoTimersTickIndependently) {
  HWND h = MakeTop();
  SetTimer(h, 1, 33, nullptr);
  SetTimer(h, 2, 100, nullptr);
  int ticks1 = 0, ticks2 = 0;
  for (int i = 0; i < 9; ++i) {  // 297 ms in 33 ms steps
    PalixAdvanceClock(33);
    Log().clear();
    PalixPumpMessages();
    for (const Received& r : Only(WM_TIMER)) (r.wParam == 1 ? ticks1 : ticks2)++;
  }
  EXPECT_EQ(ticks1, 9);
  // The second tick is due at 232, so the step at 231 is 1 ms early and it comes at 264.
  EXPECT_EQ(ticks2, 2);  // due at 100 and then 100 ms after the tick at 132
}

TEST_F(Timers, GetMessageWakesWhenTheManualClockPassesATimer) {
  HWND h = MakeTop();
  PalixPumpMessages();
  SetTimer(h, 9, 50, nullptr);
  // The clock may move before or after GetMessageA starts to wait; the timer message must arrive
  // either way.
  std::thread advancer([] { PalixAdvanceClock(50); });
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, WM_TIMER, WM_TIMER));
  advancer.join();
  EXPECT_EQ(m.wParam, 9u);
  KillTimer(h, 9);
}
