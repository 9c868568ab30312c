// The memory bound on field values: every kind of value counts by the memory
// it really holds (an empty string by its text object, not its two quotes),
// a text whose values would hold more than the bound is refused whole with
// a read error that names the bound, and one whose values fit is read.
#include <gtest/gtest.h>

#include <string>

#include "vrml/QvFields.h"
#include "vrml/QvText.h"
#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

std::string Repeated(const std::string& piece, int count)
{
    std::string out;
    out.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

struct ValueRow {
    const char* what;
    std::string body;
    // Memory the values hold at the least, by the size of what holds them.
    int64_t least;
    bool held = true;
};

TEST(ValueMemory, EveryKindOfValueCountsByTheMemoryItHolds)
{
    // Every row holds less than a megabyte, so the bound is said in bytes.
    const int kStrings = 10000;
    std::string declared = "Thing { fields [ SFLong a0";
    for (int i = 1; i < 1000; ++i)
        declared += ", SFLong a" + std::to_string(i);
    const ValueRow rows[] = {
        {"empty strings of an unknown node",
         "Thing { fields [ MFString words ] words [" + Repeated("\"\",", kStrings) + "] }\n",
         int64_t(kStrings) * int64_t(sizeof(QvText))},
        {"empty strings of an AsciiText", "AsciiText { string [" + Repeated("\"\",", kStrings) + "] }\n",
         int64_t(kStrings) * int64_t(sizeof(QvText))},
        {"long strings", "AsciiText { string [" + Repeated("\"" + std::string(100, 'x') + "\",", 1000) + "] }\n",
         1000 * (int64_t(sizeof(QvText)) + 101)},
        {"one long string", "Info { string \"" + std::string(100000, 'x') + "\" }\n", 100000},
        {"indices", "IndexedFaceSet { coordIndex [" + Repeated("0,", 50000) + "] }\n", 50000 * 4},
        {"points", "Coordinate3 { point [" + Repeated("0 0 0,", 20000) + "] }\n", 20000 * 12},
        {"image pixels", "Texture2 { image 200 100 3" + Repeated(" 0xFF00FF", 20000) + " }\n", 60000},
        {"declared fields", declared + " ] }\n", 1000 * int64_t(sizeof(QvSFLong))},
        {"a number of many digits", "Coordinate3 { point [ 1" + std::string(200000, '0') + " 0 0 ] }\n", 200000, false},
    };
    for (const ValueRow& r : rows) {
        SCOPED_TRACE(r.what);
        // With room for the values (and the copies a growing list makes
        // while it grows), the text reads, and its values hold at least
        // what they must.
        const int64_t room = 3 * r.least + 65536;
        ReadResult shown = readBody(r.body, room);
        EXPECT_TRUE(shown.ok);
        EXPECT_TRUE(shown.reports.empty()) << (shown.reports.empty() ? "" : shown.reports[0]);
        EXPECT_FALSE(shown.valueBoundReached);
        // (A number's text is held only while it is read.)
        if (r.held) {
            EXPECT_GE(shown.valueBytes, r.least);
        }
        EXPECT_LE(shown.valueBytes, room);

        // Without room for what they hold, the text is refused whole.
        ReadResult refused = readBody(r.body, r.least - 1);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.root, nullptr);
        EXPECT_TRUE(refused.valueBoundReached);
        ASSERT_EQ(refused.reports.size(), 1u);
        EXPECT_EQ(refused.reports[0].rfind("VRML read error: Field values would take more than " +
                                               std::to_string(r.least - 1) + " bytes\n",
                                           0),
                  0u)
            << refused.reports[0];
    }
}

// The bound as the reader states it, in megabytes; and a text far from it
// holds what its values need, nothing of a list's spare room.
TEST(ValueMemory, TheBoundIsNamedInMegabytesAndTrimmedListsHoldTheirValuesOnly)
{
    const std::string body = "Coordinate3 { point [" + Repeated("0 0 0,", 1000) + "] }\n";
    ReadResult refused = readBody("Info { string \"" + std::string(3 << 20, 'x') + "\" }\n", int64_t(2) << 20);
    ASSERT_EQ(refused.reports.size(), 1u);
    EXPECT_EQ(refused.reports[0].rfind("VRML read error: Field values would take more than 2 MB\n", 0), 0u)
        << refused.reports[0];
    ReadResult shown = readBody(body);
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.valueBytes, QvSource::heapBytes(1000 * 12));
}

}  // namespace
