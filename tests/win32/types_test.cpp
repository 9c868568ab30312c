#include <windows.h>

#include <gtest/gtest.h>

// The program stores pointers in message parameters and results; the Windows
// integer types must keep their 32-bit widths.
TEST(Win32Types, PointerCarryingTypesArePointerSized) {
  EXPECT_EQ(sizeof(WPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(LPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(LRESULT), sizeof(void*));
  EXPECT_EQ(sizeof(DWORD_PTR), sizeof(void*));
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(WORD), 2u);
}

TEST(Win32Types, PackingMacros) {
  LPARAM lp = MAKELPARAM(-5, 300);
  EXPECT_EQ((short)LOWORD(lp), -5);
  EXPECT_EQ(HIWORD(lp), 300);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
