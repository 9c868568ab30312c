// VmSList: a light singly linked list of links that carry their own payload.
//
// A user derives its link type from VmSListLink and its list from VmSList
// (the render context's matrix stack pushes and pops at the head). The list
// owns its links: RemoveAll and the destructor delete every one.
#pragma once

struct VmSListLink {
  VmSListLink* pNext = nullptr;
  virtual ~VmSListLink() = default;
};

class VmSList {
 public:
  VmSList() = default;
  VmSList(const VmSList&) = delete;
  VmSList& operator=(const VmSList&) = delete;
  virtual ~VmSList();

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  VmSListLink* GetHead() const { return m_pHead; }
  VmSListLink* GetTail() const { return m_pTail; }

  // The list takes ownership of link.
  void AddHead(VmSListLink* link);
  void AddTail(VmSListLink* link);
  // Unlinks the head and hands it (and its ownership) back; null when empty.
  VmSListLink* RemoveHead();
  void RemoveAll();

 private:
  VmSListLink* m_pHead = nullptr;
  VmSListLink* m_pTail = nullptr;
  int m_nCount = 0;
};
