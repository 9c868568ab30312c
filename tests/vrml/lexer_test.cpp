// The lexer: header check, blanks and comments, strings, names and numbers.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

#include "vrml_test_util.h"

using namespace vrmltest;

namespace {

// Where a text is read from: a stream, or a file. In a file the body may
// start `beforeBlockEnd` characters before the end of the file source's
// first block (blanks stand between the header and it), so that its first
// token lies across the boundary of two blocks: the lexer then reads it
// through get() instead of straight from the block.
struct Place {
    TextSource::Kind kind;
    size_t beforeBlockEnd = 0;
    std::string name() const
    {
        if (kind == TextSource::kStream)
            return "through a stream";
        if (beforeBlockEnd == 0)
            return "through a file";
        return "through a file, " + std::to_string(beforeBlockEnd) + " characters before a block's end";
    }
};

// Every place for a body: the stream, the file, and the file with the
// block boundary after each of the body's first characters and just past
// the shorter bodies.
std::vector<Place> placesFor(const std::string& body)
{
    std::vector<Place> places = {{TextSource::kStream}, {TextSource::kFile}};
    for (size_t k = 1; k <= std::min<size_t>(body.size() + 1, 12); ++k)
        places.push_back({TextSource::kFile, k});
    if (body.size() > 12)
        places.push_back({TextSource::kFile, body.size() / 2});
    return places;
}

std::string textAt(const std::string& body, bool header, const Place& place)
{
    std::string text = header ? kHeader : "";
    if (place.beforeBlockEnd > 0)
        text.append(VmMappedFileSource::kBlockSize - place.beforeBlockEnd - text.size(), ' ');
    return text + body;
}

struct Lexer {
    explicit Lexer(const std::string& body, bool header = true, const Place& place = {TextSource::kStream})
        : over(textAt(body, header, place), place.kind), source(over.source())
    {
        takeReports();
    }
    TextSource over;
    QvSource& source;
    std::string rest()
    {
        std::string s;
        char c;
        while (source.get(c))
            s += c;
        return s;
    }
};

// Reads the number of each row (body, ok, value, rest) through every place
// with read, and checks whether it is read, its value and what follows it.
template <typename Value, typename Row, size_t N, typename Read>
void checkNumbers(const Row (&rows)[N], Read read)
{
    for (const Row& row : rows) {
        for (const Place& place : placesFor(row.body)) {
            Lexer lx(row.body, true, place);
            Value v = 0;
            EXPECT_EQ(read(lx.source, v), row.ok) << row.body << " " << place.name();
            if (row.ok) {
                if constexpr (std::is_floating_point_v<Value>) {
                    EXPECT_FLOAT_EQ(v, row.value) << row.body << " " << place.name();
                } else {
                    EXPECT_EQ(v, row.value) << row.body << " " << place.name();
                }
            }
            EXPECT_EQ(lx.rest(), row.rest) << row.body << " " << place.name();
        }
    }
}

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
        for (const Place& place : {Place{TextSource::kStream}, Place{TextSource::kFile}}) {
            Lexer lx(row.text, false, place);
            char c;
            lx.source.readChar(c);
            EXPECT_EQ(lx.source.isHeaderValid(), row.valid) << row.text << " " << place.name();
            EXPECT_FLOAT_EQ(lx.source.getVersion(), row.version) << row.text << " " << place.name();
            std::vector<std::string> reports = takeReports();
            if (row.valid) {
                EXPECT_TRUE(reports.empty()) << row.text << " " << place.name();
            } else {
                EXPECT_EQ(reports,
                          std::vector<std::string>{report("File does not have a valid header string", row.errorLine)})
                    << row.text << " " << place.name();
            }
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
        for (const Place& place : placesFor(row.body)) {
            Lexer lx(row.body, true, place);
            QvText s;
            while (lx.source.readString(s)) {
            }
            EXPECT_EQ(lx.source.getLine(), row.line) << row.body << " " << place.name();
        }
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
        for (const Place& place : placesFor(row.body)) {
            Lexer lx(row.body, true, place);
            QvText s;
            ASSERT_TRUE(lx.source.readString(s)) << row.body << " " << place.name();
            EXPECT_EQ(std::string(s.getString()), row.value) << row.body << " " << place.name();
            EXPECT_EQ(lx.rest(), row.rest) << row.body << " " << place.name();
        }
    }
}

