// QvNameRef: a handle to a name interned in the process-wide name table.
// Equal names are the same handle, so names compare by one pointer, and the
// address of the stored text serves as the name's key in QvHashTables.
#pragma once

#include <cstdint>

struct QvNameEntry {
    const char* text;  // zero-terminated, owned by the name table
    uint32_t hash;
    QvNameEntry* next;
};

class QvNameRef {
public:
    QvNameRef();  // the empty name
    QvNameRef(const char* text);
    // The name of an entry that the name table gave.
    explicit QvNameRef(const QvNameEntry* interned) : entry(interned) {}

    const char* getString() const { return entry->text; }
    bool isEmpty() const { return entry->text[0] == '\0'; }
    // The key of the name in a QvHashTable: the full address of its text.
    uintptr_t getKey() const { return reinterpret_cast<uintptr_t>(entry->text); }
    const QvNameEntry* getEntry() const { return entry; }

    bool operator==(const QvNameRef& other) const { return entry == other.entry; }
    bool operator!=(const QvNameRef& other) const { return entry != other.entry; }

private:
    const QvNameEntry* entry;
};

// The process-wide name table. Interning is safe from several threads at once:
// the load threads of several views and the user-interface thread all read
// VRML and intern the words they meet.
namespace QvNameTable {
constexpr uint32_t kBuckets = 1999;
constexpr uint32_t kBlockSize = 4000;

uint32_t hash(const char* text);
const QvNameEntry* intern(const char* text);
// Deletes every entry and releases all blocks of stored text; the next
// interning starts a new table. Called once at module exit.
void release();
}  // namespace QvNameTable
