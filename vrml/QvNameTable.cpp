#include "vrml/QvNameRef.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The empty name lives outside the table, so that it needs no lock and stays
// valid across a release of the table.
const QvNameEntry kEmptyEntry = {"", 0, nullptr};

struct NameTable {
    // Starts at kBuckets and grows with the entries, so that a chain stays
    // short however many names a world brings.
    std::vector<QvNameEntry*> buckets = std::vector<QvNameEntry*>(QvNameTable::kBuckets);
    std::vector<char*> blocks;     // text blocks of kBlockSize bytes, and heap copies of long texts
    char* current = nullptr;       // block being filled
    uint32_t currentUsed = 0;
    std::vector<QvNameEntry*> entries;

    char* store(const char* text, size_t length)
    {
        size_t size = length + 1;
        char* copy;
        if (size < QvNameTable::kBlockSize) {
            if (!current || QvNameTable::kBlockSize - currentUsed < size) {
                // The rest of the old block is abandoned.
                current = new char[QvNameTable::kBlockSize];
                currentUsed = 0;
                blocks.push_back(current);
            }
            copy = current + currentUsed;
            currentUsed += uint32_t(size);
        } else {
            copy = new char[size];
            blocks.push_back(copy);
        }
        std::memcpy(copy, text, size);
        return copy;
    }

    QvNameEntry*& bucketOf(uint32_t hash) { return buckets[hash % buckets.size()]; }

    // Spreads the entries over about twice as many buckets; the texts are
    // unique, so the order within a chain means nothing.
    void grow()
    {
        std::vector<QvNameEntry*> grown(buckets.size() * 2 + 1);
        for (QvNameEntry* e : entries) {
            QvNameEntry*& head = grown[e->hash % grown.size()];
            e->next = head;
            head = e;
        }
        buckets.swap(grown);
    }

    ~NameTable()
    {
        for (QvNameEntry* e : entries)
            delete e;
        for (char* b : blocks)
            delete[] b;
    }
};

std::mutex gTableLock;
NameTable* gTable = nullptr;

}  // namespace

uint32_t QvNameTable::hash(const char* text)
{
    // FNV-1a: every byte is mixed into all 32 bits, so names that differ
    // anywhere land in different chains. (A plain XOR of each byte at a
    // shift that wraps every few characters made whole families of names
    // alike, such as "n" followed by a 24-character text written twice, and
    // one chain then held them all.)
    constexpr uint32_t kOffsetBasis = 2166136261u;
    constexpr uint32_t kPrime = 16777619u;
    uint32_t h = kOffsetBasis;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        h ^= *p;
        h *= kPrime;
    }
    return h;
}

const QvNameEntry* QvNameTable::intern(const char* text)
{
    if (!text || !*text)
        return &kEmptyEntry;
    uint32_t h = hash(text);
    std::lock_guard<std::mutex> hold(gTableLock);
    if (!gTable)
        gTable = new NameTable;
    QvNameEntry*& head = gTable->bucketOf(h);
    for (QvNameEntry* e = head; e; e = e->next)
        if (e->hash == h && std::strcmp(e->text, text) == 0)
            return e;
    QvNameEntry* e = new QvNameEntry{gTable->store(text, std::strlen(text)), h, head};
    gTable->entries.push_back(e);
    head = e;
    if (gTable->entries.size() > gTable->buckets.size())
        gTable->grow();
    return e;
}

void QvNameTable::release()
{
    std::lock_guard<std::mutex> hold(gTableLock);
    delete gTable;
    gTable = nullptr;
}

QvNameRef::QvNameRef() : entry(&kEmptyEntry) {}

QvNameRef::QvNameRef(const char* text) : entry(QvNameTable::intern(text)) {}
