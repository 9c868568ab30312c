// Message boxes drawn as modal windows: text, icon, buttons and the answer.
#include "ctl_msgbox.h"
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

// Opens message boxes whose answer is scripted beforehand or left to the default button, then
// examines what they showed. MessageBoxA returns once the box is answered, but its window is kept
// and ctl::LastMessageBoxWindow gives it, so buttons, texts and icon pixels are read after the
// call. The message log gathers entries over several calls, so tests that count them clear it
// first.
class MessageBoxes : public ControlTest {};

// The ids of a box's push buttons, left to right.
std::vector<int> ButtonIds(HWND box) {
  // Pairs sort by their first member, the left edge, so the ids come out in screen order whatever
  // the order of the child windows.
  std::vector<std::pair<LONG, int>> found;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(c, cls, sizeof cls);
    if (std::string(cls) != "Button") continue;
    RECT r;
    GetWindowRect(c, &r);
    found.push_back({r.left, GetDlgCtrlID(c)});
  }
  std::sort(found.begin(), found.end());
  std::vector<int> ids;
  for (auto& f : found) ids.push_back(f.second);
  return ids;
}

TEST_F(MessageBoxes, TheBoxShowsItsButtonsAndAnswersTheScriptedButton) {
  // In the last row the default button is the second, Cancel, while the script presses Retry: a
  // scripted answer takes precedence over the default.
  struct Row {
    UINT type;
    int scripted;
    std::vector<int> buttons;
    int answer;
  } rows[] = {
      {MB_OK, IDOK, {IDOK}, IDOK},
      {MB_OKCANCEL, IDCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_YESNO, IDNO, {IDYES, IDNO}, IDNO},
      {MB_YESNOCANCEL, IDYES, {IDYES, IDNO, IDCANCEL}, IDYES},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDRETRY, {IDRETRY, IDCANCEL}, IDRETRY},
  };
  for (const Row& r : rows) {
    PalixClearMessageLog();
    // Pushed before the call, because MessageBoxA does not return until it has an answer.
    PalixPushMessageBoxAnswer(r.scripted);
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", r.type), r.answer) << r.type;
    auto log = PalixGetMessageLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].answer, r.answer);
    HWND box = ctl::LastMessageBoxWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ButtonIds(box), r.buttons) << r.type;
  }
}

TEST_F(MessageBoxes, WithNothingScriptedTheDefaultButtonAnswers) {
  // The second button of a Yes/No box is No, so the default answer is IDNO.
  EXPECT_EQ(MessageBoxA(nullptr, "a", "b", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // The kept box, still the active window, may be taken as the next owner.
  EXPECT_EQ(MessageBoxA(GetActiveWindow(), "c", "d", MB_OK), IDOK);
  EXPECT_NE(ctl::LastMessageBoxWindow(), nullptr);
}

TEST_F(MessageBoxes, TextCaptionAndIconAreShown) {
  const char* text = "The world could not be read.";
  PalixClearMessageLog();
  EXPECT_EQ(MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION), IDOK);
  ASSERT_EQ(PalixGetMessageLog().size(), 1u);
  EXPECT_EQ(PalixGetMessageLog()[0].caption, "Error");
  EXPECT_EQ(PalixGetMessageLog()[0].text, text);
  HWND box = ctl::LastMessageBoxWindow();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(box), "Error");  // the system's default caption
  bool has_text = false;
  HWND icon = nullptr;
  // The text is found by its content and the icon by its window class, so neither depends on the
  // order of the children.
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (Text(c) == text) has_text = true;
    char cls[32];
    GetClassNameA(c, cls, sizeof cls);
    if (std::string(cls) == "PalixMessageIcon") icon = c;
  }
  EXPECT_TRUE(has_text);
  ASSERT_NE(icon, nullptr);
  // The exclamation icon is a yellow triangle.
  EXPECT_GT(CountColour(icon, {0, 0, 32, 32}, 0xFFFF00), 100);
  // The information icon is blue; no icon flag, no icon.
  MessageBoxA(nullptr, text, "Info", MB_ICONINFORMATION);
  box = ctl::LastMessageBoxWindow();
  // Cleared so that the icon found in the previous box cannot satisfy the check below.
  icon = nullptr;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(c, cls, sizeof cls);
    if (std::string(cls) == "PalixMessageIcon") icon = c;
  }
  ASSERT_NE(icon, nullptr);
  EXPECT_GT(CountColour(icon, {0, 0, 32, 32}, 0x0000FF), 100);
  // MB_OK carries no icon bits, so no child of the icon class may turn up.
  MessageBoxA(nullptr, text, "Plain", MB_OK);
  for (HWND c = GetWindow(ctl::LastMessageBoxWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(c, cls, sizeof cls);
    EXPECT_STRNE(cls, "PalixMessageIcon");
  }
}

}  // namespace
