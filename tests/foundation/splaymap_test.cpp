/*
 * Checks self-adjusting search trees with number keys and with text keys. A lookup reshapes the
 * tree even when it finds nothing, leaving the last node it reached at the root, so the tests read
 * the root key to learn how keys are ordered. Lookups in the plain maps return a pointer to the
 * stored value, or null; the typed map returns the object pointer itself and hands each value to a
 * release functor when it is destroyed.
 */
#include "foundation/VmSplayMap.h"
#include "foundation/VmStringSplayMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VmSplayMap, LookupOnEmptyMapFindsNothing) {
  VmSplayMap map;
  EXPECT_EQ(map.Lookup(1), nullptr);
  EXPECT_TRUE(map.IsEmpty());
}

TEST(VmSplayMap, LookupBringsTheKeyToTheRoot) {
  VmSplayMap map;
  for (DWORD k : {1u, 2u, 3u}) map.Insert(k, k * 10);
  // An insert leaves the new key at the root, so the last of the three is there before any lookup.
  EXPECT_EQ(map.GetRootKey(), 3u);
  ASSERT_NE(map.Lookup(1), nullptr);
  EXPECT_EQ(map.GetRootKey(), 1u);
  for (DWORD k : {1u, 2u, 3u}) {
    DWORD_PTR* v = map.Lookup(k);
    ASSERT_NE(v, nullptr) << k;
    EXPECT_EQ(*v, k * 10) << k;
  }
}

TEST(VmSplayMap, ValuesHoldPointers) {
  VmSplayMap map;
  int object = 0;
  map.Insert(0xFF112233u, reinterpret_cast<DWORD_PTR>(&object));
  DWORD_PTR* v = map.Lookup(0xFF112233u);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(reinterpret_cast<int*>(*v), &object);
}

// A search for a key below every key ends at the smallest, above every key at
// the largest: with unsigned order, a key with the top bit set is the largest.
TEST(VmSplayMap, KeysCompareAsUnsignedNumbers) {
  VmSplayMap map;
  // 2147483648 has only the top bit set; compared as signed it would be negative and sort below 1.
  for (DWORD k : {5u, 2147483648u, 1u}) map.Insert(k, 0);
  struct Row {
    DWORD probe;
    // The key at which the search ends. Probe 0 is repeated after the tree has been reshaped, to
    // show that the answer does not depend on its shape.
    DWORD root;
  } rows[] = {{0, 1}, {4294967295u, 2147483648u}, {0, 1}, {2147483648u, 2147483648u}, {1, 1}};
  for (const Row& row : rows) {
    map.Lookup(row.probe);
    EXPECT_EQ(map.GetRootKey(), row.root) << "probe " << row.probe;
  }
}

TEST(VmSplayMap, RemoveRows) {
  VmSplayMap map;
  for (DWORD k : {10u, 20u, 30u, 40u}) map.Insert(k, k);
  map.Remove(25);  // missing: only the shape changes
  for (DWORD k : {10u, 20u, 30u, 40u}) EXPECT_NE(map.Lookup(k), nullptr) << k;
  map.Remove(20);
  EXPECT_EQ(map.Lookup(20), nullptr);
  for (DWORD k : {10u, 30u, 40u}) EXPECT_NE(map.Lookup(k), nullptr) << k;

  VmSplayMap one;
  one.Insert(7, 1);
  one.Remove(7);
  EXPECT_TRUE(one.IsEmpty());
}

TEST(VmSplayMap, DuplicateInsertAddsASecondEntry) {
  VmSplayMap map;
  map.Insert(7, 1);
  map.Insert(7, 2);
  // Takes out one of the two entries with this key. Which value stays is not checked.
  map.Remove(7);
  ASSERT_NE(map.Lookup(7), nullptr);
  map.Remove(7);
  EXPECT_TRUE(map.IsEmpty());
}

TEST(VmSplayMap, EmptyingByRootKeyEndsEmpty) {
  VmSplayMap map;
  // 101 is prime, so the keys are 100 different numbers in scattered order; k = 3 gives 111 % 101
  // = 10.
  for (DWORD k = 0; k < 100; ++k) map.Insert((k * 37) % 101, k);
  int removed = 0;
  while (!map.IsEmpty()) {
    // The root key is always present, so each pass removes exactly one entry and the loop ends.
    map.Remove(map.GetRootKey());
    ++removed;
  }
  EXPECT_EQ(removed, 100);
}

// Ascending inserts leave a chain as deep as the map; freeing it must not
// recurse once per level.
TEST(VmSplayMap, DeepChainIsFreedWithoutRecursion) {
  VmSplayMap map;
  // Each new largest key becomes the root with the whole older tree on its left, so every insert
  // adds a level.
  for (DWORD k = 1; k <= 1000000; ++k) map.Insert(k, k);
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  for (DWORD k = 1; k <= 1000000; ++k) map.Insert(k, k);
  // ... and the destructor frees the second chain the same way.
}

struct Counted {
  static std::vector<int> released;
  int id;
};
std::vector<int> Counted::released;

struct ReleaseCounted {
  // Only notes the id, because the objects live on the test's stack and must not be deleted.
  void operator()(Counted* c) const { Counted::released.push_back(c->id); }
};

TEST(VmTypedSplayMap, DestructorReleasesEveryValueOneByOne) {
  Counted a{1}, b{2}, c{3};
  Counted::released.clear();
  {
    VmTypedSplayMap<Counted, ReleaseCounted> map;
    map.Insert(0xFF0000FFu, &a);
    map.Insert(0xFF00FF00u, &b);
    map.Insert(0xFFFF0000u, &c);
    EXPECT_EQ(map.Lookup(0xFF00FF00u), &b);
    EXPECT_EQ(map.Lookup(0x12345678u), nullptr);
  }
  // The order of release is left open, so the ids are sorted before they are compared.
  std::sort(Counted::released.begin(), Counted::released.end());
  EXPECT_EQ(Counted::released, (std::vector<int>{1, 2, 3}));
}

TEST(VmStringSplayMap, TextKeysAreCopiedAndOrderedAsBytes) {
  VmStringSplayMap map;
  {
    std::string temporary = "http://a/world.wrl";
    map.Insert(temporary.c_str(), 1);
  }
  map.Insert("z", 2);
  map.Insert("\xE9t\xE9", 3);  // high bytes order above ASCII
  ASSERT_NE(map.Lookup("http://a/world.wrl"), nullptr);
  EXPECT_EQ(*map.Lookup("http://a/world.wrl"), 1u);
  EXPECT_EQ(map.Lookup("http://a/world"), nullptr);
  // This probe lies above every key and ends at the largest. With signed bytes \xE9 would be
  // negative, and "z" would be the largest instead.
  map.Lookup("\xFF");
  EXPECT_STREQ(map.GetRootKey(), "\xE9t\xE9");
  map.Lookup("");
  EXPECT_STREQ(map.GetRootKey(), "http://a/world.wrl");
  map.Remove("z");
  EXPECT_EQ(map.Lookup("z"), nullptr);
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
}

}  // namespace
