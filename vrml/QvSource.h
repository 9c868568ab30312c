// QvSource: the lexer of the VRML reader. It turns the characters of one VRML
// text into tokens (blanks and comments skipped, strings, identifiers,
// numbers, punctuation), checks the header line, counts lines for error
// messages, and keeps the DEF names of the text being read. Concrete sources
// supply the characters: VmMappedFileSource and VmStreamSource.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "vrml/QvHashTable.h"
#include "vrml/QvNameRef.h"
#include "vrml/QvPtrList.h"
#include "vrml/QvText.h"
#include "win/types.h"

class QvNode;

// Thrown by the reader when the field values of a text would hold more
// memory than its source allows (QvSource::valueLimit). An allocation
// failure of a kind, so every caller that copes with one copes with this;
// QvReadScene refuses the text with a read error that names the bound.
class QvValueBoundReached : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "field values past their bound"; }
};

class QvSource {
public:
    static constexpr uint32_t kDefinitionBuckets = 251;
    // The character handed back by get() at the end of the input. It is no
    // sentinel: the end is a state of the source, so a real 0xFF byte in the
    // text is read, put back and stored like any other.
    static constexpr char kEndChar = char(0xFF);

    // Reads the next character; false (with kEndChar) at the end of the input.
    virtual bool get(char& c) = 0;
    // The input is exhausted.
    virtual bool eof() = 0;
    // Returns the character just read. A put back after a read that found the
    // end of the input does nothing.
    virtual void putBack(char c) = 0;

    // Replaces the pushed-back text by a copy of text, read before the input.
    void putBackString(const char* text);
    bool checkHeader();
    bool skipBlanks();
    // Inline, its character taken from the window where it can: the reader
    // asks for the punctuation between values so.
    bool readChar(char& c) { return skipBlanks() && take(c); }
    bool readString(QvText& s);
    bool readName(QvNameRef& n, bool identifier);
    bool readInt(int32_t& value);
    bool readShort(int16_t& value);
    bool readUnsigned(uint32_t& value);
    bool readFloat(float& value);
    void describeLocation(QvText& s) const;

    void addDefinition(const QvNameRef& name, QvNode* node);
    QvNode* findDefinition(const QvNameRef& name) const;
    // A DEF'd node whose body is being read is open: a USE of it from inside
    // its own body would make the node its own descendant, so the reader
    // treats such a USE as an unknown reference.
    void openDefinition(QvNode* node) { openNodes.append(node); }
    void closeDefinition() { openNodes.truncate(openNodes.getLength() - 1); }
    bool isOpenDefinition(const QvNode* node) const { return openNodes.find(node) >= 0; }

    // Nesting depth of the node being read, kept by the reader.
    int32_t nesting = 0;
    // Most nodes read from one text: each costs a few hundred bytes, so a
    // small compressed file of empty nodes could otherwise fill the memory.
    // Far more than any real world has.
    static constexpr int64_t kMaxNodes = 2000000;
    // Nodes made from this text so far (QvNode::readNodeBody), and how many
    // it may make (at most kMaxNodes; less for an inline world, which shares
    // its world's bound).
    int64_t nodesRead = 0;
    int64_t nodeLimit = kMaxNodes;

    // Most memory the field values of one world may hold, its inlines' and
    // its own together: arrays by their capacity and element size (an empty
    // string is a text object of its own, far more than its two quotes),
    // string buffers, image pixels, and the fields an unknown node declares.
    // With the node bound it keeps what the reader holds within the memory
    // the README states; a real world holds a small part of it.
    static constexpr int64_t kMaxValueBytes = int64_t(512) << 20;
    // Bytes the values read from this text hold now, and the most they may
    // hold (at most kMaxValueBytes; less for an inline world, which shares
    // its world's bound). Past it the reading ends with QvValueBoundReached
    // and valueBoundReached set: the whole text is refused.
    int64_t valueBytes = 0;
    int64_t valueLimit = kMaxValueBytes;
    bool valueBoundReached = false;
    // Takes `bytes` more for values about to be made, or throws.
    void takeValueBytes(int64_t bytes);
    // Gives back bytes taken for values that are gone.
    void giveValueBytes(int64_t bytes) { valueBytes -= bytes < valueBytes ? bytes : valueBytes; }
    // Throws unless `bytes` more would fit (for storage that grows while a
    // value is read, counted once the value is whole).
    void checkValueBytes(int64_t bytes);
    // Heap bytes of one block of `bytes` (the allocator's header and
    // rounding included).
    static int64_t heapBytes(int64_t bytes) { return bytes <= 0 ? 0 : ((bytes + 8 + 15) & ~int64_t(15)); }

    int32_t getLine() const { return line; }
    float getVersion() const { return version; }
    bool isHeaderRead() const { return headerRead; }
    bool isHeaderValid() const { return headerValid; }
    HWND getErrorWindow() const { return errorWindow; }
    void setErrorWindow(HWND window) { errorWindow = window; }

protected:
    QvSource();
    // No virtual destructor: the owner destroys the concrete source.
    ~QvSource() = default;
    QvSource(const QvSource&) = delete;
    QvSource& operator=(const QvSource&) = delete;

