#include "vrml/QvSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "vrml/QvReader.h"

namespace {

// Character classes of the format, on the byte as an unsigned value; bytes
// 0x80 to 0xFF belong to no class whatever the locale says. Looked up in a
// table: the lexer asks for every character of the text.
enum : uint8_t { kBlank = 1, kHexDigit = 2, kIdentStart = 4, kIdentChar = 8 };
struct CharClasses {
    uint8_t of[256] = {};
    constexpr CharClasses()
    {
        for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            of[uint8_t(c)] = kBlank;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = kHexDigit | kIdentChar;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = of[c - 'a' + 'A'] = kIdentStart | kIdentChar | (c <= 'f' ? kHexDigit : 0);
        of[uint8_t('_')] = kIdentStart | kIdentChar;
    }
};
constexpr CharClasses kClasses;
inline bool inClass(char c, uint8_t mask) { return (kClasses.of[uint8_t(c)] & mask) != 0; }
inline bool isBlank(char c) { return inClass(c, kBlank); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The value of a decimal digit; above 9 for any other character.
inline unsigned digitValue(char c) { return unsigned(uint8_t(c)) - '0'; }
inline bool isHexDigit(char c) { return inClass(c, kHexDigit); }
inline bool isIdentStart(char c) { return inClass(c, kIdentStart); }
inline bool isIdentChar(char c) { return inClass(c, kIdentChar); }

// Header rows, matched in this order; a first line matches a row when it
// begins with the row's text.
struct HeaderRow {
    const char* text;
    float version;
};
const HeaderRow kHeaders[] = {
    {"#VRML V1.0 ascii", 1.0f},
    {"#VRML V1.1 ascii", 1.1f},
};

// Longest stored header line, and the piece size of strings and identifiers.
constexpr size_t kPieceSize = 255;

// Text of a real. Numbers are collected into a 32-character buffer; a longer
// number goes on into heap storage, so its text is never cut and never
// written past the buffer.
class NumberText {
public:
    void add(char c)
    {
        if (!large.empty() || length == kSmall - 1) {
            if (large.empty())
                large.assign(small, length);
            large.push_back(c);
        } else {
            small[length] = c;
        }
        ++length;
    }
    const char* begin() const { return large.empty() ? small : large.data(); }
    const char* end() const { return begin() + length; }

private:
    static constexpr size_t kSmall = 32;
    char small[kSmall];
    size_t length = 0;
    std::string large;
};

// How a number read from the window ended: read (its text, and the
// character after it, lie in the window), failed (no number stands there;
// what a failed read takes is taken), or undecided because the window ends
// first: the number is then read through get(), as the input goes on beyond
// what the window holds.
enum class WindowScan { Read, Failed, RanOut };

// Numbers of this many characters or more are read through get(), which
// counts the digits of a huge number as values while it reads them.
constexpr ptrdiff_t kLongNumber = 0xFFFF;

// The text of a real and its conversion to the nearest float. Short numbers
// convert exactly by themselves (see convertShort); the rest go through the
// runtime library's conversion.
class RealText {
public:
    // Reads the text at p, up to end, and what its conversion needs: where
    // it ends, or where the failed read stops, is then last. Unless whole
    // (a text that ends at end), a text that reaches end is undecided.
    WindowScan scan(const char* p, const char* end, bool whole);
    const char* end() const { return last; }
    bool toFloat(float& value) const;

private:
    bool convertShort(double& d) const;
    int64_t decimalMagnitude() const;

    const char* first = nullptr;
    const char* last = nullptr;
    bool negative = false;
    int64_t digits = 0;          // of the mantissa
    int64_t fractionDigits = 0;  // of the mantissa, after the point
    uint64_t mantissa = 0;       // the mantissa's digits, while there are kShortDigits at most
    int64_t exponent = 0;
    static constexpr int64_t kShortDigits = 19;
};

WindowScan RealText::scan(const char* p, const char* end, bool whole)
{
    if (!whole && end - p > kLongNumber)
        end = p + kLongNumber;
    first = p;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // Past kShortDigits the mantissa wraps, unused. (In locals: the text's
    // characters could alias the members.)
    uint64_t m = 0;
    const char* integer = p;
    for (unsigned d; p < end && (d = digitValue(*p)) <= 9; ++p)
        m = m * 10 + d;
    int64_t integerDigits = p - integer;
    int64_t fraction = 0;
    if (p < end && *p == '.') {
        const char* fractionStart = ++p;
        for (unsigned d; p < end && (d = digitValue(*p)) <= 9; ++p)
            m = m * 10 + d;
        fraction = p - fractionStart;
    }
    if (p == end && !whole)
        return WindowScan::RanOut;
    mantissa = m;
    fractionDigits = fraction;
    digits = integerDigits + fraction;
    bool read = digits > 0;
    if (read && p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+'))
            negativeExponent = *p++ == '-';
        // Its value stops growing far beyond any double's.
        const char* exponentStart = p;
        int64_t e = 0;
        for (; p < end && isDigit(*p); ++p)
            if (e < 100000)
                e = e * 10 + (*p - '0');
        if (p == end && !whole)
            return WindowScan::RanOut;
        read = p != exponentStart;
        exponent = negativeExponent ? -e : e;
    }
    last = p;
    return read ? WindowScan::Read : WindowScan::Failed;
}

// A short number converts exactly: its digits are one double and so is its
// power of ten (up to 10^22), so one multiplication or division, correctly
// rounded, gives the double nearest the text, as the full conversion does.
bool RealText::convertShort(double& d) const
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int64_t kMaxPower = 22;
    if (digits > kShortDigits || mantissa > (uint64_t(1) << 53))
        return false;
    const int64_t power = exponent - fractionDigits;
    if (power < -kMaxPower || power > kMaxPower)
        return false;
    d = double(mantissa);
    d = power < 0 ? d / kPowersOfTen[-power] : d * kPowersOfTen[power];
    if (negative)
        d = -d;
    return true;
}

// The power of ten of the text's first significant digit, -1 when it has
// none: whether a number out of the double range is too large or too small.
int64_t RealText::decimalMagnitude() const
{
    const char* p = first;
    if (*p == '-' || *p == '+')
        ++p;
    while (p < last && *p == '0')
        ++p;
    int64_t integerDigits = 0;
    for (; p < last && isDigit(*p); ++p)
        ++integerDigits;
    if (integerDigits > 0)
        return integerDigits - 1 + exponent;
    if (p == last || *p != '.')
        return -1;
    int64_t leadingZeros = 0;
    for (++p; p < last && *p == '0'; ++p)
        ++leadingZeros;
    return p < last && isDigit(*p) ? -(leadingZeros + 1) + exponent : -1;
}

bool RealText::toFloat(float& value) const
{
    double d = 0.0;
    if (!convertShort(d)) {
        const char* text = *first == '+' ? first + 1 : first;
        auto result = std::from_chars(text, last, d, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large overflows to infinity, too small underflows to zero, as
            // the runtime's conversion gives them.
            d = decimalMagnitude() > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative)
                d = -d;
        } else if (result.ec != std::errc()) {
            return false;
        }
    }
    // Converting a double beyond the float range is undefined in C++; the
    // hardware conversion gives infinity, so say so explicitly.
    if (d > double(std::numeric_limits<float>::max()))
        value = std::numeric_limits<float>::infinity();
    else if (d < -double(std::numeric_limits<float>::max()))
        value = -std::numeric_limits<float>::infinity();
    else
        value = float(d);
    return true;
}

