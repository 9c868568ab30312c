/*
 * Chains caller-made links in constant time, keeping both end pointers null exactly when the list
 * is empty.
 */
#include "foundation/VmSList.h"

VmSList::~VmSList() { RemoveAll(); }

void VmSList::AddHead(VmSListLink* link) {
  link->pNext = m_pHead;
  m_pHead = link;
  if (!m_pTail) m_pTail = link;
  ++m_nCount;
}

void VmSList::AddTail(VmSListLink* link) {
  link->pNext = nullptr;
  if (m_pTail)
    m_pTail->pNext = link;
  else
    m_pHead = link;
  m_pTail = link;
  ++m_nCount;
}

VmSListLink* VmSList::RemoveHead() {
  VmSListLink* link = m_pHead;
  if (!link) return nullptr;
  m_pHead = link->pNext;
  // A stale tail would make the next AddTail write into a departed link.
  if (!m_pHead) m_pTail = nullptr;
  link->pNext = nullptr;
  --m_nCount;
  return link;
}

// RemoveHead reads pNext before the link is deleted.
void VmSList::RemoveAll() {
  while (VmSListLink* link = RemoveHead()) delete link;
}
