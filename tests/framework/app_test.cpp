/*
 * Checks the application object, message boxes and file dialogs with nobody at the screen. A
 * global application object is built and initialised before the tests run. Answers for boxes and
 * dialogs are queued first, and the calls that would otherwise wait for a user consume them in
 * order. With no answer queued, a box gives IDOK and a dialog IDCANCEL.
 */
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Palix Framework Test") {}
  BOOL InitInstance() override {
    ++initCount;
    return TRUE;
  }
  int initCount = 0;
};

// At namespace scope, because constructing a CWinApp is what registers it as the object AfxGetApp
// returns.
TestApp theApp;

TEST(CWinAppTest, StartsOnceTheModulesObjectsAreBuilt) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(theApp.initCount, 1);
  EXPECT_STREQ(AfxGetAppName(), "Palix Framework Test");
  EXPECT_NE(AfxGetInstanceHandle(), (HINSTANCE)NULL);
}

TEST(CWinAppTest, MessageBoxesCarryTheTitle) {
  PalixClearMessageLog();
  // Just one answer is queued, so the first box returns IDCANCEL even though it has only an OK
  // button, and the second falls back to IDOK.
  PalixPushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(AfxMessageBox("Failed to get URL : http://h/a.gif", MB_ICONINFORMATION | MB_OK), IDCANCEL);
  EXPECT_EQ(AfxMessageBox("second"), IDOK);
  std::vector<PalixMessageRecord> log = PalixGetMessageLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "Failed to get URL : http://h/a.gif");
  EXPECT_EQ(log[0].caption, "Palix Framework Test");
  EXPECT_EQ(log[0].flags, (UINT)(MB_ICONINFORMATION | MB_OK));
  EXPECT_EQ(log[1].caption, "Palix Framework Test");
}

TEST(CFileDialogTest, AnswersCancelUnlessScripted) {
  AfxResetFileDialogScript();
  CFileDialog unscripted(TRUE);
  EXPECT_EQ(unscripted.DoModal(), IDCANCEL);

  std::string existing = std::string(testing::TempDir()) + "/pick_" + std::to_string(getpid()) + ".BMP";
  // Creates an empty file, because the first row asks for a path that exists.
  std::fclose(std::fopen(existing.c_str(), "w"));
  struct Row {
    int answer;
    std::string path;
    DWORD flags;
    int result;
  } rows[] = {
      {IDOK, existing, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, IDOK},
      {IDOK, existing + ".gone", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, IDCANCEL},
      {IDOK, existing + ".new", OFN_HIDEREADONLY, IDOK},
      {IDCANCEL, existing, OFN_HIDEREADONLY, IDCANCEL},
  };
  // All four answers are queued before the first dialog opens, so the next loop also checks their
  // order.
  for (const Row& r : rows) AfxScriptFileDialog(r.answer, r.path.c_str());
  for (const Row& r : rows) {
    CFileDialog d(TRUE, NULL, NULL, r.flags, "Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||");
    EXPECT_EQ(d.DoModal(), r.result) << r.path;
    if (r.result == IDOK) {
      EXPECT_EQ(std::string(d.GetPathName()), r.path);
    }
  }
  // One unscripted dialog and four rows make 5, so cancelled dialogs count too.
  EXPECT_EQ(AfxGetFileDialogCount(), 5);
  CFileDialog d(TRUE);
  // The dot in the directory name must not be taken for the start of the extension.
  AfxScriptFileDialog(IDOK, "/x/dir.d/name.ext");
  ASSERT_EQ(d.DoModal(), IDOK);
  EXPECT_STREQ(d.GetFileName(), "name.ext");
  EXPECT_STREQ(d.GetFileExt(), "ext");
  EXPECT_STREQ(d.GetFileTitle(), "name");
  std::remove(existing.c_str());
}

}  // namespace