// The value of an integer's digits as they come, saturating: the readers
// clamp it to their range.
class IntegerValue {
public:
    void add(unsigned base, unsigned digit)
    {
        magnitude = magnitude * base + digit;
        if (magnitude > kSaturated)
            magnitude = kSaturated;
    }
    int64_t get(bool negative) const { return negative ? -int64_t(magnitude) : int64_t(magnitude); }

private:
    // Beyond this the value is clamped anyway; keeps the sum from overflowing.
    static constexpr uint64_t kSaturated = uint64_t(1) << 40;
    uint64_t magnitude = 0;
};

inline unsigned HexValue(char c) { return isDigit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10); }

// The integer at p, up to end, as QvSource::readInteger reads it: its value
// in value, where it ends (or where the failed read stops) in stop.
WindowScan ScanInteger(const char* p, const char* end, bool isSigned, const char*& stop, int64_t& value)
{
    bool negative = false;
    if (isSigned && p < end) {
        if (*p == '-') {
            negative = true;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
    }
    if (p == end)
        return WindowScan::RanOut;
    IntegerValue v;
    if (*p == '0' && end - p > 1 && p[1] == 'x') {
        p += 2;
        const char* digits = p;
        for (; p < end && isHexDigit(*p); ++p)
            v.add(16, HexValue(*p));
        if (p == end)
            return WindowScan::RanOut;
        if (p == digits) {
            stop = p;
            return WindowScan::Failed;
        }
    } else if (*p == '0') {
        // Octal up to the first digit that is not.
        bool octal = true;
        for (++p; p < end && isDigit(*p); ++p) {
            if (*p > '7')
                octal = false;
            if (octal)
                v.add(8, unsigned(*p - '0'));
        }
        if (p == end)
            return WindowScan::RanOut;
    } else if (isDigit(*p)) {
        for (; p < end && isDigit(*p); ++p)
            v.add(10, unsigned(*p - '0'));
        if (p == end)
            return WindowScan::RanOut;
    } else {
        stop = p;
        return WindowScan::Failed;
    }
    stop = p;
    value = v.get(negative);
    return WindowScan::Read;
}

}  // namespace

