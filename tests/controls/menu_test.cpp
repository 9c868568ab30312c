// Menus as data: items, check marks, grey items and changed texts.
#include <gtest/gtest.h>

#include <string>

#include "win/controls.h"

namespace {

// Exercises menus through their handles alone, with no window: lookup, state, text, insertion,
// deletion and the life of a handle. Each test starts from a fresh bar with one popup of four
// entries, whose ids and positions the expectations repeat. The bar owns the popup, so TearDown
// destroys only the bar. Text reads the string of an item found by position or by command, as the
// flags say, and gives an empty string when there is none.
std::string Text(HMENU menu, UINT item, UINT flags) {
  char buf[64];
  int n = GetMenuStringA(menu, item, buf, sizeof buf, flags);
  return std::string(buf, n > 0 ? size_t(n) : 0);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_ = CreateMenu();
    popup_ = CreatePopupMenu();
    AppendMenuA(popup_, MF_STRING, 32807, "&Walk\tCtrl+Shift+W");
    AppendMenuA(popup_, MF_STRING, 32808, "&Fly\tCtrl+Shift+F");
    AppendMenuA(popup_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(popup_, MF_STRING, 32800, "Headlight");
    // With MF_POPUP the id argument carries the popup's handle instead of a command.
    AppendMenuA(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), "Popup");
  }
  void TearDown() override { DestroyMenu(bar_); }
  HMENU bar_ = nullptr, popup_ = nullptr;
};

TEST_F(MenuTest, ItemsAreReachableByPositionAndCommand) {
  EXPECT_EQ(GetSubMenu(bar_, 0), popup_);
  EXPECT_EQ(GetSubMenu(bar_, 1), nullptr);
  EXPECT_EQ(GetMenuItemCount(popup_), 4);
  // The separator takes up a position of its own and reports id 0 and an empty text.
  struct Row {
    int position;
    UINT id;
    const char* text;
  } rows[] = {{0, 32807, "&Walk\tCtrl+Shift+W"}, {1, 32808, "&Fly\tCtrl+Shift+F"}, {2, 0, ""}, {3, 32800, "Headlight"}};
  for (const Row& r : rows) {
    EXPECT_EQ(GetMenuItemID(popup_, r.position), r.id) << r.position;
    EXPECT_EQ(Text(popup_, r.position, MF_BYPOSITION), r.text) << r.position;
  }
  EXPECT_EQ(GetMenuState(popup_, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
  // An item that opens a popup has no command id, which is reported as -1.
  EXPECT_EQ(GetMenuItemID(bar_, 0), UINT(-1));
  // For such an item the low byte holds the flags and the high byte the number of entries in its
  // popup: four entries give 4 << 8, or 0x400.
  EXPECT_EQ(GetMenuState(bar_, 0, MF_BYPOSITION), UINT(MF_POPUP | (4 << 8)));
  // By command the popups of a bar are searched too.
  EXPECT_EQ(Text(bar_, 32808, MF_BYCOMMAND), "&Fly\tCtrl+Shift+F");
  EXPECT_EQ(GetMenuState(popup_, 4711, MF_BYCOMMAND), UINT(-1));
}

TEST_F(MenuTest, CheckAndEnableReportThePreviousState) {
  EXPECT_EQ(CheckMenuItem(popup_, 32807, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(popup_, 32807, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(GetMenuState(popup_, 32807, MF_BYCOMMAND), UINT(MF_CHECKED));
  // Position 0 is the item with id 32807, so a change made by position must show when the state is
  // read by command.
  EXPECT_EQ(CheckMenuItem(popup_, 0, MF_BYPOSITION | MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(GetMenuState(popup_, 32807, MF_BYCOMMAND), UINT(MF_UNCHECKED));

  EXPECT_EQ(EnableMenuItem(popup_, 32808, MF_BYCOMMAND | MF_GRAYED), BOOL(MF_ENABLED));
  EXPECT_EQ(GetMenuState(popup_, 32808, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(popup_, 32808, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
  // A missing item gives -1, which differs from MF_ENABLED and MF_UNCHECKED, both 0.
  EXPECT_EQ(EnableMenuItem(popup_, 1234, MF_BYCOMMAND | MF_GRAYED), BOOL(-1));
  EXPECT_EQ(CheckMenuItem(popup_, 1234, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
}

TEST_F(MenuTest, ModifyChangesTextAndKeepsThePlace) {
  // The first 32800 finds the item and the second is the id it gets; the flags set its new state,
  // so the check mark has to be given here.
  ASSERT_TRUE(ModifyMenuA(popup_, 32800, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 32800, "Headlight ( 100% )"));
  EXPECT_EQ(Text(popup_, 3, MF_BYPOSITION), "Headlight ( 100% )");
  EXPECT_EQ(GetMenuItemID(popup_, 3), 32800u);
  EXPECT_EQ(GetMenuState(popup_, 32800, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_FALSE(ModifyMenuA(popup_, 999, MF_BYCOMMAND, 999, "x"));
}

TEST_F(MenuTest, DestroyedHandlesAreRefused) {
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 1, "One");
  EXPECT_TRUE(IsMenu(m));
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(IsMenu(m));
  EXPECT_EQ(GetMenuItemCount(m), -1);
  EXPECT_FALSE(DestroyMenu(m));
  // The slot is reused under a new generation: the old handle stays dead.
  HMENU again = CreatePopupMenu();
  EXPECT_NE(again, m);
  EXPECT_FALSE(IsMenu(m));
  DestroyMenu(again);
  // Destroying the bar destroys its popups.
  HMENU popup = popup_;
  DestroyMenu(bar_);
  // Keeps TearDown from passing on a handle that is already destroyed.
  bar_ = nullptr;
  EXPECT_FALSE(IsMenu(popup));
}

TEST_F(MenuTest, InsertAndDelete) {
  // The new item goes in front of the one named: Walk, Examine, Fly, separator, Headlight.
  // Deleting position 0 then removes Walk, which leaves four entries with Examine first.
  EXPECT_TRUE(InsertMenuA(popup_, 32808, MF_BYCOMMAND | MF_STRING, 32806, "&Examine"));
  EXPECT_EQ(GetMenuItemID(popup_, 1), 32806u);
  EXPECT_TRUE(DeleteMenu(popup_, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemID(popup_, 0), 32806u);
  EXPECT_EQ(GetMenuItemCount(popup_), 4);
}

}  // namespace
