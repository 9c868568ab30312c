// Reading nodes: DEF, USE and NULL, the class name, the braces and the body;
// recovery after a bad node; the whole scene; and read errors.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "vrml/QvFieldTable.h"
#include "vrml/QvGroup.h"
#include "vrml/QvNode.h"
#include "vrml/QvNodes.h"
#include "vrml/QvReader.h"
#include "vrml/QvSource.h"
#include "vrml/QvUnknownNode.h"
#include "vrml/VmMappedFileSource.h"
#include "windows.h"

namespace {

// Size of the formatted message and of the report text.
constexpr size_t kMessageSize = 10000;
constexpr size_t kReportSize = 500;
// Deepest nesting of nodes the reader follows. Each level is a few frames of
// recursion; a text nested deeper is refused before the stack runs out.
constexpr int32_t kMaxNesting = 1000;

}  // namespace

bool QvNode::readFromSource(QvSource* source, QvNode*& node)
{
    node = nullptr;
    QvNameRef word;
    if (!source->readName(word, true))
        return source->isHeaderValid();
    if (word.isEmpty())
        return true;
    const char* text = word.getString();
    if (std::strcmp(text, "NULL") == 0)
        return true;
    if (std::strcmp(text, "USE") == 0) {
        node = readUseReference(source);
        return node != nullptr;
    }
    return readOneNode(source, word, node);
}

QvNode* QvNode::readUseReference(QvSource* source)
{
    QvNameRef name;
    if (!source->readName(name, false)) {
        QvReportReadError(source, "Premature end of file after USE");
        return nullptr;
    }
    QvNode* node = source->findDefinition(name);
    // A node whose own body is still being read is not yet defined for USE:
    // taking it would make the node its own descendant.
    if (!node || source->isOpenDefinition(node)) {
        QvReportReadError(source, "Unknown reference \"%s\"", name.getString());
        return nullptr;
    }
    node->addReference();
    return node;
}

bool QvNode::readOneNode(QvSource* source, const QvNameRef& word, QvNode*& node)
{
    node = nullptr;
    QvNameRef className = word;
    QvNameRef defName;
    if (std::strcmp(word.getString(), "DEF") == 0) {
        bool read = source->readName(defName, false);
        if (read)
            read = source->readName(className, true);
        else
            className = QvNameRef();
        bool ok = true;
        if (!read) {
            QvReportReadError(source, "Premature end of file after DEF");
            ok = false;
        }
        if (defName.isEmpty()) {
            QvReportReadError(source, "No name given after %s", "DEF");
            ok = false;
        }
        if (className.isEmpty()) {
            QvReportReadError(source, "Invalid definition of %s", defName.getString());
            ok = false;
        }
        if (!ok)
            return false;
    }
    char c;
    if (!source->readChar(c)) {
        QvReportReadError(source, "Expected '%c'; got EOF", '{');
        return false;
    }
    if (c != '{') {
        QvReportReadError(source, "Expected '%c'; got '%c'", '{', c);
        return false;
    }
    if (source->nesting >= kMaxNesting) {
        QvReportReadError(source, "Nodes nested more than %d deep", kMaxNesting);
        skipToClosingBrace(source);
        return false;
    }
    ++source->nesting;
    bool read = readNodeInstance(source, className, defName, node);
    --source->nesting;
    if (!read) {
        skipToClosingBrace(source);
        return false;
    }
    if (!source->readChar(c)) {
        QvReportReadError(source, "Expected '%c'; got EOF", '}');
        return false;
    }
    if (c != '}') {
        QvReportReadError(source, "Expected '%c'; got '%c'", '}', c);
        return false;
    }
    return true;
}

bool QvNode::readNodeInstance(QvSource* source, const QvNameRef& className, const QvNameRef& defName, QvNode*& node)
{
    node = readNodeBody(source, className);
    if (!node)
        return false;
    try {
        if (defName.isEmpty())
            return node->readFields(source);
        // A later DEF of the same name replaces the entry; the table holds no
        // reference.
        source->addDefinition(defName, node);
        node->assignName(defName);
        source->openDefinition(node);
        bool read = node->readFields(source);
        source->closeDefinition();
        return read;
    } catch (...) {
        // Out of memory part way: the node and what it read so far go; the
        // scene's reading ends (QvReadScene).
        QvReleaseTree(node);
        node = nullptr;
        throw;
    }
}

QvNode* QvNode::readNodeBody(QvSource* source, const QvNameRef& className)
{
    if (++source->nodesRead > source->nodeLimit) {
        QvReportReadError(source, "More than %lld nodes", (long long)source->nodeLimit);
        return nullptr;
    }
    QvNode* node = createByClassName(className);
    if (node)
        return node;
    // An unknown class is read when its body declares its fields or is empty.
    QvText word;
    if (!source->readString(word) || (word != "fields" && word != "}")) {
        QvReportReadError(source, "Unknown class \"%s\"", className.getString());
        return nullptr;
    }
    QvUnknownNode* unknown = new QvUnknownNode;
    unknown->setClassName(className.getString());
    source->putBackString(word.getString());
    return unknown;
}

void QvNode::skipToClosingBrace(QvSource* source)
{
    // Past the node bound the reading is over: the rest of a huge text is
    // not walked through.
    if (source->nodesRead > source->nodeLimit)
        return;
    // Raw characters: blanks, comments and strings are not recognised here.
    int32_t depth = 1;
    char c;
    while (depth > 0 && source->get(c)) {
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
    }
}

