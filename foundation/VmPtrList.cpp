#include "foundation/VmPtrList.h"

#include <cassert>
#include <cstddef>
#include <new>

// The first link a list takes is its own; every later run of links starts
// with this header, which chains it to the run made before it and, in the
// newest run, holds the spare links (removed ones and those not used yet,
// the list's own among them) of the whole list. An empty list has no runs:
// they are freed as its last link goes.
struct VmPtrList::Run {
  Run* previous;
  Link* spare;
};

VmPtrList::~VmPtrList() { RemoveAll(); }

VmPtrList::Run* VmPtrList::AddRun() {
  // No link is spare: every link made is in the list, and the new run makes
  // as many again (up to kMaxRun).
  const int count = m_nCount < kMaxRun ? m_nCount : kMaxRun;
  void* block = ::operator new(sizeof(Run) + sizeof(Link) * size_t(count));
  Link* links = reinterpret_cast<Link*>(static_cast<char*>(block) + sizeof(Run));
  for (int i = 0; i + 1 < count; ++i) links[i].pNext = &links[i + 1];
  links[count - 1].pNext = nullptr;
  Run* run = static_cast<Run*>(block);
  run->previous = m_pRuns;
  run->spare = links;
  m_pRuns = run;
  return run;
}

inline VmPtrList::Link* VmPtrList::TakeLink() {
  if (m_nCount == 0) return &m_own;
  Run* run = m_pRuns;
  if (!run || !run->spare) run = AddRun();
  Link* link = run->spare;
  run->spare = link->pNext;
  return link;
}

void VmPtrList::FreeRuns() {
  while (Run* run = m_pRuns) {
    m_pRuns = run->previous;
    ::operator delete(run);
  }
}

inline VmPtrList::Link* VmPtrList::NewLink(Link* prev, Link* next, void* data) {
  Link* link = TakeLink();
  link->pNext = next;
  link->pPrev = prev;
  link->data = data;
  ++m_nCount;
  return link;
}

inline void VmPtrList::FreeLink(Link* link) {
  if (--m_nCount == 0) {
    FreeRuns();
    return;
  }
  // Two links or more were made, so a run with a header holds the spares.
  Run* run = m_pRuns;
  assert(run);
  link->pNext = run->spare;
  run->spare = link;
}

void*& VmPtrList::GetHead() {
  assert(m_pHead);
  return m_pHead->data;
}

void* VmPtrList::GetHead() const {
  assert(m_pHead);
  return m_pHead->data;
}

void*& VmPtrList::GetTail() {
  assert(m_pTail);
  return m_pTail->data;
}

void* VmPtrList::GetTail() const {
  assert(m_pTail);
  return m_pTail->data;
}

void*& VmPtrList::GetNext(POSITION& pos) {
  Link* link = ToLink(pos);
  pos = ToPosition(link->pNext);
  return link->data;
}

void* VmPtrList::GetNext(POSITION& pos) const {
  Link* link = ToLink(pos);
  pos = ToPosition(link->pNext);
  return link->data;
}

void*& VmPtrList::GetPrev(POSITION& pos) {
  Link* link = ToLink(pos);
  pos = ToPosition(link->pPrev);
  return link->data;
}

void* VmPtrList::GetPrev(POSITION& pos) const {
  Link* link = ToLink(pos);
  pos = ToPosition(link->pPrev);
  return link->data;
}

void*& VmPtrList::GetAt(POSITION pos) { return ToLink(pos)->data; }

void* VmPtrList::GetAt(POSITION pos) const { return ToLink(pos)->data; }

void VmPtrList::SetAt(POSITION pos, void* data) { ToLink(pos)->data = data; }

POSITION VmPtrList::AddHead(void* data) {
  Link* link = NewLink(nullptr, m_pHead, data);
  if (m_pHead)
    m_pHead->pPrev = link;
  else
    m_pTail = link;
  m_pHead = link;
  return ToPosition(link);
}

POSITION VmPtrList::AddTail(void* data) {
  Link* link = NewLink(m_pTail, nullptr, data);
  if (m_pTail)
    m_pTail->pNext = link;
  else
    m_pHead = link;
  m_pTail = link;
  return ToPosition(link);
}

void* VmPtrList::RemoveHead() {
  assert(m_pHead);
  Link* old = m_pHead;
  void* data = old->data;
  m_pHead = old->pNext;
  if (m_pHead)
    m_pHead->pPrev = nullptr;
  else
    m_pTail = nullptr;
  FreeLink(old);
  return data;
}

void* VmPtrList::RemoveTail() {
  assert(m_pTail);
  Link* old = m_pTail;
  void* data = old->data;
  m_pTail = old->pPrev;
  if (m_pTail)
    m_pTail->pNext = nullptr;
  else
    m_pHead = nullptr;
  FreeLink(old);
  return data;
}

void VmPtrList::RemoveAt(POSITION pos) {
  Link* link = ToLink(pos);
  assert(link);
  if (link == m_pHead)
    m_pHead = link->pNext;
  else
    link->pPrev->pNext = link->pNext;
  if (link == m_pTail)
    m_pTail = link->pPrev;
  else
    link->pNext->pPrev = link->pPrev;
  FreeLink(link);
}

void VmPtrList::RemoveAll() {
  m_pHead = m_pTail = nullptr;
  m_nCount = 0;
  FreeRuns();
}

POSITION VmPtrList::FindIndex(int n) const {
  if (n < 0 || n >= m_nCount) return nullptr;
  Link* link = m_pHead;
  while (n-- > 0) link = link->pNext;
  return ToPosition(link);
}

POSITION VmPtrList::Find(void* data, POSITION start) const {
  Link* link = start ? ToLink(start)->pNext : m_pHead;
  for (; link; link = link->pNext)
    if (link->data == data) return ToPosition(link);
  return nullptr;
}
