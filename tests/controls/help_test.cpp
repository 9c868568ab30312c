// WinHelp requests are logged; headless nothing is opened.
#include <gtest/gtest.h>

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

}  // namespace
