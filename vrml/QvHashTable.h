// QvHashTable: a chained hash dictionary. Keys are pointer-sized, since the
// usual key is the address of an interned name's text, and two names must
// never meet under a key cut to 32 bits.
#pragma once

#include <cstdint>

// A value that a table may own is deleted through this virtual destructor.
class QvOwnedValue {
public:
    virtual ~QvOwnedValue() = default;
};

class QvHashTable {
public:
    explicit QvHashTable(uint32_t bucketCount);
    ~QvHashTable();
    QvHashTable(const QvHashTable&) = delete;
    QvHashTable& operator=(const QvHashTable&) = delete;

    // Returns true for a new key; for a present key the value is replaced and
    // the entry keeps the owned flag it was first given.
    bool insert(uintptr_t key, void* value, bool owned = false);
    bool find(uintptr_t key, void*& value) const;
    // Removes the key's entry (deleting an owned value); false when absent.
    bool remove(uintptr_t key);
    void clear();
    uint32_t getBucketCount() const { return bucketCount; }

private:
    struct Entry {
        uintptr_t key;
        void* value;
        bool owned;
        Entry* next;
    };
    static void freeEntry(Entry* e);

    uint32_t bucketCount;
    Entry** buckets;
};
