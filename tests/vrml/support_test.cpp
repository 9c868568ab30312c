// The reader's storage kit: texts, interned names, hash tables, pointer lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrml_test_util.h"

namespace {

TEST(QvText, InlineUpTo30Characters)
{
    struct Row {
        size_t length;
        bool isInline;
    } rows[] = {{0, true}, {10, true}, {30, true}, {31, false}, {600, false}};
    for (const Row& row : rows) {
        QvText t;
        std::string s(row.length, 'x');
        t.assign(s.c_str());
        EXPECT_EQ(t.isInline(), row.isInline) << row.length;
        EXPECT_EQ(std::string(t.getString()), s) << row.length;
    }
    QvText back(std::string(31, 'y').c_str());
    back.assign("short text");
    EXPECT_TRUE(back.isInline());
    EXPECT_STREQ(back.getString(), "short text");
}

TEST(QvText, AssignPartOfItself)
{
    QvText t("0123456789");
    t.assign(t.getString() + 4);
    EXPECT_STREQ(t.getString(), "456789");
    QvText h(std::string(40, 'a').append("tail").c_str());
    h.assign(h.getString() + 40);
    EXPECT_STREQ(h.getString(), "tail");
    QvText g("abc");
    g.append(g.getString());
    EXPECT_STREQ(g.getString(), "abcabc");
}

TEST(QvText, AppendKeepsEveryPiece)
{
    QvText t;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        t.append("ab");
        expected += "ab";
    }
    EXPECT_EQ(std::string(t.getString()), expected);
    EXPECT_TRUE(t == expected.c_str());
    EXPECT_TRUE(t != "other");
    t.makeEmpty();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.isInline());
}

// A long text appended piece by piece, as the lexer collects a string: the
// storage grows by half again at least, so a text of a million characters
// moves a few dozen times, not once for each of its pieces.
TEST(QvText, AppendGrowsByHalfAgainAtLeast)
{
    QvText t;
    std::string expected;
    const std::string piece(255, 'p');
    int moves = 0;
    const char* storage = t.getString();
    for (int i = 0; i < 4000; ++i) {
        t.append(piece.c_str(), piece.size());
        expected += piece;
        if (t.getString() != storage) {
            ++moves;
            storage = t.getString();
        }
    }
    EXPECT_EQ(t.getLength(), expected.size());
    EXPECT_TRUE(t == expected.c_str());
    EXPECT_LE(moves, 40);
    // Emptied without release, it keeps its storage for the next string.
    t.makeEmpty(false);
    EXPECT_EQ(t.getLength(), 0u);
    t.append("abc");
    EXPECT_EQ(t.getString(), storage);
    EXPECT_STREQ(t.getString(), "abc");
}

// A table made with a few buckets takes many thousands of keys: it grows as
// they come, and every key still finds its value; removing and clearing work
// on the grown table.
TEST(QvHashTable, GrowsWithItsEntriesAndKeepsEveryLookup)
{
    QvHashTable table(7);
    std::vector<int> values(20000);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = int(i);
        // Keys spaced like the addresses of names packed in a block.
        EXPECT_TRUE(table.insert(uintptr_t(0x10000 + i * 7), &values[i]));
    }
    EXPECT_EQ(table.getCount(), values.size());
    EXPECT_GE(table.getBucketCount(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        void* v = nullptr;
        ASSERT_TRUE(table.find(uintptr_t(0x10000 + i * 7), v)) << i;
        ASSERT_EQ(v, &values[i]) << i;
    }
    void* v;
    EXPECT_FALSE(table.find(0x10000 + 1, v));
    EXPECT_FALSE(table.insert(0x10000, &values[1]));  // a present key: replaced, no new entry
    EXPECT_EQ(table.getCount(), values.size());
    EXPECT_TRUE(table.remove(0x10000 + 7));
    EXPECT_FALSE(table.find(0x10000 + 7, v));
    EXPECT_EQ(table.getCount(), values.size() - 1);
    table.clear();
    EXPECT_EQ(table.getCount(), 0u);
    EXPECT_FALSE(table.find(0x10000, v));
}