QvSource::QvSource()
    : line(1),
      version(1.0f),
      headerRead(false),
      headerValid(true),
      lastGetEnded(false),
      definitions(kDefinitionBuckets),
      pushedPos(-1),
      errorWindow(nullptr)
{
}

void QvSource::takeValueBytes(int64_t bytes)
{
    checkValueBytes(bytes);
    if (bytes > 0)
        valueBytes += bytes;
}

void QvSource::checkValueBytes(int64_t bytes)
{
    if (bytes <= valueLimit - valueBytes)
        return;
    valueBoundReached = true;
    throw QvValueBoundReached();
}

void QvSource::putBackString(const char* text)
{
    // A word put back just after it was read from the window (the reader
    // does so with the word that ends a node's fields) is read again from
    // there: the same characters come next either way.
    const size_t length = std::strlen(text);
    if (windowHasChars() && size_t(window.next - window.begin) >= length &&
        std::memcmp(window.next - length, text, length) == 0) {
        window.next -= length;
        return;
    }
    pushedText.assign(text);
    pushedPos = 0;
    // The pushed-back text is read first: get() must see it.
    closeWindow();
}

void QvSource::skipLineFeedAfterReturn()
{
    char c;
    if (get(c) && c != '\n')
        putBack(c);
}

void QvSource::readToLineEnd(char* store, size_t& length, size_t max)
{
    // A line feed, a carriage return, or both in that order end the line and
    // count it; the end of the input counts no line.
    char c;
    while (get(c)) {
        if (c == '\n') {
            ++line;
            return;
        }
        if (c == '\r') {
            ++line;
            skipLineFeedAfterReturn();
            return;
        }
        if (length < max)
            store[length++] = c;
    }
}

bool QvSource::checkHeader()
{
    headerRead = true;
    char c;
    if (!get(c) || c != '#') {
        putBack(c);
        version = 0.0f;
        QvReportReadError(this, "File does not have a valid header string");
        headerValid = false;
        return false;
    }
    char stored[kPieceSize + 1];
    size_t length = 1;
    stored[0] = c;
    readToLineEnd(stored, length, kPieceSize);
    stored[length] = '\0';
    for (const HeaderRow& row : kHeaders) {
        if (std::strncmp(stored, row.text, std::strlen(row.text)) == 0) {
            version = row.version;
            return true;
        }
    }
    version = 0.0f;
    QvReportReadError(this, "File does not have a valid header string");
    headerValid = false;
    return false;
}

inline bool QvSource::skipBlanksInWindow()
{
    const char* p = window.next;
    const char* const end = window.end;
    while (p < end) {
        const char c = *p;
        if (isBlank(c)) {
            if (c == '\n') {
                ++line;
            } else if (c == '\r') {
                // The character after it tells whether the line end is a pair.
                if (end - p < 2)
                    break;
                ++line;
                p += p[1] == '\n' ? 1 : 0;
            }
            ++p;
        } else if (c == '#') {
            // A comment runs to the line end, which must be in the window
            // (with the character after a carriage return).
            const char* q = p + 1;
            while (q < end && *q != '\n' && *q != '\r')
                ++q;
            if (q == end || (*q == '\r' && end - q < 2))
                break;
            ++line;
            p = q + (*q == '\r' && q[1] == '\n' ? 2 : 1);
        } else {
            // Read and put back.
            takeWindowTo(p);
            return true;
        }
    }
    window.next = p;
    return false;
}

bool QvSource::skipBlanks()
{
    if (!headerRead && !checkHeader())
        return false;
    if (!headerValid)
        return false;
    // A cancel is seen before the next token: get() looks at it.
    if (cancelled.load(std::memory_order_relaxed))
        closeWindow();
    return skipBlanksInWindow() || skipBlanksThroughGet();
}

bool QvSource::skipBlanksThroughGet()
{
    char c;
    while (get(c)) {
        if (c == '\n') {
            ++line;
        } else if (c == '\r') {
            ++line;
            skipLineFeedAfterReturn();
        } else if (isBlank(c)) {
            continue;
        } else if (c == '#') {
            // A comment runs to the line end.
            size_t none = 0;
            readToLineEnd(nullptr, none, 0);
        } else {
            putBack(c);
            break;
        }
    }
    return true;
}

