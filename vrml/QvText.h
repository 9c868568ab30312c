// QvText: the reader's own string. Short texts (most words and names) live in
// an inline buffer, so reading them needs no allocation. The text keeps its
// length, and appending grows the heap buffer by half again at least, so a
// string read piece by piece (a long AsciiText, an unterminated quoted
// string running to the end of a large file) costs time in proportion to its
// length.
#pragma once

#include <cstddef>
#include <cstdint>

class QvText {
public:
    // Texts of up to kInlineSize - 2 characters stay inline.
    static constexpr int32_t kInlineSize = 32;

    QvText();
    QvText(const char* text);
    QvText(const QvText& other);
    QvText& operator=(const QvText& other);
    QvText& operator=(const char* text);
    // A moved text takes the other's heap buffer (the other is left
    // empty): a list of texts that grows moves them without copying.
    QvText(QvText&& other) noexcept;
    QvText& operator=(QvText&& other) noexcept;
    ~QvText();

    void assign(const char* text);
    void assign(const char* text, size_t length);
    void append(const char* text);
    void append(const char* text, size_t length);
    void append(char c);
    // Empties the text; with release set a heap buffer is freed as well.
    void makeEmpty(bool release = true);

    const char* getString() const { return chars; }
    size_t getLength() const { return length; }
    bool isEmpty() const { return chars[0] == '\0'; }
    bool isInline() const { return chars == inlineBuf; }
    // Size of the heap buffer; 0 while the text is inline.
    size_t getHeapSize() const { return allocated; }

    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator==(const QvText& other) const { return *this == other.chars; }
    bool operator!=(const QvText& other) const { return !(*this == other.chars); }

private:
    bool holds(const char* p) const;

    char* chars;
    size_t length;     // characters before the terminating zero
    size_t allocated;  // size of the heap buffer; 0 while inline
    char inlineBuf[kInlineSize];
};
