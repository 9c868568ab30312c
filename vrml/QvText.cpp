/*
 * Keeps a zero-terminated text either in the object's own buffer or on the heap, with chars
 * pointing to whichever is in use. Comparing chars with inlineBuf decides whether there is a
 * buffer to free, so chars and allocated change together. Copying goes through assign, which
 * replaces the text, while append extends it; both first set aside a source that lies in the
 * text's own storage. Moving hands over a heap buffer but copies an inline text.
 */
#include "vrml/QvText.h"

#include <algorithm>
#include <cstring>
#include <functional>

QvText::QvText() : chars(inlineBuf), length(0), allocated(0) { inlineBuf[0] = '\0'; }

QvText::QvText(const char* text) : QvText() { assign(text); }

QvText::QvText(const QvText& other) : QvText() { assign(other.chars, other.length); }

QvText& QvText::operator=(const QvText& other)
{
    if (this != &other)
        assign(other.chars, other.length);
    return *this;
}

QvText& QvText::operator=(const char* text)
{
    assign(text);
    return *this;
}

// Starts as an empty inline text, so the move assignment finds no buffer to free.
QvText::QvText(QvText&& other) noexcept : QvText() { *this = static_cast<QvText&&>(other); }

QvText& QvText::operator=(QvText&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.isInline()) {
        // Fits inline here too; no allocation.
        if (!isInline())
            delete[] chars;
        chars = inlineBuf;
        allocated = 0;
        std::memcpy(inlineBuf, other.inlineBuf, other.length + 1);
        length = other.length;
    } else {
        if (!isInline())
            delete[] chars;
        chars = other.chars;
        length = other.length;
        allocated = other.allocated;
        // Otherwise both destructors would free the same buffer.
        other.chars = other.inlineBuf;
        other.allocated = 0;
    }
    other.length = 0;
    other.inlineBuf[0] = '\0';
    return *this;
}

QvText::~QvText()
{
    if (!isInline())
        delete[] chars;
}

bool QvText::holds(const char* p) const
{
    // std::less_equal orders pointers into unrelated buffers, which a plain <= does not guarantee.
    // The end itself counts as held, at worst costing a needless copy.
    std::less_equal<const char*> le;
    return le(chars, p) && le(p, chars + (isInline() ? kInlineSize : allocated));
}

void QvText::assign(const char* text) { assign(text ? text : "", text ? std::strlen(text) : 0); }

void QvText::assign(const char* text, size_t count)
{
    // A text taken from our own storage would be overwritten while copied.
    if (count > 0 && holds(text)) {
        QvText copy;
        copy.assign(text, count);
        assign(copy.chars, count);
        return;
    }
    // At most 30 characters go inline; 31 need a heap buffer of at least 32.
    if (count + 2 <= kInlineSize) {
        if (!isInline()) {
            delete[] chars;
            chars = inlineBuf;
            allocated = 0;
        }
    } else if (isInline() || allocated < count + 1) {
        if (!isInline())
            delete[] chars;
        chars = new char[count + 1];
        allocated = count + 1;
    }
    std::memcpy(chars, text, count);
    chars[count] = '\0';
    length = count;
}

void QvText::append(const char* text) { append(text, std::strlen(text)); }

void QvText::append(char c) { append(&c, 1); }

void QvText::append(const char* text, size_t count)
{
    if (count == 0)
        return;
    if (holds(text)) {
        QvText copy;
        copy.assign(text, count);
        append(copy.chars, count);
        return;
    }
    size_t needed = length + count + 1;
    // A heap buffer is never smaller than kInlineSize, so the first test holds for it too.
    bool fits = needed < size_t(kInlineSize) || (!isInline() && allocated >= needed);
    if (!fits) {
        // Half again as much as now, at the least: appending n characters
        // one piece at a time copies each of them a bounded number of times.
        size_t size = needed;
        // With 32 allocated and 31 characters held, one more needs 33 and gets 48.
        if (!isInline())
            size = std::max(size, allocated + allocated / 2);
        char* grown = new char[size];
        std::memcpy(grown, chars, length);
        if (!isInline())
            delete[] chars;
        chars = grown;
        allocated = size;
    }
    std::memcpy(chars + length, text, count);
    length += count;
    chars[length] = '\0';
}

void QvText::makeEmpty(bool release)
{
    // Without release the heap buffer stays for a later append, though a short assign still frees
    // it.
    if (release && !isInline()) {
        delete[] chars;
        chars = inlineBuf;
        allocated = 0;
    }
    chars[0] = '\0';
    length = 0;
}

bool QvText::operator==(const char* text) const { return std::strcmp(chars, text ? text : "") == 0; }
