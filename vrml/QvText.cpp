#include "vrml/QvText.h"

#include <cstring>
#include <functional>

QvText::QvText() : chars(inlineBuf), allocated(0) { inlineBuf[0] = '\0'; }

QvText::QvText(const char* text) : QvText() { assign(text); }

QvText::QvText(const QvText& other) : QvText() { assign(other.chars); }

QvText& QvText::operator=(const QvText& other)
{
    if (this != &other)
        assign(other.chars);
    return *this;
}

QvText& QvText::operator=(const char* text)
{
    assign(text);
    return *this;
}

QvText::~QvText()
{
    if (!isInline())
        delete[] chars;
}

bool QvText::holds(const char* p) const
{
    std::less_equal<const char*> le;
    return le(chars, p) && le(p, chars + (isInline() ? kInlineSize : allocated));
}

void QvText::assign(const char* text) { assign(text ? text : "", text ? std::strlen(text) : 0); }

void QvText::assign(const char* text, size_t length)
{
    // A text taken from our own storage would be overwritten while copied.
    if (length > 0 && holds(text)) {
        QvText copy;
        copy.assign(text, length);
        assign(copy.chars, length);
        return;
    }
    if (length + 2 <= kInlineSize) {
        if (!isInline()) {
            delete[] chars;
            chars = inlineBuf;
            allocated = 0;
        }
    } else if (isInline() || allocated < length + 1) {
        if (!isInline())
            delete[] chars;
        chars = new char[length + 1];
        allocated = uint32_t(length + 1);
    }
    std::memcpy(chars, text, length);
    chars[length] = '\0';
}

void QvText::append(const char* text) { append(text, std::strlen(text)); }

void QvText::append(char c) { append(&c, 1); }

void QvText::append(const char* text, size_t length)
{
    if (length == 0)
        return;
    if (holds(text)) {
        QvText copy;
        copy.assign(text, length);
        append(copy.chars, length);
        return;
    }
    size_t current = std::strlen(chars);
    size_t needed = current + length + 1;
    // Growth is exact: the storage holds what the text needs and no more.
    bool fits = needed < size_t(kInlineSize) || (!isInline() && allocated >= needed);
    if (!fits) {
        char* grown = new char[needed];
        std::memcpy(grown, chars, current);
        if (!isInline())
            delete[] chars;
        chars = grown;
        allocated = uint32_t(needed);
    }
    std::memcpy(chars + current, text, length);
    chars[current + length] = '\0';
}

void QvText::makeEmpty(bool release)
{
    if (release && !isInline()) {
        delete[] chars;
        chars = inlineBuf;
        allocated = 0;
    }
    chars[0] = '\0';
}

size_t QvText::getLength() const { return std::strlen(chars); }

bool QvText::operator==(const char* text) const { return std::strcmp(chars, text ? text : "") == 0; }
