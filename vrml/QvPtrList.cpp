/*
 * Keeps pointers contiguous and in order, with count never above capacity; removing or truncating
 * lowers only count, so the storage stays for reuse and the dropped pointees are left alone.
 */
#include "vrml/QvPtrList.h"

#include <cstring>
#include <new>

QvPtrList::~QvPtrList() { delete[] ptrs; }

void QvPtrList::grow(int32_t needed)
{
    if (capacity >= needed)
        return;
    int32_t grown = capacity == 0 ? 4 : capacity;
    while (grown < needed) {
        // Checked before doubling, because signed overflow would be undefined.
        if (grown > INT32_MAX / 2)
            throw std::bad_alloc();
        grown *= 2;
    }
    void** array = new void*[grown];
    if (count > 0)
        std::memcpy(array, ptrs, sizeof(void*) * size_t(count));
    delete[] ptrs;
    ptrs = array;
    capacity = grown;
}

void QvPtrList::append(void* p)
{
    if (capacity < count + 1)
        grow(count + 1);
    ptrs[count++] = p;
}

int32_t QvPtrList::find(const void* p) const
{
    for (int32_t i = 0; i < count; ++i)
        if (ptrs[i] == p)
            return i;
    return -1;
}

void QvPtrList::remove(int32_t i)
{
    if (i < 0 || i >= count)
        return;
    std::memmove(ptrs + i, ptrs + i + 1, sizeof(void*) * size_t(count - i - 1));
    --count;
}

void QvPtrList::truncate(int32_t length)
{
    if (length >= 0 && length < count)
        count = length;
}

QvNodePtrList::~QvNodePtrList()
{
    count = 0;
    delete[] ptrs;
    // The base destructor runs next and deletes ptrs again, which is harmless only for null.
    ptrs = nullptr;
}