bool QvSource::readString(QvText& s)
{
    if (!skipBlanks())
        return false;
    s.makeEmpty(false);
    char c;
    if (!get(c))
        return false;
    // The value is collected in pieces and appended, so its length has no
    // limit.
    char piece[kPieceSize + 1];
    size_t length = 0;
    auto add = [&](char ch) {
        if (length == kPieceSize) {
            // A long text is counted as it grows: one string alone may not
            // take more than the values may hold.
            checkValueBytes(int64_t(s.getLength() + length) * 3 / 2);
            s.append(piece, length);
            length = 0;
        }
        piece[length++] = ch;
    };
    if (c == '"') {
        // Quoted string: a backslash escapes a quotation mark or a backslash
        // (so that every text can be written back, a backslash at its end
        // included) and stays before anything else; line ends count a line
        // and are stored as one line feed.
        // A string left open runs to the end of the input.
        while (get(c)) {
            if (c == '"')
                break;
            if (c == '\\') {
                char next;
                if (!get(next)) {
                    add(c);
                    break;
                }
                if (next == '"' || next == '\\') {
                    add(next);
                    continue;
                }
                add(c);
                c = next;
            }
            if (c == '\n') {
                ++line;
                add('\n');
            } else if (c == '\r') {
                ++line;
                skipLineFeedAfterReturn();
                add('\n');
            } else {
                add(c);
            }
        }
    } else {
        // Bare word: everything up to the next blank, which is put back.
        putBack(c);
        while (get(c)) {
            if (isBlank(c)) {
                putBack(c);
                break;
            }
            add(c);
        }
    }
    s.append(piece, length);
    return true;
}

bool QvSource::readName(QvNameRef& n, bool identifier)
{
    if (!skipBlanks())
        return false;
    if (!identifier) {
        QvText s;
        if (!readString(s))
            return false;
        n = QvNameRef(s.getString());
        return true;
    }
    if (readIdentifierInWindow(n))
        return true;
    char stored[kPieceSize + 1];
    size_t length = 0;
    char c;
    if (get(c)) {
        if (isIdentStart(c)) {
            stored[length++] = c;
            while (get(c)) {
                if (!isIdentChar(c)) {
                    putBack(c);
                    break;
                }
                if (length < kPieceSize)
                    stored[length++] = c;
            }
        } else {
            putBack(c);
        }
    }
    n = internName(stored, length);
    return true;
}

bool QvSource::readIdentifierInWindow(QvNameRef& n)
{
    const char* const first = window.next;
    const char* const end = window.end;
    if (first == end)
        return false;
    const char* p = first;
    if (isIdentStart(*p)) {
        do
            ++p;
        while (p < end && isIdentChar(*p));
        if (p == end)
            return false;
    }
    // The character after the identifier is read and put back.
    takeWindowTo(p);
    n = internName(first, std::min(size_t(p - first), kPieceSize));
    return true;
}

QvNameRef QvSource::internName(const char* text, size_t length)
{
    if (length == 0)
        return QvNameRef();
    // The slot: a hash of the length and the first and last eight
    // characters (each character of a shorter name).
    uint64_t key = length;
    if (length >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
        key ^= head * 0x9E3779B97F4A7C15u ^ tail;
    } else {
        for (size_t i = 0; i < length; ++i)
            key = (key << 8) | uint8_t(text[i]);
    }
    const size_t slot = size_t((key * 0x9E3779B97F4A7C15u) >> (64 - kNameCacheBits));
    const CachedName& cached = nameCache[slot];
    if (cached.length == length && std::memcmp(cached.entry->text, text, length) == 0)
        return QvNameRef(cached.entry);
    char stored[kPieceSize + 1];
    std::memcpy(stored, text, length);
    stored[length] = '\0';
    QvNameRef name(stored);
    nameCache[slot] = CachedName{name.getEntry(), length};
    return name;
}