TEST(Lexer, RealByteFFIsNoEndOfInput)
{
    // A lone 0xFF byte is read, put back and read again like any character.
    for (const Place& place : placesFor("\xff" "z")) {
        Lexer lx("\xff" "z", true, place);
        char c;
        ASSERT_TRUE(lx.source.readChar(c)) << place.name();
        EXPECT_EQ(c, '\xff') << place.name();
        lx.source.putBack(c);
        ASSERT_TRUE(lx.source.get(c)) << place.name();
        EXPECT_EQ(c, '\xff') << place.name();
        ASSERT_TRUE(lx.source.get(c)) << place.name();
        EXPECT_EQ(c, 'z') << place.name();
        EXPECT_FALSE(lx.source.get(c)) << place.name();
        // A put back after the end returns nothing.
        lx.source.putBack(c);
        EXPECT_FALSE(lx.source.get(c)) << place.name();
        EXPECT_TRUE(lx.source.eof()) << place.name();
    }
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
        for (const Place& place : placesFor(row.body)) {
            Lexer lx(row.body, true, place);
            QvNameRef n;
            ASSERT_TRUE(lx.source.readName(n, true)) << row.body << " " << place.name();
            EXPECT_EQ(std::string(n.getString()), row.name) << row.body << " " << place.name();
            EXPECT_EQ(lx.rest(), row.rest) << row.body << " " << place.name();
        }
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
    checkNumbers<int32_t>(rows, [](QvSource& s, int32_t& v) { return s.readInt(v); });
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
        for (const Place& place : placesFor(row.body)) {
            Lexer a(row.body, true, place), b(row.body, true, place);
            int16_t s;
            uint32_t u;
            ASSERT_TRUE(a.source.readShort(s)) << row.body << " " << place.name();
            ASSERT_TRUE(b.source.readUnsigned(u)) << row.body << " " << place.name();
            EXPECT_EQ(s, row.shortValue) << row.body << " " << place.name();
            EXPECT_EQ(u, row.unsignedValue) << row.body << " " << place.name();
        }
    }
    for (const Place& place : placesFor("-5")) {
        Lexer signedText("-5", true, place);
        uint32_t u;
        EXPECT_FALSE(signedText.source.readUnsigned(u)) << place.name();
        EXPECT_EQ(signedText.rest(), "-5") << place.name();
    }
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
    checkNumbers<float>(rows, [](QvSource& s, float& v) { return s.readFloat(v); });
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
    float values[3][2] = {};
    bool ok[3][2] = {};
    const Place places[2] = {{TextSource::kStream}, {TextSource::kFile}};
    for (int i = 0; i < 3; ++i) {
        for (int p = 0; p < 2; ++p) {
            Lexer lx(rows[i].body, true, places[p]);
            ok[i][p] = lx.source.readFloat(values[i][p]);
        }
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    for (int i = 0; i < 3; ++i) {
        for (int p = 0; p < 2; ++p) {
            EXPECT_TRUE(ok[i][p]) << rows[i].body << " " << places[p].name();
            EXPECT_FLOAT_EQ(values[i][p], rows[i].value) << rows[i].body << " " << places[p].name();
        }
    }
}

TEST(Lexer, PutBackStringIsReadFirst)
{
    for (const Place& place : placesFor("first rest")) {
        Lexer lx("first rest", true, place);
        QvNameRef first;
        ASSERT_TRUE(lx.source.readName(first, true)) << place.name();
        lx.source.putBackString("word ");
        QvNameRef n;
        ASSERT_TRUE(lx.source.readName(n, true)) << place.name();
        EXPECT_STREQ(n.getString(), "word") << place.name();
        ASSERT_TRUE(lx.source.readName(n, true)) << place.name();
        EXPECT_STREQ(n.getString(), "rest") << place.name();
    }
}

// Every identifier read is the name table's entry for its text, the same
// name however often it comes, also names alike in length and in their
// first and last characters.
TEST(Lexer, NamesAreTheInternedNames)
{
    const std::vector<std::string> names = {
        "a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "Separator", "Material", "coordIndex", "point",
        "abcdefgh_X_12345678", "abcdefgh_Y_12345678", "abcdefgh__12345678", "_", "_9", std::string(255, 'q'),
        "specularColor", "diffuseColor", "ambientColor", "shininess", "IndexedFaceSet", "Coordinate3"};
    std::string body;
    for (int round = 0; round < 3; ++round)
        for (const std::string& name : names)
            body += name + (round == 1 ? "\n" : " ");
    for (const Place& place : {Place{TextSource::kStream}, Place{TextSource::kFile}}) {
        Lexer lx(body, true, place);
        for (int round = 0; round < 3; ++round) {
            for (const std::string& name : names) {
                QvNameRef n;
                ASSERT_TRUE(lx.source.readName(n, true)) << name << " " << place.name();
                EXPECT_EQ(n, QvNameRef(name.c_str())) << name << " " << place.name();
                EXPECT_EQ(std::string(n.getString()), name) << place.name();
            }
        }
        QvNameRef end;
        ASSERT_TRUE(lx.source.readName(end, true));
        EXPECT_TRUE(end.isEmpty()) << place.name();
    }
}

