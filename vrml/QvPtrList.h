// QvPtrList: a growable array of pointers. The node-list forms hold node
// pointers without taking or dropping references.
#pragma once

#include <cstdint>

class QvNode;

class QvPtrList {
public:
    QvPtrList() = default;
    ~QvPtrList();
    QvPtrList(const QvPtrList&) = delete;
    QvPtrList& operator=(const QvPtrList&) = delete;

    void append(void* p);
    void* operator[](int32_t i) const { return ptrs[i]; }
    int32_t getLength() const { return count; }
    int32_t getCapacity() const { return capacity; }
    int32_t find(const void* p) const;  // index or -1
    void remove(int32_t i);             // later pointers move down
    void truncate(int32_t length);      // keeps the first length pointers
    // Grows to hold at least `needed` pointers: 0 becomes 4, then doubling.
    void grow(int32_t needed);

protected:
    void** ptrs = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

class QvNodePtrList : public QvPtrList {
public:
    ~QvNodePtrList();
    void append(QvNode* node) { QvPtrList::append(node); }
    QvNode* operator[](int32_t i) const { return static_cast<QvNode*>(ptrs[i]); }
};

// The child list of group-like nodes.
class QvNodeChildren : public QvNodePtrList {
};
