/*
 * Keeps entries in singly linked chains, one per bucket, chosen by the key modulo the bucket
 * count. Insertion looks for the key first, appends at the chain's end if it is new, and enlarges
 * the table once entries outnumber buckets. Removal and clearing share one release step, which
 * also deletes the values the table owns. Nothing here locks, so callers that share a table must
 * guard it themselves.
 */
#include "vrml/QvHashTable.h"

#include <new>

// Zero becomes 1, since lookups divide by the count. bucketCount must stay declared before
// buckets, which is sized from it.
QvHashTable::QvHashTable(uint32_t initialBuckets) : bucketCount(initialBuckets ? initialBuckets : 1), buckets(new Entry*[bucketCount]())
{
}

QvHashTable::~QvHashTable()
{
    clear();
    delete[] buckets;
}

bool QvHashTable::insert(uintptr_t key, void* value, bool owned)
{
    Entry** link = &buckets[key % bucketCount];
    for (; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            (*link)->value = value;
            return false;
        }
    }
    *link = new Entry{key, value, owned, nullptr};
    if (++count > bucketCount)
        grow();
    return true;
}

void QvHashTable::grow()
{
    // An odd count keeps keys that share their low bits (aligned addresses)
    // apart. Keys are unique, so the order within a chain means nothing.
    if (bucketCount > (UINT32_MAX - 1) / 2)
        return;
    // A table of 251 buckets grows to 503 at its 252nd entry.
    uint32_t grownCount = bucketCount * 2 + 1;
    // Allocated before an entry moves, so a failure leaves the table as it was.
    Entry** grown = new (std::nothrow) Entry*[grownCount]();
    if (!grown)
        return;  // longer chains, the same lookups
    for (uint32_t i = 0; i < bucketCount; ++i) {
        Entry* e = buckets[i];
        while (e) {
            Entry* next = e->next;
            Entry*& head = grown[e->key % grownCount];
            e->next = head;
            head = e;
            e = next;
        }
    }
    delete[] buckets;
    buckets = grown;
    bucketCount = grownCount;
}

bool QvHashTable::find(uintptr_t key, void*& value) const
{
    for (Entry* e = buckets[key % bucketCount]; e; e = e->next) {
        if (e->key == key) {
            value = e->value;
            return true;
        }
    }
    value = nullptr;
    return false;
}

bool QvHashTable::remove(uintptr_t key)
{
    for (Entry** link = &buckets[key % bucketCount]; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            Entry* e = *link;
            *link = e->next;
            freeEntry(e);
            --count;
            return true;
        }
    }
    return false;
}

void QvHashTable::freeEntry(Entry* e)
{
    if (e->owned)
        delete static_cast<QvOwnedValue*>(e->value);
    delete e;
}

void QvHashTable::clear()
{
    for (uint32_t i = 0; i < bucketCount; ++i) {
        Entry* e = buckets[i];
        while (e) {
            // Read before the entry is freed.
            Entry* next = e->next;
            freeEntry(e);
            e = next;
        }
        buckets[i] = nullptr;
    }
    count = 0;
}
