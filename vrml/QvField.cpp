#include "vrml/QvField.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vrml/QvFields.h"
#include "vrml/QvReader.h"
#include "vrml/QvSource.h"

void QvField::setContainer(QvNode* node)
{
    defaultFlag = true;
    container = node;
}

bool QvField::readField(QvSource* source, const QvNameRef& name)
{
    defaultFlag = false;
    // "~" in place of a value keeps the value the field had, as its default.
    char c;
    if (source->readChar(c) && c == '~') {
        defaultFlag = true;
        return true;
    }
    source->putBack(c);
    if (!parseValue(source)) {
        QvReportReadError(source, "Couldn't read value for field \"%s\"", name.getString());
        return false;
    }
    // A "~" after a value is consumed; the value read stays.
    if (source->readChar(c) && c != '~')
        source->putBack(c);
    return true;
}

namespace {

// The heap a field made from a type name holds: the object, and the first
// value's array of a multiple-value field.
template <class Field>
int64_t FieldHeapBytes()
{
    return QvSource::heapBytes(sizeof(Field));
}
template <class Field, class Value>
int64_t MultiFieldHeapBytes()
{
    return QvSource::heapBytes(sizeof(Field)) + QvSource::heapBytes(sizeof(Value));
}

}  // namespace

QvField* QvField::createByTypeName(const char* typeName, int64_t* heapBytes)
{
    struct Maker {
        const char* name;
        QvField* (*make)();
        int64_t (*bytes)();
    };
#define QV_SINGLE(T) {#T, [] { return static_cast<QvField*>(new Qv##T); }, &FieldHeapBytes<Qv##T>}
#define QV_MULTI(T, V) {#T, [] { return static_cast<QvField*>(new Qv##T); }, &MultiFieldHeapBytes<Qv##T, V>}
    static const Maker kMakers[] = {
        QV_SINGLE(SFBool),    QV_SINGLE(SFColor),        QV_SINGLE(SFEnum),        QV_SINGLE(SFBitMask),
        QV_SINGLE(SFFloat),   QV_SINGLE(SFImage),        QV_SINGLE(SFLong),        QV_SINGLE(SFMatrix),
        QV_SINGLE(SFRotation), QV_SINGLE(SFString),      QV_SINGLE(SFVec2f),       QV_SINGLE(SFVec3f),
        QV_MULTI(MFColor, float[3]), QV_MULTI(MFFloat, float), QV_MULTI(MFLong, int32_t),
        QV_MULTI(MFString, QvText), QV_MULTI(MFVec2f, float[2]), QV_MULTI(MFVec3f, float[3]),
    };
#undef QV_SINGLE
#undef QV_MULTI
    for (const Maker& m : kMakers)
        if (std::strcmp(m.name, typeName) == 0) {
            if (heapBytes)
                *heapBytes = m.bytes();
            return m.make();
        }
    return nullptr;
}

// ---- multiple-value fields ----

void QvMultiField::setCount(int32_t n)
{
    if (n != num)
        resize(n);
}

// A list is "[" values separated by commas "]" (a trailing comma allowed), or
// one value without brackets. Values beyond the previous count are added one
// at a time.
bool QvMultiField::parseValue(QvSource* source)
{
    char c;
    if (!source->readChar(c) || c != '[') {
        source->putBack(c);
        setCountRead(source, 1);
        return parseValueAt(source, 0);
    }
    if (!source->readChar(c)) {
        QvReportReadError(source, "Couldn't read value %d of field", 1);
        return false;
    }
    if (c == ']') {
        setCountRead(source, 0);
        return true;
    }
    source->putBack(c);
    int32_t i = 0;
    for (;; ++i) {
        if (i >= num)
            growForList(source, i + 1);
        if (!parseValueAt(source, i) || !source->readChar(c)) {
            // A failed list keeps the values read and its room: the reading
            // is over, and trimming a huge list would copy it for nothing.
            QvReportReadError(source, "Couldn't read value %d of field", i + 1);
            return false;
        }
        if (c == ',') {
            if (!source->readChar(c)) {
                QvReportReadError(source, "Couldn't read value %d of field", i + 2);
                return false;
            }
            if (c == ']')
                break;
            source->putBack(c);
        } else if (c == ']') {
            break;
        } else {
            QvReportReadError(source, "Expected '%c' or '%c' but got '%c' while reading value %d", ',', ']', c,
                              i + 1);
            return false;
        }
    }
    if (i + 1 < num)
        growForList(source, i + 1);
    trimToCount(source);
    return true;
}

bool QvMFFloat::parseValueAt(QvSource* source, int32_t index) { return source->readFloat(values[index]); }

bool QvMFLong::parseValueAt(QvSource* source, int32_t index) { return source->readInt(values[index]); }

bool QvReadFloats(QvSource* source, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!source->readFloat(values[i]))
            return false;
    return true;
}

bool QvMFString::parseValueAt(QvSource* source, int32_t index)
{
    return QvReadCountedString(source, values[index]);
}

bool QvReadCountedString(QvSource* source, QvText& text)
{
    // The heap buffer of a text counts once it is whole; one kept from a
    // value read before is counted already.
    const size_t before = text.getHeapSize();
    if (!source->readString(text))
        return false;
    if (text.getHeapSize() > before)
        source->takeValueBytes(QvSource::heapBytes(int64_t(text.getHeapSize())) -
                               QvSource::heapBytes(int64_t(before)));
    return true;
}

// ---- single-value fields ----

