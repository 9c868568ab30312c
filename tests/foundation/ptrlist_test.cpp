/*
 * Exercises two linked lists: one that holds plain pointers and is walked through positions, and
 * one whose links are objects the list itself frees. Most tests fill a small list with addresses
 * from one static array and compare a forward walk with the expected sequence; some also walk back
 * from the tail, so that both directions of linking are covered. A longer test drives the pointer
 * list and a std::vector through the same pseudo-random steps and compares them after each round.
 * Who owns the entries is shown by static counters that constructors raise and destructors lower.
 */
#include "foundation/VmPtrList.h"
#include "foundation/VmSList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the addresses of these ints matter; their values are not read. Item(7) is never added to a
// list, so it serves as the pointer that Find must miss.
int g_items[8];
void* Item(int i) { return &g_items[i]; }

// GetNext returns the entry at pos and moves pos on, to null after the tail, which ends the loop.
// An empty list starts at null and gives an empty vector.
std::vector<void*> Contents(const VmPtrList& list) {
  std::vector<void*> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

TEST(VmPtrList, AddHeadAndTailKeepOrder) {
  VmPtrList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  list.AddTail(Item(1));
  list.AddTail(Item(2));
  list.AddHead(Item(0));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Contents(list), (std::vector<void*>{Item(0), Item(1), Item(2)}));
  EXPECT_EQ(list.GetHead(), Item(0));
  EXPECT_EQ(list.GetAt(list.GetTailPosition()), Item(2));
}

TEST(VmPtrList, FindIndexRows) {
  VmPtrList list;
  for (int i = 0; i < 4; ++i) list.AddTail(Item(i));
  struct Row {
    int n;
    void* expected;
  } rows[] = {{0, Item(0)}, {3, Item(3)}, {4, nullptr}, {-1, nullptr}, {100, nullptr}};
  for (const Row& row : rows) {
    POSITION pos = list.FindIndex(row.n);
    // An index outside the list gives a null position, so GetAt is called only for a real entry
    // and a miss compares as nullptr.
    void* got = pos ? list.GetAt(pos) : nullptr;
    EXPECT_EQ(got, row.expected) << "n = " << row.n;
  }
}

TEST(VmPtrList, FindIndexZeroOfOneEntryIsHead) {
  VmPtrList list;
  POSITION head = list.AddTail(Item(5));
  EXPECT_EQ(list.FindIndex(0), head);
  EXPECT_EQ(list.FindIndex(1), nullptr);
}

TEST(VmPtrList, FindWithStartReturnsOnlyLaterMatches) {
  VmPtrList list;
  // The same pointer goes in twice and makes two entries. A search with a start position begins
  // after that position, so from first it finds second, and from second it finds nothing.
  POSITION first = list.AddTail(Item(1));
  list.AddTail(Item(2));
  POSITION second = list.AddTail(Item(1));
  EXPECT_EQ(list.Find(Item(1)), first);
  EXPECT_EQ(list.Find(Item(1), first), second);
  EXPECT_EQ(list.Find(Item(1), second), nullptr);
  EXPECT_EQ(list.Find(Item(7)), nullptr);
}