// The runtime library's conversion of a real's text, to the nearest double
// and then to float: what every reading of a real must give, to the bit.
float runtimeReal(const std::string& text)
{
    const char* first = text.c_str() + (text[0] == '+' ? 1 : 0);
    double d = 0;
    auto result = std::from_chars(first, text.c_str() + text.size(), d);
    EXPECT_EQ(result.ec, std::errc()) << text;
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (d < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(d);
}

TEST(Lexer, RealsConvertAsTheRuntimeDoes)
{
    // Reals of every form: short and long mantissas, points anywhere,
    // leading and trailing zeros, exponents of both signs (a float's range
    // is left, a double's is not), signs and none.
    std::mt19937 random(12345);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    std::vector<std::string> texts = {"0",     "-0",      "0.0",        "-0.000", "9007199254740993",
                                      "9007199254740992.5", "1e22", "1e23", "4.35e-22", "123456789012345678901234",
                                      "0.1",   "0.2",     "0.3",        "+7.5",   "1.17549435e-38",
                                      "3.4028235e38", "3.4028236e38", "1.4e-45", "7e-46", "2.2250738585072014e-308"};
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        if (pick(3) == 0)
            t += pick(2) ? "-" : "+";
        const int integerDigits = pick(4) == 0 ? 0 : 1 + pick(pick(4) == 0 ? 24 : 6);
        for (int d = 0; d < integerDigits; ++d)
            t += char('0' + (d == 0 && pick(3) == 0 ? 0 : pick(10)));
        if (integerDigits == 0 || pick(2)) {
            t += '.';
            const int fraction = (integerDigits == 0 ? 1 : 0) + pick(pick(4) == 0 ? 24 : 8);
            for (int d = 0; d < fraction; ++d)
                t += char('0' + pick(10));
        }
        if (pick(4) == 0) {
            t += pick(2) ? 'e' : 'E';
            if (pick(2))
                t += pick(2) ? "-" : "+";
            t += std::to_string(pick(pick(3) == 0 ? 60 : 25));
        }
        texts.push_back(t);
    }
    // Texts next to the midpoint of two floats, 16 digits long: a double one
    // step off the nearest there rounds to the other float.
    for (int i = 0; i < 4000; ++i) {
        const float f = std::ldexp(float(1 + pick(1 << 23)) / float(1 << 23), pick(70) - 35);
        const double midpoint = (double(f) + double(std::nextafter(f, INFINITY))) / 2;
        char text[64];
        std::snprintf(text, sizeof text, pick(2) ? "%.15e" : "%.16g", midpoint);
        texts.push_back(text);
    }
    std::string body;
    for (const std::string& t : texts)
        body += t + (pick(8) == 0 ? ",\n" : " ");
    for (const Place& place : {Place{TextSource::kStream}, Place{TextSource::kFile}}) {
        Lexer lx(body, true, place);
        for (const std::string& t : texts) {
            float v;
            ASSERT_TRUE(lx.source.readFloat(v)) << t << " " << place.name();
            const float expected = runtimeReal(t);
            uint32_t got, want;
            std::memcpy(&got, &v, 4);
            std::memcpy(&want, &expected, 4);
            ASSERT_EQ(got, want) << t << " " << place.name();
            char c;
            if (lx.source.readChar(c) && c != ',')
                lx.source.putBack(c);
        }
    }
}

// The word just read, put back (as the reader does with the word after a
// node's fields), comes again, also where a file's block holds it: it then
// stands before the input either way. A word put back after a put back
// drops the first.
TEST(Lexer, PutBackWordJustRead)
{
    struct Row {
        std::string body;
        std::vector<std::string> putBack;  // after the first word, in turn
        std::string words;                 // every word read then, each followed by "/"
        std::string rest;
    } rows[] = {
        {"first rest", {"first"}, "first/rest/", ""},
        {"first rest", {"st"}, "st/rest/", ""},
        {"first rest", {"word", "first"}, "first/rest/", ""},
        {"first\nrest {", {"first"}, "first/rest/", "{"},
        {"ab}", {"ab"}, "ab/", "}"},
        {"ab", {"ab"}, "ab/", ""},
        {"first rest", {""}, "rest/", ""},
    };
    for (const Row& row : rows) {
        for (const Place& place : placesFor(row.body)) {
            Lexer lx(row.body, true, place);
            QvNameRef n;
            ASSERT_TRUE(lx.source.readName(n, true));
            for (const std::string& word : row.putBack)
                lx.source.putBackString(word.c_str());
            std::string words;
            while (lx.source.readName(n, true) && !n.isEmpty())
                words += std::string(n.getString()) + "/";
            EXPECT_EQ(words, row.words) << row.body << " " << place.name();
            EXPECT_EQ(lx.rest(), row.rest) << row.body << " " << place.name();
            EXPECT_EQ(lx.source.getLine(), row.body.find('\n') == std::string::npos ? 2 : 3)
                << row.body << " " << place.name();
        }
    }
}

TEST(Lexer, DescribeLocation)
{
    for (const Place& place : placesFor("\n\n\nx")) {
        Lexer lx("\n\n\nx", true, place);
        char c;
        lx.source.readChar(c);
        QvText s;
        lx.source.describeLocation(s);
        EXPECT_STREQ(s.getString(), "\tOccurred at line   5") << place.name();
    }
}

}  // namespace
