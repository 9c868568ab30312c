/*
 * Checks that message boxes are answered without a user and that boxes and beeps end up in a log
 * the test can read. The answer comes from a handler, from answers queued beforehand or, with
 * neither, from the box's default button. The log, the queue, the handler and the echo to stderr
 * outlive a single call, so the fixture resets them around the tests.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageLog : public ::testing::Test {
 protected:
  void SetUp() override {
    PalixClearMessageLog();
    PalixClearMessageBoxAnswers();
    PalixEchoMessagesToStderr(FALSE);
  }
  // The handler's context points to a string local to the test, so it must be unset before another
  // test shows a box.
  void TearDown() override { PalixSetMessageBoxHandler(nullptr, nullptr); }
};

TEST_F(MessageLog, BoxesAndBeepsAreRecordedInOrder) {
  EXPECT_EQ(MessageBoxA(nullptr, "Line 3: syntax error", nullptr, MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_TRUE(MessageBeep(MB_ICONHAND));
  EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "VR Palix", MB_YESNO), IDYES);
  auto log = PalixGetMessageLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, PalixMessageRecord::kMessageBox);
  EXPECT_EQ(log[0].text, "Line 3: syntax error");
  EXPECT_EQ(log[0].caption, PALIX_DEFAULT_CAPTION);
  // MB_OK is 0, so the icon flag is all that is left of the combined flags.
  EXPECT_EQ(log[0].flags, MB_ICONEXCLAMATION);
  EXPECT_EQ(log[0].answer, IDOK);
  EXPECT_EQ(log[1].kind, PalixMessageRecord::kBeep);
  EXPECT_EQ(log[1].flags, MB_ICONHAND);
  EXPECT_EQ(log[2].caption, "VR Palix");
  PalixClearMessageLog();
  EXPECT_TRUE(PalixGetMessageLog().empty());
}

TEST_F(MessageLog, DefaultAnswerIsTheDefaultButtonRows) {
  // With no MB_DEFBUTTON flag the first button is the default. MB_DEFBUTTON2 picks the second,
  // which is Cancel for MB_OKCANCEL and No for MB_YESNO.
  struct Row {
    UINT type;
    int answer;
  } rows[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
  };
  for (const Row& row : rows) EXPECT_EQ(MessageBoxA(nullptr, "t", "c", row.type), row.answer) << "type " << row.type;
}

TEST_F(MessageLog, ScriptedAnswersAreUsedInTurn) {
  PalixPushMessageBoxAnswer(IDNO);
  PalixPushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "a", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "b", "c", MB_YESNOCANCEL), IDCANCEL);
  // Both queued answers are used up by now, so the default button, Yes, answers again.
  EXPECT_EQ(MessageBoxA(nullptr, "c", "c", MB_YESNO), IDYES);
  EXPECT_EQ(PalixGetMessageLog()[1].answer, IDCANCEL);
}

TEST_F(MessageLog, EchoGoesToStderr) {
  PalixEchoMessagesToStderr(TRUE);
  testing::internal::CaptureStderr();
  MessageBoxA(nullptr, "Cannot open world", "VR Palix", MB_ICONEXCLAMATION);
  MessageBeep(0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"VR Palix\": Cannot open world"), std::string::npos) << err;
  EXPECT_NE(err.find("beep"), std::string::npos) << err;
  PalixEchoMessagesToStderr(FALSE);
  // A second capture, because GetCapturedStderr ended the first one.
  testing::internal::CaptureStderr();
  MessageBeep(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Writes "caption|text" into the std::string that context points to, so the test can see what the
// handler was given.
int Handler(void* context, HWND, LPCSTR text, LPCSTR caption, UINT) {
  *static_cast<std::string*>(context) = std::string(caption) + "|" + text;
  return IDRETRY;
}

TEST_F(MessageLog, AHandlerChoosesTheAnswer) {
  std::string seen;
  PalixSetMessageBoxHandler(Handler, &seen);
  EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_RETRYCANCEL), IDRETRY);
  // The null caption has been replaced by the default one before the handler is called, so the
  // handler can use it as a string.
  EXPECT_EQ(seen, std::string(PALIX_DEFAULT_CAPTION) + "|text");
  EXPECT_EQ(PalixGetMessageLog().at(0).answer, IDRETRY);
}

}  // namespace