TEST(QvNameRef, InterningGivesOneEntryPerText)
{
    QvNameRef a("Separator"), b(std::string("Separ").append("ator").c_str()), c("separator");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.getKey(), b.getKey());
    EXPECT_TRUE(QvNameRef().isEmpty());
    EXPECT_EQ(QvNameRef(""), QvNameRef());
}

TEST(QvNameRef, SameHashDifferentTexts)
{
    // "costarring" and "liquid" are a known pair of 32-bit FNV-1a alike.
    ASSERT_EQ(QvNameTable::hash("costarring"), QvNameTable::hash("liquid"));
    QvNameRef a("costarring"), b("liquid");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a.getString(), "costarring");
    EXPECT_STREQ(b.getString(), "liquid");
    EXPECT_EQ(QvNameRef("liquid"), b);
    EXPECT_EQ(QvNameRef("costarring"), a);
}

TEST(QvNameRef, LongNameStoredOnItsOwn)
{
    std::string longName(5000, 'L');
    QvNameRef small1("smallNameBeforeLong");
    QvNameRef big(longName.c_str());
    QvNameRef small2("smallNameAfterLong");
    EXPECT_EQ(std::string(big.getString()), longName);
    EXPECT_EQ(QvNameRef(longName.c_str()), big);
    EXPECT_STREQ(small2.getString(), "smallNameAfterLong");
}

TEST(QvNameTable, HashMixesEveryByte)
{
    // 32-bit FNV-1a, bytes taken unsigned.
    const struct {
        const char* text;
        uint32_t hash;
    } cases[] = {{"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"ab", 0x4D2505CAu}, {"\xff", 0x7A0B824Eu}};
    for (const auto& c : cases)
        EXPECT_EQ(QvNameTable::hash(c.text), c.hash) << '"' << c.text << '"';
    // Names that the old shift-and-XOR hash made alike: "n" followed by any
    // 24-character text twice, and a flipped bit 5 of one character against
    // bit 0 of the next.
    const std::string a(24, 'a'), b = "bcdefghijklmnopqrstuvwxy";
    EXPECT_NE(QvNameTable::hash(("n" + a + a).c_str()), QvNameTable::hash(("n" + b + b).c_str()));
    EXPECT_NE(QvNameTable::hash("ab"), QvNameTable::hash("Ac"));
}

TEST(QvHashTable, InsertReplaceFindClear)
{
    struct Owned : QvOwnedValue {
        explicit Owned(int* c) : count(c) {}
        ~Owned() override { ++*count; }
        int* count;
    };
    int deleted = 0;
    QvHashTable table(7);
    int a = 1, b = 2;
    EXPECT_TRUE(table.insert(3, &a, false));
    EXPECT_FALSE(table.insert(3, &b, true));  // replaces; stays not owned
    EXPECT_TRUE(table.insert(10, new Owned(&deleted), true));  // same bucket as 3
    // Keys differing only above 32 bits are different keys.
    EXPECT_TRUE(table.insert(uintptr_t(3) + (uintptr_t(1) << 40), &a));
    void* v;
    ASSERT_TRUE(table.find(3, v));
    EXPECT_EQ(v, &b);
    ASSERT_TRUE(table.find(uintptr_t(3) + (uintptr_t(1) << 40), v));
    EXPECT_EQ(v, &a);
    EXPECT_FALSE(table.find(4, v));
    EXPECT_EQ(v, nullptr);
    table.clear();
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(table.find(3, v));
}

TEST(QvPtrList, GrowthAndRemoval)
{
    QvPtrList list;
    int items[20];
    std::vector<int32_t> capacities;
    for (int i = 0; i < 20; ++i) {
        list.append(&items[i]);
        if (capacities.empty() || capacities.back() != list.getCapacity())
            capacities.push_back(list.getCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 16, 32}));
    EXPECT_EQ(list.find(&items[7]), 7);
    QvPtrList three;
    three.append(&items[0]);
    three.append(&items[1]);
    three.append(&items[2]);
    three.remove(0);
    ASSERT_EQ(three.getLength(), 2);
    EXPECT_EQ(three[0], &items[1]);
    EXPECT_EQ(three[1], &items[2]);
    EXPECT_EQ(three.find(&items[0]), -1);
}

}  // namespace
