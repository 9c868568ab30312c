// The 3D view's key map: the fourteen default bindings, lookups by key and
// mask and by name, and rebinding.
#include "shell/VmKeyMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Binding {
  int key;
  int modifiers;
  const char* name;
  int id;
};

// The default table, in the order the view adds it.
const Binding kDefaults[] = {
    {0x26, 0, "Forward", 1},    {0x28, 0, "Backward", 2},   {0x25, 0, "Turn left", 7},
    {0x27, 0, "Turn right", 8}, {0x26, 1, "Up", 5},         {0x28, 1, "Down", 6},
    {0x25, 1, "Left", 3},       {0x27, 1, "Right", 4},      {0x26, 2, "Turn up", 9},
    {0x28, 2, "Turn down", 10}, {0x25, 2, "Roll left", 11}, {0x27, 2, "Roll right", 12},
    {0x6B, 0, "Faster", 13},    {0x6D, 0, "Slower", 14},
};

VmKeyMap* Defaults() {
  auto* map = new VmKeyMap;
  map->SetDefaultBindings();
  return map;
}

TEST(KeyMap, DefaultBindingsInTheirOrder) {
  VmKeyMap map;
  map.SetDefaultBindings();
  ASSERT_EQ(map.GetCount(), 14);
  POSITION pos = map.GetHeadPosition();
  for (const Binding& want : kDefaults) {
    ASSERT_NE(pos, nullptr);
    const VmKeyBinding* b = map.GetNext(pos);
    EXPECT_EQ(b->m_key, want.key) << want.name;
    EXPECT_EQ(b->m_modifiers, want.modifiers) << want.name;
    EXPECT_STREQ(b->m_name, want.name);
    EXPECT_EQ(b->m_id, want.id) << want.name;
  }
  EXPECT_EQ(pos, nullptr);
}

TEST(KeyMap, EveryDefaultKeyFindsItsBinding) {
  VmKeyMap map;
  map.SetDefaultBindings();
  for (const Binding& want : kDefaults) {
    POSITION pos = map.FindByKey(want.key, want.modifiers);
    ASSERT_NE(pos, nullptr) << want.name;
    EXPECT_STREQ(map.GetAt(pos)->m_name, want.name);
    EXPECT_EQ(map.GetAt(pos)->m_id, want.id) << want.name;
    EXPECT_EQ(map.FindByName(want.name), pos) << want.name;
  }
}

// Keys that have no binding go on to default processing.
TEST(KeyMap, UnboundKeysFindNothing) {
  VmKeyMap map;
  map.SetDefaultBindings();
  struct Row {
    const char* what;
    int key;
    int modifiers;
  } rows[] = {
      {"Ctrl+Shift+Up (mask 3)", VK_UP, 3},
      {"Ctrl+Shift+Left", VK_LEFT, kVmModShift | kVmModCtrl},
      {"main keyboard + (VK_OEM_PLUS)", 0xBB, 0},
      {"main keyboard - (VK_OEM_MINUS)", 0xBD, 0},
      {"Shift+keypad +", VK_ADD, kVmModShift},
      {"Ctrl+keypad -", VK_SUBTRACT, kVmModCtrl},
      {"Page up", VK_PRIOR, 0},
      {"letter B with Ctrl", 'B', kVmModCtrl},
      {"Up with an unknown mask bit", VK_UP, 4},
  };
  for (const Row& row : rows) EXPECT_EQ(map.FindByKey(row.key, row.modifiers), nullptr) << row.what;
}

TEST(KeyMap, NamesAreComparedExactly) {
  VmKeyMap map;
  map.SetDefaultBindings();
  EXPECT_EQ(map.FindByName("forward"), nullptr);
  EXPECT_EQ(map.FindByName("Turn Left"), nullptr);
  EXPECT_EQ(map.FindByName("Forward "), nullptr);
  EXPECT_EQ(map.FindByName(""), nullptr);
  EXPECT_NE(map.FindByName("Turn left"), nullptr);
}

TEST(KeyMap, RebindingANameMovesItWithoutAddingARow) {
  VmKeyMap map;
  map.SetDefaultBindings();
  POSITION forward = map.FindByName("Forward");
  map.SetBinding('W', 0, "Forward", kVmCmdForward);
  EXPECT_EQ(map.GetCount(), 14);
  EXPECT_EQ(map.FindByName("Forward"), forward);  // in place, still the first row
  EXPECT_EQ(map.FindByKey('W', 0), forward);
  EXPECT_EQ(map.FindByKey(VK_UP, 0), nullptr);
  // The id is replaced too.
  map.SetBinding(VK_UP, 0, "Forward", kVmCmdFaster);
  EXPECT_EQ(map.GetAt(map.FindByKey(VK_UP, 0))->m_id, kVmCmdFaster);
  EXPECT_EQ(map.GetCount(), 14);
}

TEST(KeyMap, NewNamesAreAppendedAndTheFirstMatchingKeyWins) {
  VmKeyMap map;
  map.SetDefaultBindings();
  map.SetBinding(VK_UP, 0, "Jump", kVmCmdUp);
  ASSERT_EQ(map.GetCount(), 15);
  // Appended at the tail: the earlier "Forward" binding still answers Up.
  EXPECT_STREQ(map.GetAt(map.FindByKey(VK_UP, 0))->m_name, "Forward");
  POSITION pos = map.GetHeadPosition();
  const VmKeyBinding* last = nullptr;
  while (pos) last = map.GetNext(pos);
  EXPECT_STREQ(last->m_name, "Jump");
  // Filling the defaults again adds nothing: every name is there already.
  map.SetDefaultBindings();
  EXPECT_EQ(map.GetCount(), 15);
}

TEST(KeyMap, AnEmptyMapFindsNothing) {
  VmKeyMap map;
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.FindByKey(VK_UP, 0), nullptr);
  EXPECT_EQ(map.FindByName("Forward"), nullptr);
}

// The map owns its bindings (the leak checker watches this one).
TEST(KeyMap, DestroyingTheMapFreesItsBindings) {
  VmKeyMap* map = Defaults();
  map->SetBinding('Q', 0, "Quit", 99);
  delete map;
  VmSerializable* asBase = Defaults();
  delete asBase;  // through the base's virtual destructor
}

}  // namespace
