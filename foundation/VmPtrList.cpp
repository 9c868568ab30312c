#include "foundation/VmPtrList.h"

#include <cassert>

VmPtrList::~VmPtrList() { RemoveAll(); }

VmPtrList::Link* VmPtrList::NewLink(Link* prev, Link* next, void* data) {
  Link* link = new Link{next, prev, data};
  ++m_nCount;
  return link;
}

void VmPtrList::FreeLink(Link* link) {
  delete link;
  --m_nCount;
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
  Link* link = m_pHead;
  while (link) {
    Link* next = link->pNext;
    FreeLink(link);
    link = next;
  }
  m_pHead = m_pTail = nullptr;
  assert(m_nCount == 0);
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
