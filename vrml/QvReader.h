// Reading a whole VRML text into a node tree, and how read errors reach the
// user.
#pragma once

#include <vector>

#include "win/types.h"

class QvNode;
class QvSource;

// The message posted to a source's error window for each read error; lParam
// is the text (allocated with new char[]), which the receiver shows and
// deletes.
#define WM_VRML_READ_ERROR (WM_USER + 0x196)

// Reads the whole text. On success the root is a node or null (no node in the
// text); on failure the root may hold a partly read first node, which the
// caller releases.
bool QvReadScene(QvSource* source, QvNode*& root);

// Releases one reference to a tree: a node whose last reference goes releases
// its children too. The release the scene's release pass makes, for callers
// that hold a tree they never built. It keeps a list rather than recursing,
// so a tree of any depth is released in a few frames of stack: DEF/USE can
// chain a million levels in a file of a few megabytes.
void QvReleaseTree(QvNode* node);

// References waiting to be released, for releasing trees without
// recursion: a node whose last reference is about to go hands its
// children's references to the list, which gives them back one at a time.
class QvReleaseList {
public:
    // Takes over the references of the node's child list (in child order)
    // and empties it; nothing for a node without children. When no memory
    // is left for the list the children stay in the node's list, and so
    // alive: a leak, where releasing them by recursion could crash.
    void takeChildren(QvNode* node);
    // The next node to release (its reference now the caller's), or null.
    QvNode* next();

private:
    std::vector<QvNode*> pending;  // a stack: the last child taken comes next
};

// One read error: "VRML read error: <message>\n<location>\n", posted to the
// source's error window, or shown in a message box without owner.
void QvReportReadError(QvSource* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One debug report on the standard error stream.
void QvPostDebugError(const char* functionName, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Frees the class tables, the node-name dictionary and the name table; called
// once when the module unloads.
void QvReaderCleanup();
