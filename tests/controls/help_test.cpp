// WinHelp requests are logged; headless nothing is opened, and on a desktop
// a request for a help document that is not there says so on stderr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win/controls.h"

namespace {

TEST(Help, RequestsAreLoggedWithFileCommandAndData) {
  PalixHelpLogClear();
  struct Row {
    const char* file;
    UINT command;
    ULONG_PTR data;
    BOOL result;
  } rows[] = {
      {"C:\\Velmire\\Help\\NPPalix.hlp", HELP_FINDER, 0, TRUE},
      {"NPPalix.hlp", HELP_CONTEXT, 0x20200, TRUE},
      {"", HELP_INDEX, 0, FALSE},
  };
  for (const Row& r : rows) EXPECT_EQ(WinHelpA(nullptr, r.file, r.command, r.data), r.result) << r.file;
  ASSERT_EQ(PalixHelpLogCount(), std::size(rows));
  for (UINT i = 0; i < std::size(rows); ++i) {
    PALIXHELPRECORD rec;
    ASSERT_TRUE(PalixHelpLogEntry(i, &rec));
    EXPECT_EQ(std::string(rec.file), rows[i].file);
    EXPECT_EQ(rec.command, rows[i].command);
    EXPECT_EQ(rec.data, rows[i].data);
  }
  PalixHelpLogClear();
  EXPECT_EQ(PalixHelpLogCount(), 0u);
}

// The window system takes itself for a desktop while this lives (the
// display is decided by the environment at each request; nothing here
// opens one).
class AsOnADesktop {
 public:
  AsOnADesktop() {
    Keep("PALIX_DISPLAY", forced_, had_forced_);
    Keep("DISPLAY", display_, had_display_);
    unsetenv("PALIX_DISPLAY");
    setenv("DISPLAY", ":palix-test", 1);
  }
  ~AsOnADesktop() {
    Restore("PALIX_DISPLAY", forced_, had_forced_);
    Restore("DISPLAY", display_, had_display_);
  }

 private:
  static void Keep(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    value = v ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had) setenv(name, value.c_str(), 1);
    else unsetenv(name);
  }
  std::string forced_, display_;
  bool had_forced_ = false, had_display_ = false;
};

TEST(Help, OnADesktopARequestWithoutADocumentPrintsOneLineNamingIt) {
  struct Row {
    const char* file;
    UINT command;
    ULONG_PTR data;
    const char* line;  // what stderr shows, or "" for nothing
    BOOL result;
  } rows[] = {
      {"/nonexistent/palix/NPPalix.hlp", HELP_FINDER, 0,
       "palix: help HELP_FINDER for \"/nonexistent/palix/NPPalix.hlp\": no help document there (none ships with "
       "the viewer)\n",
       FALSE},
      {"\\nonexistent\\NPPalix.hlp", HELP_CONTEXT, 0x200AE,
       "palix: help HELP_CONTEXT 0x200AE for \"\\nonexistent\\NPPalix.hlp\": no help document there (none ships "
       "with the viewer)\n",
       FALSE},
      {"", HELP_CONTEXT, 0x20200, "palix: help HELP_CONTEXT 0x20200 for \"\": no help file named\n", FALSE},
      {"/nonexistent/NPPalix.hlp", HELP_QUIT, 0, "", TRUE},  // closing help needs no document
  };
  PalixHelpLogClear();
  {
    AsOnADesktop desktop;
    for (const Row& r : rows) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(WinHelpA(nullptr, r.file, r.command, r.data), r.result) << r.file;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line) << r.file;
    }
  }
  EXPECT_EQ(PalixHelpLogCount(), std::size(rows));  // logged as well
  // Headless the log is all.
  testing::internal::CaptureStderr();
  WinHelpA(nullptr, "/nonexistent/NPPalix.hlp", HELP_FINDER, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  PalixHelpLogClear();
}

}  // namespace