bool QvSFBool::parseValue(QvSource* source)
{
    int32_t number;
    if (source->readInt(number)) {
        if (number == 0 || number == 1) {
            value = number;
            return true;
        }
        QvReportReadError(source, "Illegal value for QvSFBool: %d (must be 0 or 1)", number);
        return false;
    }
    QvNameRef word;
    if (!source->readName(word, true))
        return false;
    if (std::strcmp(word.getString(), "TRUE") == 0) {
        value = 1;
        return true;
    }
    if (std::strcmp(word.getString(), "FALSE") == 0) {
        value = 0;
        return true;
    }
    QvReportReadError(source, "Unknown value (\"%s\") for QvSFBool (must be TRUE or FALSE)", word.getString());
    return false;
}

bool QvSFLong::parseValue(QvSource* source) { return source->readInt(value); }

bool QvSFFloat::parseValue(QvSource* source) { return source->readFloat(value); }

bool QvSFRotation::parseValue(QvSource* source)
{
    return source->readFloat(axis[0]) && source->readFloat(axis[1]) && source->readFloat(axis[2]) &&
           source->readFloat(angle);
}

bool QvSFMatrix::parseValue(QvSource* source)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!source->readFloat(value[i][j]))
                return false;
    return true;
}

bool QvSFString::parseValue(QvSource* source) { return QvReadCountedString(source, value); }

bool QvSFEnum::findValue(const QvNameRef& name, int32_t& v) const
{
    for (int32_t i = 0; i < numEnums; ++i) {
        if (enumNames[i] == name) {
            v = enumValues[i];
            return true;
        }
    }
    return false;
}

bool QvSFEnum::parseValue(QvSource* source)
{
    QvNameRef name;
    if (!source->readName(name, true))
        return false;
    if (findValue(name, value))
        return true;
    if (numEnums == 0)
        return true;
    QvReportReadError(source, "Unknown QvSFEnum enumeration value \"%s\"", name.getString());
    return false;
}

// A bit mask is one name, or names joined by "|" within parentheses.
bool QvSFBitMask::parseValue(QvSource* source)
{
    char c;
    value = 0;
    if (!source->readChar(c))
        return false;
    if (c != '(') {
        source->putBack(c);
        QvNameRef name;
        if (!source->readName(name, true))
            return false;
        if (findValue(name, value) || numEnums == 0)
            return true;
        QvReportReadError(source, "Unknown QvSFBitMask bit mask value \"%s\"", name.getString());
        return false;
    }
    for (;;) {
        QvNameRef name;
        if (!source->readName(name, true))
            return false;
        if (!name.isEmpty()) {
            int32_t bit;
            if (findValue(name, bit)) {
                value |= bit;
            } else if (numEnums != 0) {
                QvReportReadError(source, "Unknown QvSFBitMask bit mask value \"%s\"", name.getString());
                return false;
            }
        }
        if (!source->readChar(c)) {
            QvReportReadError(source, "EOF reached before '%c' in QvSFBitMask value", ')');
            return false;
        }
        if (c == ')')
            return true;
        if (c != '|') {
            QvReportReadError(source, "Expected '%c' or '%c', got '%c' in QvSFBitMask value", '|', ')', c);
            return false;
        }
    }
}

// An image is its width, height and number of components, then one integer
// per pixel whose low bytes are the components, most significant first.
bool QvSFImage::parseValue(QvSource* source)
{
    int16_t width, height;
    int32_t components;
    if (!source->readShort(width) || !source->readShort(height) || !source->readInt(components))
        return false;
    delete[] bytes;
    bytes = nullptr;
    size[0] = size[1] = 0;
    numComponents = 0;
    // Negative sides, components outside 0..4 or an image too large fail the
    // value instead of overflowing the pixel buffer.
    if (width < 0 || height < 0 || components < 0 || components > 4)
        return false;
    int64_t pixels = int64_t(width) * height;
    int64_t count = pixels * components;
    if (count > QvSFImage::kMaxBytes)
        return false;
    // The pixel bytes grow as the pixels arrive, so a header that promises
    // more pixels than the text holds costs no large allocation; what they
    // hold counts as values while they are read.
    struct Growing {
        QvSource* source;
        std::vector<uint8_t> bytes;
        int64_t held = 0;
        ~Growing() { source->giveValueBytes(held); }
        void reserve(int64_t wanted)
        {
            const int64_t more = QvSource::heapBytes(wanted);
            source->takeValueBytes(more);
            bytes.reserve(size_t(wanted));
            source->giveValueBytes(held);
            held = more;
        }
    } read{source, {}};
    read.reserve(count < 4096 ? count : 4096);
    for (int64_t p = 0; p < pixels; ++p) {
        uint32_t pixel;
        if (!source->readUnsigned(pixel))
            return false;
        if (read.bytes.size() + size_t(components) > read.bytes.capacity())
            read.reserve(std::min<int64_t>(count, std::max<int64_t>(4096, int64_t(read.bytes.capacity()) * 2)));
        for (int32_t k = 0; k < components; ++k)
            read.bytes.push_back(uint8_t(pixel >> (8 * (components - 1 - k))));
    }
    if (count > 0)
        source->takeValueBytes(QvSource::heapBytes(count));
    uint8_t* data = count > 0 ? new uint8_t[size_t(count)] : nullptr;
    if (count > 0)
        std::memcpy(data, read.bytes.data(), size_t(count));
    bytes = data;
    size[0] = width;
    size[1] = height;
    numComponents = components;
    return true;
}
