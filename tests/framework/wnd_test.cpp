// Window objects and message maps over the headless window system, on the
// manual clock.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The log that the window handlers append to in call order; SetUp clears it for each test.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

void Note(const std::string& s) { Calls().push_back(s); }

class BaseWnd : public CWnd {
 public:
  // The final 7 is the control id by which a parent finds its child again.
  BOOL Make(CWnd* parent = nullptr, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "base", style, CRect(0, 0, 100, 50), parent, 7);
  }

 protected:
  // The base result is passed on because -1 from WM_CREATE would make the creation fail.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    Note(std::string("create ") + cs->lpszName);
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    Note("base size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    CWnd::OnSize(type, cx, cy);
  }
  // The value returned becomes the result of SendMessage. A DerivedWnd never gets here for this
  // message, as its own map is searched first.
  afx_msg LRESULT OnPing(WPARAM w, LPARAM l) {
    Note("base ping " + std::to_string(w) + " " + std::to_string(l));
    return 11;
  }
  afx_msg void OnDestroy() {
    Note("destroy");
    CWnd::OnDestroy();
  }
  // The last call an object gets for its window. It only logs, because most tests keep the object
  // on the stack, where deleting it here would be wrong.
  void PostNcDestroy() override { Note("post nc destroy"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_USER + 1, OnPing)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 protected:
  // Not a virtual override: the entry in the derived map is what selects this method over the base
  // one.
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    Note("derived ping");
    return 22;
  }
  afx_msg void OnWalk() { Note("walk"); }
  // One handler serves the ids 200 to 210 and is told which one came.
  afx_msg void OnRange(UINT id) { Note("range " + std::to_string(id)); }
  afx_msg void OnTimer(UINT id) { Note("timer " + std::to_string(id)); }
  afx_msg void OnLButtonDown(UINT flags, CPoint p) {
    Note("lbutton " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    Note("key " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  DECLARE_MESSAGE_MAP()
};

// The second argument links this map to BaseWnd's, so a message without an entry here, such as
// WM_SIZE, is looked up there next.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_MESSAGE(WM_USER + 1, OnPing)
  ON_COMMAND(32807, OnWalk)
  ON_COMMAND_RANGE(200, 210, OnRange)
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A plain window procedure standing for the browser's: it records what the
// framework passes on to it.
std::vector<UINT>& RawMessages() {
  // Kept apart from Calls, so a test can tell what a handler took from what reached the old
  // procedure.
  static std::vector<UINT> m;
  return m;
}

LRESULT CALLBACK RawProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  RawMessages().push_back(msg);
  // A result the default procedure would not give, which proves that it came from here.
  if (msg == WM_USER + 7) return 77;
  return DefWindowProcA(h, msg, w, l);
}

HWND MakeRawWindow(DWORD style = WS_POPUP | WS_VISIBLE) {
  // A class name can be registered only once, so later calls reuse the first registration.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RawProc;
    wc.lpszClassName = "FrameworkTestRaw";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "FrameworkTestRaw", "raw", style, 0, 0, 120, 80, NULL, NULL, NULL, NULL);
}

// On the manual clock time moves only when a test advances it. Both logs start empty, as they
// outlive the single test.
class FrameworkWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PalixUseManualClock();
    Calls().clear();
    RawMessages().clear();
  }
};

TEST_F(FrameworkWndTest, CreateHooksTheObjectBeforeWmCreate) {
  BaseWnd w;
  ASSERT_TRUE(w.Make());
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  ASSERT_FALSE(Calls().empty());
  // WM_CREATE is sent from within CreateEx, so this entry shows that the object was attached to
  // the handle before the message came.
  EXPECT_EQ(Calls()[0], "create base");
}