    // Characters of the input held in memory that the lexer takes straight
    // from there, without a call of get() for each. A concrete source that
    // holds its input in memory (the mapped source, a block of its file)
    // keeps its read position in next and opens the window when its get()
    // reads from the input: end is then the end of what it holds. The
    // window is closed (end at next) while get() has something else to
    // see first: pushed-back text, the header, the end of the input or a
    // cancel. Taking the next character from an open window is thus what
    // get() would do, and stepping next back by one what putBack() would.
    struct Window {
        const char* begin = nullptr;  // the first character held
        const char* next = nullptr;   // the next character of the input
        const char* end = nullptr;    // end of what may be taken directly
    };
    bool windowHasChars() const { return window.next < window.end; }
    void closeWindow() { window.end = window.next; }
    // get() without the call while the window holds characters.
    bool take(char& c)
    {
        if (window.next < window.end) {
            c = *window.next++;
            lastGetEnded = false;
            return true;
        }
        return get(c);
    }

    // Steps one and two of every get(): the pushed-back text, then the header
    // check. Input means the concrete source reads its next character.
    enum class Pending { Char, End, Input };
    Pending takePending(char& c)
    {
        if (getPushed(c))
            return Pending::Char;
        if (!headerRead && !checkHeader()) {
            endOfInput(c);
            return Pending::End;
        }
        return Pending::Input;
    }
    bool hasPushedText() const { return pushedPos >= 0 && pushedText.getString()[pushedPos] != '\0'; }
    // The character at the end of the input.
    bool endOfInput(char& c)
    {
        closeWindow();
        lastGetEnded = true;
        c = kEndChar;
        return false;
    }
    // True with a character when pushed-back text was pending.
    bool getPushed(char& c)
    {
        if (pushedPos < 0)
            return false;
        c = pushedText.getString()[pushedPos];
        if (c != '\0') {
            ++pushedPos;
            lastGetEnded = false;
            return true;
        }
        pushedText.makeEmpty(false);
        pushedPos = -1;
        return false;
    }
    // The common part of putBack: true when it is done here, because the last
    // read found the end (nothing to return) or the character came from the
    // pushed-back text; false when the concrete source steps back its input.
    bool ungetPending()
    {
        return lastGetEnded || ungetPushed();
    }
    // Step back in the pushed-back text; false when the character came from
    // the input.
    bool ungetPushed()
    {
        if (pushedPos < 0)
            return false;
        if (pushedPos > 0)
            --pushedPos;
        return true;
    }

    int32_t line;
    float version;
    bool headerRead;
    bool headerValid;
    bool lastGetEnded;  // the last get() found the end of the input
    QvHashTable definitions;
    QvText pushedText;
    int32_t pushedPos;
    HWND errorWindow;
    QvPtrList openNodes;
    Window window;
    // Non-zero once the owner has cancelled the source (only the mapped
    // source is), possibly from another thread. The source's get() looks at
    // it at every call; the lexer before each token it reads from the
    // window, so a cancel ends the reading at the next token.
    std::atomic<int32_t> cancelled{0};

private:
    // Reads the character after a carriage return and puts it back unless it
    // is the line feed of a CR LF pair.
    void skipLineFeedAfterReturn();
    // Reads up to and including the line end, storing the first characters
    // (up to max in all) after the length already stored.
    void readToLineEnd(char* store, size_t& length, size_t max);
    // Skips the blanks and comments that end within the window; true when
    // it stopped at a character that is no blank, which is next.
    bool skipBlanksInWindow();
    // Skips the rest through get(): the blanks and comments that run to the
    // window's end or beyond, or all of them when the window is closed.
    bool skipBlanksThroughGet();
    // The identifier at the window's next character, when it ends within
    // the window; false when it runs to the window's end.
    bool readIdentifierInWindow(QvNameRef& n);
    // The end of a number read straight from the window: what it took is
    // taken, and the character after it (or the one that failed it) was
    // read and put back.
    void takeWindowTo(const char* stop)
    {
        window.next = stop;
        lastGetEnded = false;
    }
    // The interned name of an identifier of length characters (at most
    // 255), through nameCache.
    QvNameRef internName(const char* text, size_t length);
    bool readInteger(bool isSigned, int64_t& value);

    // Names interned lately, by a hash of their text: the identifiers of a
    // text are mostly a few class and field names, each found here after
    // the first time instead of in the name table under its lock. The
    // table's entries live until the reader's clean-up at module exit,
    // after the last source is gone.
    struct CachedName {
        const QvNameEntry* entry = nullptr;
        size_t length = 0;  // of its text; 0 for an empty slot
    };
    static constexpr uint32_t kNameCacheBits = 8;
    CachedName nameCache[size_t(1) << kNameCacheBits];
};