TEST(VmPtrList, RemoveOnlyEntryLeavesEmptyList) {
  VmPtrList list;
  list.AddTail(Item(3));
  EXPECT_EQ(list.RemoveHead(), Item(3));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  // Adding to a list that has been emptied must set both ends again: the entry goes in at the head
  // and is taken out at the tail.
  list.AddHead(Item(4));
  EXPECT_EQ(list.RemoveTail(), Item(4));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(VmPtrList, RemoveAtEachPlace) {
  struct Row {
    int remove;
    std::vector<int> left;
  } rows[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
  for (const Row& row : rows) {
    VmPtrList list;
    for (int i = 0; i < 3; ++i) list.AddTail(Item(i));
    list.RemoveAt(list.FindIndex(row.remove));
    std::vector<void*> expected;
    for (int i : row.left) expected.push_back(Item(i));
    EXPECT_EQ(Contents(list), expected) << "removed index " << row.remove;
    // The ends stay consistent: walking back from the tail gives the reverse.
    std::vector<void*> back;
    // Each entry is put in front of those already seen, which turns the backward walk round so it
    // can be compared with the same expected sequence.
    for (POSITION pos = list.GetTailPosition(); pos;) back.insert(back.begin(), list.GetPrev(pos));
    EXPECT_EQ(back, expected) << "removed index " << row.remove;
  }
}

TEST(VmPtrList, RemoveAtDuringIterationKeepsGoing) {
  VmPtrList list;
  for (int i = 0; i < 5; ++i) list.AddTail(Item(i));
  std::vector<void*> seen;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // GetNext moves pos on before the entry is removed, so the walk never stands on a deleted
    // entry. For Item(4), the tail, pos is already null by then.
    POSITION here = pos;
    void* data = list.GetNext(pos);
    seen.push_back(data);
    if (data == Item(1) || data == Item(4)) list.RemoveAt(here);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(Contents(list), (std::vector<void*>{Item(0), Item(2), Item(3)}));
}

// A list that deleted its entries would lower alive below 2. The test tries both ways of dropping
// entries, the destructor and RemoveAll.
struct Tracked {
  static int alive;
  Tracked() { ++alive; }
  ~Tracked() { --alive; }
};
int Tracked::alive = 0;

TEST(VmPtrList, DestroyingListLeavesObjectsAlone) {
  Tracked a, b;
  {
    VmTypedPtrList<Tracked> list;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.GetHead(), &a);
  }
  {
    VmPtrList list;
    list.AddTail(&a);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
  }
  EXPECT_EQ(Tracked::alive, 2);
}

TEST(VmPtrList, GetNextByReferenceChangesData) {
  VmPtrList list;
  POSITION pos = list.AddTail(Item(0));
  POSITION it = pos;
  // GetNext returns a reference to the stored pointer, so the assignment writes into the list. It
  // moves only the copy, and pos still names the changed entry.
  list.GetNext(it) = Item(6);
  EXPECT_EQ(list.GetAt(pos), Item(6));
}

// Lists of every size (their links are made in growing runs and reused
// once removed) against a plain sequence: added at either end, removed at
// either end and in the middle, emptied and filled again.
TEST(VmPtrList, ListsOfManyEntriesKeepTheirOrderThroughAddsAndRemoves) {
  const int sizes[] = {1, 2, 3, 5, 40, 300, 1000};
  std::vector<int> values(2000);
  for (int size : sizes) {
    VmPtrList list;
    std::vector<void*> model;
    unsigned state = 1996u + unsigned(size);
    // The low bits of such a generator repeat after very few steps, the lowest simply alternating,
    // so the shift drops eight of them before the remainders are taken. The seed depends only on
    // the size, so a failure can be repeated.
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 3; ++round) {
      while (int(model.size()) < size) {
        void* item = &values[next() % values.size()];
        if (next() % 2) {
          list.AddTail(item);
          model.push_back(item);
        } else {
          list.AddHead(item);
          model.insert(model.begin(), item);
        }
      }
      // Shrinks to a third: 40 entries stop at 13, while sizes 1 and 2 go down to nothing. The
      // model is not empty inside the loop, so the remainder below is well defined.
      while (int(model.size()) > size / 3) {
        const unsigned kind = next() % 3;
        if (kind == 0) {
          EXPECT_EQ(list.RemoveHead(), model.front()) << "size " << size;
          model.erase(model.begin());
        } else if (kind == 1) {
          EXPECT_EQ(list.RemoveTail(), model.back()) << "size " << size;
          model.pop_back();
        } else {
          const int at = int(next() % model.size());
          list.RemoveAt(list.FindIndex(at));
          model.erase(model.begin() + at);
        }
      }
      ASSERT_EQ(list.GetCount(), int(model.size())) << "size " << size;
      EXPECT_EQ(Contents(list), model) << "size " << size << ", round " << round;
      std::vector<void*> back;
      for (POSITION pos = list.GetTailPosition(); pos;) back.insert(back.begin(), list.GetPrev(pos));
      EXPECT_EQ(back, model) << "size " << size << ", round " << round;
      // Round 1 starts from the third that round 0 left, and round 2 from a list cleared by
      // RemoveAll.
      if (round == 1) {
        list.RemoveAll();
        model.clear();
      }
    }
  }
}

struct IntLink : VmSListLink {
  explicit IntLink(int v) : value(v) { ++alive; }
  ~IntLink() override { --alive; }
  int value;
  static int alive;
};
int IntLink::alive = 0;

TEST(VmSList, PushPopAtHeadAndFreeOnDestruction) {
  {
    VmSList list;
    list.AddHead(new IntLink(1));
    list.AddHead(new IntLink(2));
    list.AddTail(new IntLink(0));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(static_cast<IntLink*>(list.GetHead())->value, 2);
    EXPECT_EQ(static_cast<IntLink*>(list.GetTail())->value, 0);
    // RemoveHead hands the link to the caller, who must delete it. The two links still in the list
    // are deleted by its destructor, which brings alive back to 0.
    VmSListLink* top = list.RemoveHead();
    EXPECT_EQ(static_cast<IntLink*>(top)->value, 2);
    delete top;
    EXPECT_EQ(list.GetCount(), 2);
  }
  EXPECT_EQ(IntLink::alive, 0);
}

}  // namespace
