// QvHashTable: a chained hash dictionary. Keys are pointer-sized, since the
// usual key is the address of an interned name's text, and two names must
// never meet under a key cut to 32 bits. A table starts with the bucket count
// it is made with and grows as entries come (a world may DEF hundreds of
// thousands of names), so that a chain stays short; growing changes no
// lookup.
#pragma once

#include <cstdint>

// A value that a table may own is deleted through this virtual destructor.
class QvOwnedValue {
public:
    virtual ~QvOwnedValue() = default;
};

class QvHashTable {
public:
    explicit QvHashTable(uint32_t initialBuckets);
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
    uint32_t getCount() const { return count; }

private:
    struct Entry {
        uintptr_t key;
        void* value;
        bool owned;
        Entry* next;
    };
    static void freeEntry(Entry* e);
    // Spreads the entries over about twice as many buckets.
    void grow();

    uint32_t bucketCount;
    uint32_t count = 0;
    Entry** buckets;
};
