#include "vrml/QvSource.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "vrml/QvReader.h"

namespace {

// Character classes of the format, on the byte as an unsigned value; bytes
// 0x80 to 0xFF belong to no class whatever the locale says.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isIdentStart(char c) { return isLetter(c) || c == '_'; }
inline bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }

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
    pushedText.assign(text);
    pushedPos = 0;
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

bool QvSource::skipBlanks()
{
    if (!headerRead && !checkHeader())
        return false;
    if (!headerValid)
        return false;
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

bool QvSource::readChar(char& c)
{
    if (!skipBlanks())
        return false;
    return get(c);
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
    stored[length] = '\0';
    n = QvNameRef(stored);
    return true;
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
    // Beyond this the value is clamped anyway; keeps the sum from overflowing.
    constexpr uint64_t kSaturated = uint64_t(1) << 40;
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
    uint64_t magnitude = 0;
    auto addDigit = [&](unsigned base, unsigned digit) {
        magnitude = magnitude * base + digit;
        if (magnitude > kSaturated)
            magnitude = kSaturated;
    };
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
                unsigned d = isDigit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
                addDigit(16, d);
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
                    addDigit(8, unsigned(c - '0'));
            }
        }
    } else if (isDigit(c)) {
        addDigit(10, unsigned(c - '0'));
        while (get(c)) {
            if (!isDigit(c)) {
                putBack(c);
                break;
            }
            addDigit(10, unsigned(c - '0'));
        }
    } else {
        putBack(c);
        return false;
    }
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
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
    NumberText text;
    char c;
    bool haveChar = get(c);
    bool negative = false;
    if (haveChar && (c == '-' || c == '+')) {
        negative = c == '-';
        text.add(c);
        haveChar = get(c);
    }
    int digits = 0;
    int integerDigits = 0;   // significant digits before the point
    int leadingZeros = 0;    // zeros after the point before the first other digit
    bool significant = false;
    while (haveChar && isDigit(c)) {
        text.add(c);
        // A number's text is kept whole; a huge one counts as a value.
        if ((++digits & 0xFFFF) == 0)
            checkValueBytes(int64_t(digits) * 2);
        if (c != '0' || significant) {
            significant = true;
            ++integerDigits;
        }
        haveChar = get(c);
    }
    if (haveChar && c == '.') {
        text.add(c);
        haveChar = get(c);
        while (haveChar && isDigit(c)) {
            text.add(c);
            if ((++digits & 0xFFFF) == 0)
                checkValueBytes(int64_t(digits) * 2);
            if (!significant) {
                if (c == '0')
                    ++leadingZeros;
                else
                    significant = true;
            }
            haveChar = get(c);
        }
    }
    if (digits == 0) {
        if (haveChar)
            putBack(c);
        return false;
    }
    int64_t exponent = 0;
    if (haveChar && (c == 'e' || c == 'E')) {
        text.add(c);
        haveChar = get(c);
        bool negativeExponent = false;
        if (haveChar && (c == '-' || c == '+')) {
            negativeExponent = c == '-';
            text.add(c);
            haveChar = get(c);
        }
        int exponentDigits = 0;
        while (haveChar && isDigit(c)) {
            text.add(c);
            if ((++exponentDigits & 0xFFFF) == 0)
                checkValueBytes(int64_t(exponentDigits) * 2);
            if (exponent < 100000)
                exponent = exponent * 10 + (c - '0');
            haveChar = get(c);
        }
        if (exponentDigits == 0) {
            if (haveChar)
                putBack(c);
            return false;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (haveChar)
        putBack(c);

    const char* first = text.begin();
    if (*first == '+')
        ++first;
    double d = 0.0;
    auto result = std::from_chars(first, text.end(), d, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large overflows to infinity, too small underflows to zero, as
        // the runtime's conversion gives them.
        int64_t magnitude = significant ? (integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1)) + exponent : -1;
        d = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative)
            d = -d;
    } else if (result.ec != std::errc()) {
        return false;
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
