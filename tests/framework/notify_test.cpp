// Control notifications: commands from controls, WM_NOTIFY entries with a
// cracker of their own (as the control classes define them), and messages
// reflected back to the control that sent them.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The log shared by the parent's and the child's handlers; the test clears it before each row.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// The header every WM_NOTIFY carries, and an entry macro for it built the
// way a control header builds its own.
struct TestNotifyHeader {
  // The fields keep the order of NMHDR, because the sender, id and code are read through the
  // message's lParam.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// The function a map entry names to call its handler. The handler pointer is cast back to the
// signature the macros below stored it with, so the two must stay the same. Here l points to an
// AFX_NOTIFY, which holds the header and the place for the result.
LRESULT TestSig_notify(CCmdTarget* t, AFX_PMSG p, WPARAM, LPARAM l) {
  AFX_NOTIFY* n = reinterpret_cast<AFX_NOTIFY*>(l);
  auto fn = std::bit_cast<void (CCmdTarget::*)(TestNotifyHeader*, LRESULT*)>(p);
  (t->*fn)(static_cast<TestNotifyHeader*>(n->pNMHDR), n->pResult);
  // Not the result of the message: that is what the handler wrote through pResult, such as the 9
  // and 5 in the test's rows.
  return 0;
}

// The code is cut to 16 bits, so -12 is stored as 65524. The id is given twice, as a range of one.
#define ON_TEST_NOTIFY(code, id, fn)                                                         \
  {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), TestSig_notify,                   \
   AFX_HANDLER(void (CCmdTarget::*)(TestNotifyHeader*, LRESULT*), fn)},
// The added base keeps a reflected message apart from a WM_NOTIFY sent to the control itself. The
// id is 0 because the control only gets back its own notifications.
#define ON_TEST_NOTIFY_REFLECT(code, fn)                                                     \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(WORD)(code), 0, 0, TestSig_notify,                   \
   AFX_HANDLER(void (CCmdTarget::*)(TestNotifyHeader*, LRESULT*), fn)},

class ChildControl : public CWnd {
 protected:
  afx_msg void OnReflectedClick() { Calls().push_back("child reflected click"); }
  afx_msg void OnReflectedNotify(TestNotifyHeader* h, LRESULT* result) {
    Calls().push_back("child reflected notify " + std::to_string((int)h->code));
    *result = 5;
  }
  DECLARE_MESSAGE_MAP()
};

// These codes differ from those in the parent's map, so each row of the test has at most one
// handler.
BEGIN_MESSAGE_MAP(ChildControl, CWnd)
  ON_CONTROL_REFLECT(3, OnReflectedClick)
  ON_TEST_NOTIFY_REFLECT(-520, OnReflectedNotify)
END_MESSAGE_MAP()

class ParentWnd : public CWnd {
 protected:
  afx_msg void OnClicked() { Calls().push_back("parent clicked"); }
  afx_msg void OnNotified(TestNotifyHeader* h, LRESULT* result) {
    Calls().push_back("parent notify " + std::to_string((int)h->code) + " from " + std::to_string(h->idFrom));
    *result = 9;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParentWnd, CWnd)
  ON_CONTROL(0, 100, OnClicked)
  ON_TEST_NOTIFY(-12, 100, OnNotified)
END_MESSAGE_MAP()

TEST(FrameworkNotifyTest, RoutesControlCommandsNotificationsAndReflections) {
  PalixUseManualClock();
  ParentWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), NULL, 0));
  ChildControl child;
  ASSERT_TRUE(child.Create(NULL, "c", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 100));
  HWND c = child.m_hWnd;
  // For WM_COMMAND, w holds the id in its low word and the code in its high word. Code 0 is the
  // parent's, 3 is reflected to the child, and 4 has no entry and gives 0.
  struct Row {
    UINT msg;
    WPARAM w;
    UINT code;  // for WM_NOTIFY
    LRESULT result;
    const char* call;  // nullptr: nobody handles it
  } rows[] = {
      {WM_COMMAND, MAKEWPARAM(100, 0), 0, 1, "parent clicked"},
      {WM_COMMAND, MAKEWPARAM(100, 3), 0, 1, "child reflected click"},
      {WM_COMMAND, MAKEWPARAM(100, 4), 0, 0, nullptr},
      {WM_NOTIFY, 100, (UINT)-12, 9, "parent notify -12 from 100"},
      {WM_NOTIFY, 100, (UINT)-520, 5, "child reflected notify -520"},
      {WM_NOTIFY, 100, (UINT)-13, 0, nullptr},
  };
  for (const Row& r : rows) {
    Calls().clear();
    TestNotifyHeader h{c, 100, r.code};
    // WM_NOTIFY passes a pointer to the header, WM_COMMAND the handle of the control that sent it.
    LPARAM l = r.msg == WM_NOTIFY ? (LPARAM)&h : (LPARAM)c;
    EXPECT_EQ(parent.SendMessage(r.msg, r.w, l), r.result) << r.msg << " " << (int)r.code;
    if (r.call) {
      EXPECT_EQ(Calls(), std::vector<std::string>{r.call});
    } else {
      EXPECT_TRUE(Calls().empty()) << Calls()[0];
    }
  }
  parent.DestroyWindow();
}

}  // namespace
