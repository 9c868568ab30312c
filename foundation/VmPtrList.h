// VmPtrList: the program's doubly linked list of untyped pointers.
//
// The list owns its links, never the objects the pointers refer to: removing
// an entry or destroying the list leaves the objects alone. Iterate with
//   POSITION pos = list.GetHeadPosition();
//   while (pos) { void* p = list.GetNext(pos); ... }
// The link just passed by GetNext may be removed with RemoveAt.
//
// The list holds its first link itself; later links are made in runs that
// grow with the list (as many as the list holds, up to kMaxRun), and a
// removed link is kept for the next one added; the runs are freed when the
// list becomes empty. A list of one entry (most of a world's) so costs no
// allocation, and one of thousands (the dependents of a default node hold
// every shape of a world) a few instead of one per entry.
#pragma once

#include <windows.h>

class VmPtrList {
 public:
  VmPtrList() = default;
  VmPtrList(const VmPtrList&) = delete;
  VmPtrList& operator=(const VmPtrList&) = delete;
  virtual ~VmPtrList();

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  // The list must not be empty.
  void*& GetHead();
  void* GetHead() const;
  void*& GetTail();
  void* GetTail() const;

  POSITION GetHeadPosition() const { return ToPosition(m_pHead); }
  POSITION GetTailPosition() const { return ToPosition(m_pTail); }

  // Returns the data at pos and moves pos to the next link (null after the tail).
  void*& GetNext(POSITION& pos);
  void* GetNext(POSITION& pos) const;
  // Returns the data at pos and moves pos to the previous link (null before the head).
  void*& GetPrev(POSITION& pos);
  void* GetPrev(POSITION& pos) const;
  void*& GetAt(POSITION pos);
  void* GetAt(POSITION pos) const;
  void SetAt(POSITION pos, void* data);

  POSITION AddHead(void* data);
  POSITION AddTail(void* data);
  // The list must not be empty.
  void* RemoveHead();
  void* RemoveTail();
  // pos must be a position of this list.
  void RemoveAt(POSITION pos);
  void RemoveAll();

  // The n-th link from the head (0-based); null when n is negative or not below the count.
  POSITION FindIndex(int n) const;
  // The first link after start (from the head when start is null) holding data.
  POSITION Find(void* data, POSITION start = nullptr) const;

 private:
  struct Link {
    Link* pNext;
    Link* pPrev;
    void* data;
  };
  struct Run;
  // The most links made at once.
  static constexpr int kMaxRun = 256;

  static POSITION ToPosition(Link* link) { return reinterpret_cast<POSITION>(link); }
  static Link* ToLink(POSITION pos) { return reinterpret_cast<Link*>(pos); }
  Link* NewLink(Link* prev, Link* next, void* data);
  void FreeLink(Link* link);
  // A link to use: the own one, a spare one, or one of a new run.
  Link* TakeLink();
  // Makes a run of links, which becomes the newest.
  Run* AddRun();
  // Frees every run; no link may be in the list.
  void FreeRuns();

  Link* m_pHead = nullptr;
  Link* m_pTail = nullptr;
  int m_nCount = 0;
  // The runs of links made, the newest first (see VmPtrList.cpp).
  Run* m_pRuns = nullptr;
  // The link the list holds itself.
  Link m_own{};
};

// A typed face of VmPtrList for lists of T*. It adds only the element type:
// its destructor unlinks every link and never deletes an element.
template <class T>
class VmTypedPtrList : public VmPtrList {
 public:
  ~VmTypedPtrList() override { RemoveAll(); }

  T*& GetHead() { return reinterpret_cast<T*&>(VmPtrList::GetHead()); }
  T* GetHead() const { return static_cast<T*>(VmPtrList::GetHead()); }
  T*& GetTail() { return reinterpret_cast<T*&>(VmPtrList::GetTail()); }
  T* GetTail() const { return static_cast<T*>(VmPtrList::GetTail()); }
  T*& GetNext(POSITION& pos) { return reinterpret_cast<T*&>(VmPtrList::GetNext(pos)); }
  T* GetNext(POSITION& pos) const { return static_cast<T*>(VmPtrList::GetNext(pos)); }
  T*& GetPrev(POSITION& pos) { return reinterpret_cast<T*&>(VmPtrList::GetPrev(pos)); }
  T* GetPrev(POSITION& pos) const { return static_cast<T*>(VmPtrList::GetPrev(pos)); }
  T*& GetAt(POSITION pos) { return reinterpret_cast<T*&>(VmPtrList::GetAt(pos)); }
  T* GetAt(POSITION pos) const { return static_cast<T*>(VmPtrList::GetAt(pos)); }
  POSITION AddHead(T* data) { return VmPtrList::AddHead(data); }
  POSITION AddTail(T* data) { return VmPtrList::AddTail(data); }
  T* RemoveHead() { return static_cast<T*>(VmPtrList::RemoveHead()); }
  T* RemoveTail() { return static_cast<T*>(VmPtrList::RemoveTail()); }
  POSITION Find(T* data, POSITION start = nullptr) const { return VmPtrList::Find(data, start); }
};
