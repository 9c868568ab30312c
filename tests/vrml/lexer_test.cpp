// The lexer: header check, blanks and comments, strings, names and numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <sstream>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

struct Lexer {
    explicit Lexer(const std::string& body, bool header = true) : in((header ? kHeader : "") + body), source(&in)
    {
        takeReports();
    }
    std::istringstream in;
    VmStreamSource source;
    std::string rest()
    {
        std::string s;
        char c;
        while (source.get(c))
            s += c;
        return s;
    }
};

TEST(Lexer, HeaderLinesAcceptedAndRefused)
{
    struct Row {
        std::string text;
        bool valid;
        float version;
        int errorLine;  // the header line's end is counted before the check
    } rows[] = {
        {"#VRML V1.0 ascii\nCube {}", true, 1.0f, 0},
        {"#VRML V1.0 ascii and more text\n", true, 1.0f, 0},
        {"#VRML V1.1 ascii\n", true, 1.1f, 0},
        {"#VRML V1.0 ascii" + std::string(284, 'x') + "\n", true, 1.0f, 0},
        {"#VRML V2.0 utf8\n", false, 0.0f, 2},
        {"\n#VRML V1.0 ascii\n", false, 0.0f, 1},
        {"", false, 0.0f, 1},
        {"#VRML V1.0", false, 0.0f, 1},
    };
    for (const Row& row : rows) {
        Lexer lx(row.text, false);
        char c;
        lx.source.readChar(c);
        EXPECT_EQ(lx.source.isHeaderValid(), row.valid) << row.text;
        EXPECT_FLOAT_EQ(lx.source.getVersion(), row.version) << row.text;
        std::vector<std::string> reports = takeReports();
        if (row.valid) {
            EXPECT_TRUE(reports.empty()) << row.text;
        } else {
            EXPECT_EQ(reports, std::vector<std::string>{report("File does not have a valid header string", row.errorLine)})
                << row.text;
        }
    }
}