// Integers: an optional sign (signed readers), then "0x" and hex digits, or
// "0" and decimal digits read as octal up to the first digit that is not
// octal ("09" is 0), or decimal digits. The value is accumulated as the digits
// come, saturating, and clamped to the 32-bit range at the end as the
// runtime's conversion of the original platform did; so a number of any
// length is converted without a text buffer.
bool QvSource::readInteger(bool isSigned, int64_t& value)
{
    if (!skipBlanks())
        return false;
    if (windowHasChars()) {
        const char* stop;
        switch (ScanInteger(window.next, window.end, isSigned, stop, value)) {
        case WindowScan::Read:
            takeWindowTo(stop);
            return true;
        case WindowScan::Failed:
            takeWindowTo(stop);
            return false;
        case WindowScan::RanOut:
            break;
        }
    }
    bool negative = false;
    char c;
    if (isSigned) {
        if (get(c)) {
            if (c == '-')
                negative = true;
            else if (c != '+')
                putBack(c);
        }
    }
    IntegerValue v;
    if (!get(c))
        return false;
    if (c == '0') {
        if (get(c) && c == 'x') {
            int digits = 0;
            while (get(c)) {
                if (!isHexDigit(c)) {
                    putBack(c);
                    break;
                }
                v.add(16, HexValue(c));
                ++digits;
            }
            if (digits == 0)
                return false;
        } else {
            putBack(c);
            bool octal = true;
            while (get(c)) {
                if (!isDigit(c)) {
                    putBack(c);
                    break;
                }
                if (c > '7')
                    octal = false;
                if (octal)
                    v.add(8, unsigned(c - '0'));
            }
        }
    } else if (isDigit(c)) {
        v.add(10, unsigned(c - '0'));
        while (get(c)) {
            if (!isDigit(c)) {
                putBack(c);
                break;
            }
            v.add(10, unsigned(c - '0'));
        }
    } else {
        putBack(c);
        return false;
    }
    value = v.get(negative);
    return true;
}

bool QvSource::readInt(int32_t& value)
{
    int64_t v;
    if (!readInteger(true, v))
        return false;
    if (v > std::numeric_limits<int32_t>::max())
        v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        v = std::numeric_limits<int32_t>::min();
    value = int32_t(v);
    return true;
}

bool QvSource::readShort(int16_t& value)
{
    int32_t v;
    if (!readInt(v))
        return false;
    value = int16_t(uint16_t(uint32_t(v) & 0xFFFF));
    return true;
}

bool QvSource::readUnsigned(uint32_t& value)
{
    int64_t v;
    if (!readInteger(false, v))
        return false;
    value = v > int64_t(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(v);
    return true;
}

// Reals: [sign] digits [. digits] [(e|E) [sign] digits], with at least one
// digit in the mantissa. Converted independently of the locale.
bool QvSource::readFloat(float& value)
{
    if (!skipBlanks())
        return false;
    RealText real;
    if (windowHasChars()) {
        switch (real.scan(window.next, window.end, false)) {
        case WindowScan::Read:
            takeWindowTo(real.end());
            return real.toFloat(value);
        case WindowScan::Failed:
            takeWindowTo(real.end());
            return false;
        case WindowScan::RanOut:
            real = RealText();
            break;
        }
    }
    NumberText text;
    char c;
    bool haveChar = get(c);
    if (haveChar && (c == '-' || c == '+')) {
        text.add(c);
        haveChar = get(c);
    }
    int digits = 0;
    while (haveChar && isDigit(c)) {
        text.add(c);
        // A number's text is kept whole; a huge one counts as a value.
        if ((++digits & 0xFFFF) == 0)
            checkValueBytes(int64_t(digits) * 2);
        haveChar = get(c);
    }
    if (haveChar && c == '.') {
        text.add(c);
        haveChar = get(c);
        while (haveChar && isDigit(c)) {
            text.add(c);
            if ((++digits & 0xFFFF) == 0)
                checkValueBytes(int64_t(digits) * 2);
            haveChar = get(c);
        }
    }
    if (digits == 0) {
        if (haveChar)
            putBack(c);
        return false;
    }
    if (haveChar && (c == 'e' || c == 'E')) {
        text.add(c);
        haveChar = get(c);
        if (haveChar && (c == '-' || c == '+')) {
            text.add(c);
            haveChar = get(c);
        }
        int exponentDigits = 0;
        while (haveChar && isDigit(c)) {
            text.add(c);
            if ((++exponentDigits & 0xFFFF) == 0)
                checkValueBytes(int64_t(exponentDigits) * 2);
            haveChar = get(c);
        }
        if (exponentDigits == 0) {
            if (haveChar)
                putBack(c);
            return false;
        }
    }
    if (haveChar)
        putBack(c);
    real.scan(text.begin(), text.end(), true);
    return real.toFloat(value);
}

void QvSource::describeLocation(QvText& s) const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\tOccurred at line %3d", line);
    s.assign(buffer);
}

void QvSource::addDefinition(const QvNameRef& name, QvNode* node)
{
    definitions.insert(name.getKey(), node);
}

QvNode* QvSource::findDefinition(const QvNameRef& name) const
{
    void* node;
    definitions.find(name.getKey(), node);
    return static_cast<QvNode*>(node);
}
