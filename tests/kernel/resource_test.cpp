/*
 * Checks lookups of strings and binary resources, first against what the program carries itself
 * and then with an extra table registered on top. The fixture registers kTable and kStrings before
 * each of its tests and removes them afterwards by the address of kTable. A lookup goes from
 * FindResourceA to a handle and from there through LoadResource and LockResource to the bytes,
 * which are compared by address, so returning a copy would fail.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Resources, TheApplicationTitleIsInTheStringTable) {
  char buf[64];
  EXPECT_EQ(LoadStringA(nullptr, 57344, buf, sizeof buf), 8);
  EXPECT_STREQ(buf, "VR Palix");
  // A short buffer takes what fits, terminated.
  EXPECT_EQ(LoadStringA(nullptr, 57344, buf, 3), 2);
  EXPECT_STREQ(buf, "VR");
  // An id without a string returns 0 and still empties the buffer, which held "VR" until now.
  EXPECT_EQ(LoadStringA(nullptr, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LoadStringA(nullptr, 57344, buf, 0), 0);
}

// The final 0 of each array is left out of the size given in kTable: kPalette has five bytes but
// is registered as 4.
const BYTE kPalette[] = {1, 2, 3, 4, 0};
const BYTE kDialog[] = {5, 6, 0};
const BYTE kNamed[] = {7, 0};
const BYTE kBitmap[] = {8, 9, 10, 0};
const PalixResource kTable[] = {
    {"PAL", 0, nullptr, 170, kPalette, 4},
    {nullptr, 5, nullptr, 170, kDialog, 2},  // RT_DIALOG with the same id
    {nullptr, 2, "LOGO", 0, kNamed, 1},      // a named RT_BITMAP
    {nullptr, 2, nullptr, 183, kBitmap, 3},
};
const PalixString kStrings[] = {{1000, "Ahead"}, {57344, "Overridden"}};

class RegisteredTable : public ::testing::Test {
 protected:
  void SetUp() override { PalixRegisterResources(kTable, 4, kStrings, 2); }
  void TearDown() override { PalixUnregisterResources(kTable); }
};

TEST_F(RegisteredTable, FindByTypeAndIdRows) {
  // Null data marks a lookup that must fail, and only then is error compared. "#2" is read as the
  // number 2: as a name it finds no bitmap, since the bitmaps here are "LOGO" and 183, while as a
  // type it means RT_BITMAP.
  struct Row {
    LPCSTR name;
    LPCSTR type;
    const BYTE* data;
    DWORD size;
    DWORD error;
  } rows[] = {
      {MAKEINTRESOURCE(170), "PAL", kPalette, 4, 0},
      {MAKEINTRESOURCE(170), "pal", kPalette, 4, 0},
      {MAKEINTRESOURCE(170), RT_DIALOG, kDialog, 2, 0},
      {"#170", "PAL", kPalette, 4, 0},
      {"logo", RT_BITMAP, kNamed, 1, 0},
      {"#2", RT_BITMAP, nullptr, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCE(183), "#2", kBitmap, 3, 0},
      {MAKEINTRESOURCE(171), "PAL", nullptr, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCE(170), RT_ACCELERATOR, nullptr, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},  // a type nothing ships
      {MAKEINTRESOURCE(170), "PALETTE", nullptr, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  int i = 0;
  for (const Row& row : rows) {
    HRSRC found = FindResourceA(nullptr, row.name, row.type);
    if (!row.data) {
      EXPECT_EQ(found, nullptr) << "row " << i;
      EXPECT_EQ(GetLastError(), row.error) << "row " << i;
    } else {
      ASSERT_NE(found, nullptr) << "row " << i;
      HGLOBAL loaded = LoadResource(nullptr, found);
      EXPECT_EQ(LockResource(loaded), row.data) << "row " << i;
      EXPECT_EQ(SizeofResource(nullptr, found), row.size) << "row " << i;
    }
    ++i;
  }
}

TEST_F(RegisteredTable, LaterTablesComeFirstAndUnregisteringRemovesThem) {
  char buf[32];
  LoadStringA(nullptr, 57344, buf, sizeof buf);
  EXPECT_STREQ(buf, "Overridden");
  EXPECT_EQ(LoadStringA(nullptr, 1000, buf, sizeof buf), 5);
  PalixUnregisterResources(kTable);
  LoadStringA(nullptr, 57344, buf, sizeof buf);
  EXPECT_STREQ(buf, "VR Palix");
  // The module's own "PAL" 170 (the shared palette) shows through again.
  HRSRC module = FindResourceA(nullptr, MAKEINTRESOURCE(170), "PAL");
  EXPECT_TRUE(module == nullptr || LockResource(LoadResource(nullptr, module)) != kPalette);
  PalixRegisterResources(kTable, 4, kStrings, 2);  // for TearDown
}

TEST_F(RegisteredTable, ForeignHandlesAreRefused) {
  // The copy has the same contents as a registered row, so only its address can give it away.
  PalixResource stray = kTable[0];
  HRSRC fake = reinterpret_cast<HRSRC>(&stray);
  EXPECT_EQ(LoadResource(nullptr, fake), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, fake), 0u);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

}  // namespace