TEST(Lexer, BadHeaderFailsTheWholeRead)
{
    ReadResult r = readText("#VRML V2.0 utf8\nCube {}\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.root, nullptr);
    EXPECT_EQ(r.reports.size(), 1u);
}

TEST(Lexer, LineCounting)
{
    struct Row {
        std::string body;
        int line;
    } rows[] = {
        // The header line is line 1.
        {"a\r\nb\r\nc\r\n", 5},
        {"a\rb\rc", 4},
        {"a\n# comment at the end", 3},
        {"a\n# comment\n", 4},
        {"a\n# comment\r\nb", 4},
        {"\"x\ny\r\nz\"", 4},
    };
    for (const Row& row : rows) {
        Lexer lx(row.body);
        QvText s;
        while (lx.source.readString(s)) {
        }
        EXPECT_EQ(lx.source.getLine(), row.line) << row.body;
    }
}

TEST(Lexer, Strings)
{
    struct Row {
        std::string body;
        std::string value;
        std::string rest;
    } rows[] = {
        {"\"a\\\"b\" x", "a\"b", " x"},
        {"\"a\\nb\"", "a\\nb", ""},
        {"\"line\r\nnext\"", "line\nnext", ""},
        {"file.wrl} more", "file.wrl}", " more"},
        {"\"open to the end", "open to the end", ""},
        {"\"" + std::string(600, 'q') + "\"", std::string(600, 'q'), ""},
        {"\"\xff\xfe\" x", "\xff\xfe", " x"},
        {"ab\xff cd", "ab\xff", " cd"},
    };
    for (const Row& row : rows) {
        Lexer lx(row.body);
        QvText s;
        ASSERT_TRUE(lx.source.readString(s)) << row.body;
        EXPECT_EQ(std::string(s.getString()), row.value) << row.body;
        EXPECT_EQ(lx.rest(), row.rest) << row.body;
    }
}

TEST(Lexer, RealByteFFIsNoEndOfInput)
{
    // A lone 0xFF byte is read, put back and read again like any character.
    Lexer lx("\xff" "z");
    char c;
    ASSERT_TRUE(lx.source.readChar(c));
    EXPECT_EQ(c, '\xff');
    lx.source.putBack(c);
    ASSERT_TRUE(lx.source.get(c));
    EXPECT_EQ(c, '\xff');
    ASSERT_TRUE(lx.source.get(c));
    EXPECT_EQ(c, 'z');
    EXPECT_FALSE(lx.source.get(c));
    EXPECT_TRUE(lx.source.eof());
}

TEST(Lexer, Identifiers)
{
    struct Row {
        std::string body;
        std::string name;
        std::string rest;
    } rows[] = {
        {"Cube{", "Cube", "{"},
        {"_a1 b", "_a1", " b"},
        {"1abc", "", "1abc"},
        {"}", "", "}"},
        {std::string(300, 'n') + " x", std::string(255, 'n'), " x"},
        {"end", "end", ""},
    };
    for (const Row& row : rows) {
        Lexer lx(row.body);
        QvNameRef n;
        ASSERT_TRUE(lx.source.readName(n, true)) << row.body;
        EXPECT_EQ(std::string(n.getString()), row.name) << row.body;
        EXPECT_EQ(lx.rest(), row.rest) << row.body;
    }
}

TEST(Lexer, Integers)
{
    struct Row {
        std::string body;
        bool ok;
        int32_t value;
        std::string rest;
    } rows[] = {
        {"0x1F", true, 31, ""},
        {"-0x10", true, -16, ""},
        {"010", true, 8, ""},
        {"09", true, 0, ""},
        {"0", true, 0, ""},
        {"+5", true, 5, ""},
        {"0X1F", true, 0, "X1F"},
        {"12,", true, 12, ","},
        {"-", false, 0, ""},
        {"- 5", false, 0, " 5"},
        {"0x", false, 0, ""},
        {"x", false, 0, "x"},
        // Clamped to the 32-bit range, as the conversion of the original platform.
        {"2147483647", true, 2147483647, ""},
        {"2147483648", true, 2147483647, ""},
        {"-2147483648", true, INT32_MIN, ""},
        {"-99999999999999999999", true, INT32_MIN, ""},
        {"0xFFFFFFFFFF", true, 2147483647, ""},
        // Longer than the number buffer: read whole, the value clamped.
        {std::string(100, '9') + " r", true, 2147483647, " r"},
        {"-" + std::string(40, '0') + "7", true, -7, ""},
    };
    for (const Row& row : rows) {
        Lexer lx(row.body);
        int32_t v = 0;
        EXPECT_EQ(lx.source.readInt(v), row.ok) << row.body;
        if (row.ok) {
            EXPECT_EQ(v, row.value) << row.body;
        }
        EXPECT_EQ(lx.rest(), row.rest) << row.body;
    }
}

TEST(Lexer, ShortAndUnsignedIntegers)
{
    struct Row {
        std::string body;
        int16_t shortValue;
        uint32_t unsignedValue;
    } rows[] = {
        {"65535", -1, 65535u},
        {"0x10001", 1, 0x10001u},
        {"0xFFFFFFFF", -1, 0xFFFFFFFFu},
        {"99999999999", -1, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) {
        Lexer a(row.body), b(row.body);
        int16_t s;
        uint32_t u;
        ASSERT_TRUE(a.source.readShort(s)) << row.body;
        ASSERT_TRUE(b.source.readUnsigned(u)) << row.body;
        EXPECT_EQ(s, row.shortValue) << row.body;
        EXPECT_EQ(u, row.unsignedValue) << row.body;
    }
    Lexer signedText("-5");
    uint32_t u;
    EXPECT_FALSE(signedText.source.readUnsigned(u));
}

TEST(Lexer, Reals)
{
    struct Row {
        std::string body;
        bool ok;
        float value;
        std::string rest;
    } rows[] = {
        {".5", true, 0.5f, ""},
        {"5.", true, 5.0f, ""},
        {"-1.5e-3", true, -1.5e-3f, ""},
        {"2E+2", true, 200.0f, ""},
        {"+3", true, 3.0f, ""},
        {"1,", true, 1.0f, ","},
        {"0.785398185", true, 0.785398185f, ""},
        {".", false, 0, ""},
        {"1e", false, 0, ""},
        {"-", false, 0, ""},
        {"1e400", true, INFINITY, ""},
        {"-1e400", true, -INFINITY, ""},
        {"1e-400", true, 0.0f, ""},
        {"1e39", true, INFINITY, ""},
        // Longer than the number buffer: the whole text is converted.
        {"0." + std::string(40, '0') + "1e41", true, 1.0f, ""},
        {std::string(45, '1') + "e-44", true, 1.1111111f, ""},
    };
    for (const Row& row : rows) {
        Lexer lx(row.body);
        float v = 0;
        EXPECT_EQ(lx.source.readFloat(v), row.ok) << row.body;
        if (row.ok) {
            EXPECT_FLOAT_EQ(v, row.value) << row.body;
        }
        EXPECT_EQ(lx.rest(), row.rest) << row.body;
    }
}

// A locale whose decimal mark is a comma: an installed one, or one compiled
// from the system's locale sources into a scratch folder.
bool useCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    std::string dir = ::testing::TempDir() + "vrml-locales";
    std::string command = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                          "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(Lexer, RealsIgnoreTheLocale)
{
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    struct Row {
        const char* body;
        float value;
    } rows[] = {{"1.25", 1.25f}, {"-0.5e1", -5.0f}, {".75", 0.75f}};
    float values[3] = {};
    bool ok[3] = {};
    for (int i = 0; i < 3; ++i) {
        Lexer lx(rows[i].body);
        ok[i] = lx.source.readFloat(values[i]);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ok[i]) << rows[i].body;
        EXPECT_FLOAT_EQ(values[i], rows[i].value) << rows[i].body;
    }
}

TEST(Lexer, PutBackStringIsReadFirst)
{
    Lexer lx("first rest");
    QvNameRef first;
    ASSERT_TRUE(lx.source.readName(first, true));
    lx.source.putBackString("word ");
    QvNameRef n;
    ASSERT_TRUE(lx.source.readName(n, true));
    EXPECT_STREQ(n.getString(), "word");
    ASSERT_TRUE(lx.source.readName(n, true));
    EXPECT_STREQ(n.getString(), "rest");
}

TEST(Lexer, DescribeLocation)
{
    Lexer lx("\n\n\nx");
    char c;
    lx.source.readChar(c);
    QvText s;
    lx.source.describeLocation(s);
    EXPECT_STREQ(s.getString(), "\tOccurred at line   5");
}

}  // namespace