bool QvNode::readFieldDescription(QvSource* source, bool putBackEmpty)
{
    QvNameRef word;
    if (!source->readName(word, true))
        return false;
    if (std::strcmp(word.getString(), "fields") == 0) {
        if (!getFieldTable()->readDescription(source, this)) {
            QvReportReadError(source, "Bad field specifications for node");
            return false;
        }
    } else if (putBackEmpty || !word.isEmpty()) {
        source->putBackString(word.getString());
    }
    return true;
}

bool QvNode::readFields(QvSource* source)
{
    if (!readFieldDescription(source, true))
        return false;
    return getFieldTable()->readValues(source, this, true);
}

namespace {

// The scene's nodes, one after the other, into root.
bool ReadSceneNodes(QvSource* source, QvNode*& root)
{
    bool result = QvNode::readFromSource(source, root);
    QvSeparator* group = nullptr;
    while (result && !source->eof()) {
        QvNode* node = nullptr;
        if (!QvNode::readFromSource(source, node)) {
            // A later failure only ends the scene; the partly read node is
            // not added, and nothing else holds it.
            if (node)
                QvReleaseTree(node);
            break;
        }
        if (!node)
            break;
        try {
            if (!group) {
                group = new QvSeparator;
                QvNode* first = root;
                root = group;
                if (first)
                    group->getChildList()->append(first);
            }
            group->getChildList()->append(node);
        } catch (...) {
            QvReleaseTree(node);
            throw;
        }
    }
    if (result && !root && !source->eof()) {
        char c;
        if (source->readChar(c)) {
            QvReportReadError(source, "Extra characters ('%c') found in input", c);
            result = false;
        }
    }
    return result;
}

}  // namespace

bool QvReadScene(QvSource* source, QvNode*& root)
{
    root = nullptr;
    try {
        return ReadSceneNodes(source, root);
    } catch (const QvValueBoundReached&) {
        // Its values would hold more memory than a world may: refused
        // whole, as a world that does not fit in memory is, with the bound
        // named.
        QvReleaseTree(root);
        root = nullptr;
        try {
            const int64_t limit = source->valueLimit;
            if (limit >= (int64_t(1) << 20))
                QvReportReadError(source, "Field values would take more than %lld MB", (long long)(limit >> 20));
            else
                QvReportReadError(source, "Field values would take more than %lld bytes", (long long)limit);
        } catch (const std::bad_alloc&) {
        }
        return false;
    } catch (const std::bad_alloc&) {
        // The world does not fit in memory: everything read of it goes, and
        // it is refused as a read error.
        QvReleaseTree(root);
        root = nullptr;
        try {
            QvReportReadError(source, "Not enough memory to read this world");
        } catch (const std::bad_alloc&) {
        }
        return false;
    }
}


void QvReleaseTree(QvNode* node)
{
    if (!node)
        return;
    QvReleaseList list;
    for (; node; node = list.next()) {
        if (node->getRefCount() <= 1)
            list.takeChildren(node);
        node->removeReference();
    }
}

void QvReleaseList::takeChildren(QvNode* node)
{
    QvNodeChildren* children = node->getChildList();
    int32_t count = children ? children->getLength() : 0;
    if (count == 0)
        return;
    try {
        // Grown by doubling: reserving only what is needed would copy the
        // list at every node of a wide tree.
        size_t needed = pending.size() + size_t(count);
        if (needed > pending.capacity())
            pending.reserve(std::max(needed, 2 * pending.capacity()));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Reversed, so that the first child comes out first: the order of a
    // recursive release, child after child.
    for (int32_t i = count - 1; i >= 0; --i)
        pending.push_back((*children)[i]);
    children->truncate(0);
}

QvNode* QvReleaseList::next()
{
    if (pending.empty())
        return nullptr;
    QvNode* node = pending.back();
    pending.pop_back();
    return node;
}

void QvReportReadError(QvSource* source, const char* format, ...)
{
    // A parse that was called off (a newer world replaced it) meets an end
    // of input that is no fault of the world: nothing is reported.
    if (auto* mapped = dynamic_cast<VmMappedFileSource*>(source); mapped && mapped->isCancelled())
        return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    va_end(args);

    QvText location;
    source->describeLocation(location);

    char* text = new char[kReportSize];
    // Cut to the report's size, as the message before it was cut to its own.
    if (std::snprintf(text, kReportSize, "VRML read error: %s\n%s\n", message, location.getString()) < 0)
        text[0] = '\0';

    HWND window = source->getErrorWindow();
    if (window) {
        // The view shows the text and deletes it.
        if (PostMessageA(window, WM_VRML_READ_ERROR, 0, reinterpret_cast<LPARAM>(text)))
            return;
    }
    MessageBoxA(nullptr, text, nullptr, MB_ICONEXCLAMATION);
    delete[] text;
}

void QvPostDebugError(const char* functionName, const char* format, ...)
{
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "VRML error in %s(): %s\n", functionName, message);
}

void QvReaderCleanup()
{
    QvClassTableBuilder::freeAllTables();
    QvNode::freeNameDictionary();
    QvNameTable::release();
}