TEST_F(FrameworkWndTest, MessageMapsChainToTheBaseClass) {
  DerivedWnd w;
  ASSERT_TRUE(w.Make());
  Calls().clear();
  // A handled WM_COMMAND gives 1. Mouse coordinates are signed 16-bit halves of l, so -5 survives
  // the packing. For the key, the low half is the repeat count 1 and the high half the flags,
  // where 0x48 is 72.
  struct Row {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT result;
    const char* note;
  } rows[] = {
      {WM_USER + 1, 3, 4, 22, "derived ping"},
      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 20), 0, "base size 0 30x20"},
      {WM_COMMAND, MAKEWPARAM(32807, 0), 0, 1, "walk"},
      {WM_COMMAND, MAKEWPARAM(32807, 1), 0, 1, "walk"},  // an accelerator
      {WM_COMMAND, MAKEWPARAM(205, 0), 0, 1, "range 205"},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 9), 0, "lbutton 1 -5,9"},
      {WM_KEYDOWN, VK_UP, MAKELPARAM(1, 0x48), 0, "key 38 1 72"},
  };
  for (const Row& r : rows) {
    Calls().clear();
    EXPECT_EQ(w.SendMessage(r.msg, r.w, r.l), r.result) << r.note;
    ASSERT_EQ(Calls().size(), 1u) << r.note;
    EXPECT_EQ(Calls()[0], r.note);
  }
  Calls().clear();
  // An id outside every entry is not handled.
  w.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(FrameworkWndTest, SubclassingKeepsAndRestoresTheBrowsersProcedure) {
  HWND raw = MakeRawWindow();
  // Read before subclassing, to compare with the procedure in place after the teardown.
  WNDPROC original = (WNDPROC)GetWindowLongPtrA(raw, GWLP_WNDPROC);
  // On the heap, so that the object can be deleted while the window lives on.
  auto* w = new DerivedWnd;
  ASSERT_TRUE(w->SubclassWindow(raw));
  EXPECT_EQ((WNDPROC)GetWindowLongPtrA(raw, GWLP_WNDPROC), AfxWndProc);
  // A second object cannot take the same window.
  CWnd other;
  EXPECT_FALSE(other.SubclassWindow(raw));
  EXPECT_FALSE(other.SubclassWindow(NULL));

  RawMessages().clear();
  // Handled by the map: the old procedure never sees it.
  EXPECT_EQ(SendMessageA(raw, WM_USER + 1, 0, 0), 22);
  EXPECT_TRUE(RawMessages().empty());
  // Not in the map: passed on to the old procedure with its result.
  EXPECT_EQ(SendMessageA(raw, WM_USER + 7, 0, 0), 77);
  // In the map, with the handler calling the default: passed on too.
  SendMessageA(raw, WM_SIZE, 0, MAKELPARAM(5, 5));
  // The earlier WM_USER + 1 is missing because its handler did not call the default, whereas
  // BaseWnd::OnSize does.
  EXPECT_EQ(RawMessages(), (std::vector<UINT>{WM_USER + 7, WM_SIZE}));

  // Teardown as a plug-in does it: the old procedure back, detach, delete.
  SetWindowLongPtrA(raw, GWLP_WNDPROC, (LONG_PTR)*w->GetSuperWndProcAddr());
  EXPECT_EQ(w->Detach(), raw);
  delete w;
  EXPECT_TRUE(IsWindow(raw));
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ((WNDPROC)GetWindowLongPtrA(raw, GWLP_WNDPROC), original);
  RawMessages().clear();
  // The old procedure has no case for this message, so the default one answers 0 instead of the
  // handler's 22.
  EXPECT_EQ(SendMessageA(raw, WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(RawMessages(), (std::vector<UINT>{WM_USER + 1}));
  DestroyWindow(raw);
}

TEST_F(FrameworkWndTest, DestroyingTheWindowDetachesTheObject) {
  BaseWnd w;
  ASSERT_TRUE(w.Make());
  // Saved now, because m_hWnd is NULL once the window is destroyed.
  HWND h = w.m_hWnd;
  Calls().clear();
  EXPECT_TRUE(w.DestroyWindow());
  EXPECT_EQ(w.m_hWnd, (HWND)NULL);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"destroy", "post nc destroy"}));
}

TEST_F(FrameworkWndTest, ChildrenGoWithTheirParent) {
  BaseWnd parent;
  ASSERT_TRUE(parent.Make());
  BaseWnd child;
  ASSERT_TRUE(child.Make(&parent, WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(child.GetParent(), &parent);
  EXPECT_EQ(child.GetDlgCtrlID(), 7);
  EXPECT_EQ(parent.GetDlgItem(7), &child);
  parent.DestroyWindow();
  // Only the parent was destroyed, yet the child's object has let go of its handle too.
  EXPECT_EQ(child.m_hWnd, (HWND)NULL);
}

TEST_F(FrameworkWndTest, TemporaryObjectsStandForForeignWindows) {
  HWND raw = MakeRawWindow();
  // No object is attached to this window, so FromHandle makes a temporary one. A second call finds
  // the same object, but it never counts as permanent.
  CWnd* temp = CWnd::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, raw);
  EXPECT_EQ(CWnd::FromHandle(raw), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
  // From here on temp points to a deleted object and must not be used.
  CWnd::DeleteTempMap();
  // The window is not destroyed with its temporary object.
  EXPECT_TRUE(IsWindow(raw));
  DestroyWindow(raw);
}

TEST_F(FrameworkWndTest, TimersFireOncePerPeriod) {
  DerivedWnd w;
  ASSERT_TRUE(w.Make());
  UINT_PTR id = w.SetTimer(0x83FFA2, 33, NULL);
  EXPECT_EQ(id, 0x83FFA2u);
  Calls().clear();
  // One millisecond short of the period of 33, so nothing is due until the clock moves by 1 more.
  PalixAdvanceClock(32);
  PalixPumpMessages();
  EXPECT_TRUE(Calls().empty());
  PalixAdvanceClock(1);
  PalixPumpMessages();
  // The id 0x83FFA2 in decimal, so it reaches the handler without being cut to 16 bits.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"timer 8650658"}));
  EXPECT_TRUE(w.KillTimer(id));
  // Enough time for three more periods, so a timer still alive would add to the count.
  PalixAdvanceClock(100);
  PalixPumpMessages();
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(FrameworkWndTest, PostsFromAnotherThreadRunOnTheOwner) {
  DerivedWnd w;
  ASSERT_TRUE(w.Make());
  Calls().clear();
  std::thread poster([&] { EXPECT_TRUE(w.PostMessage(WM_COMMAND, MAKEWPARAM(201, 0), 0)); });
  // The post is complete after the join, so the empty log shows that it was only queued. The
  // handler runs when the owning thread pumps its messages.
  poster.join();
  EXPECT_TRUE(Calls().empty());
  PalixPumpMessages();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"range 201"}));
}

TEST_F(FrameworkWndTest, RegisteredClassesAreSharedBySameParameters) {
  LPCSTR a = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS, LoadCursorA(NULL, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1), 0);
  LPCSTR b = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS, LoadCursorA(NULL, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1), 0);
  LPCSTR c = AfxRegisterWndClass(CS_DBLCLKS);
  ASSERT_NE(a, nullptr);
  // Compares the pointers, not the text: the same parameters must give back the very same name.
  EXPECT_EQ(a, b);
  EXPECT_STRNE(a, c);
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), a, &wc));
  EXPECT_EQ(wc.style, (UINT)(CS_OWNDC | CS_DBLCLKS));
  EXPECT_EQ(wc.lpfnWndProc, AfxWndProc);
}

}  // namespace
