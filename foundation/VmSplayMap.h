// VmSplayMap: unsigned 32-bit keys to pointer-sized values in a
// self-adjusting search tree. Every lookup, insertion and removal splays the
// key's node (or the last node on its search path) to the root, so keys used
// again soon are found at once. The map owns its nodes, not its values.
// Callers look a key up before inserting it: Insert adds a second entry for a
// key that is present.
#pragma once

#include "foundation/VmSplayTree.h"

struct VmSplayKeyTraits {
  using Key = DWORD;
  using Arg = DWORD;
  static bool Less(DWORD a, DWORD b) { return a < b; }
  static bool Equal(DWORD a, DWORD b) { return a == b; }
  static DWORD Make(DWORD key) { return key; }
  static void Free(DWORD) {}
};

class VmSplayMap {
 public:
  VmSplayMap() = default;
  virtual ~VmSplayMap() = default;

  DWORD_PTR* Lookup(DWORD key) { return m_tree.Lookup(key); }
  void Insert(DWORD key, DWORD_PTR value) { m_tree.Insert(key, value); }
  void Remove(DWORD key) { m_tree.Remove(key); }
  void RemoveAll() { m_tree.RemoveAll(); }
  bool IsEmpty() const { return m_tree.IsEmpty(); }
  // The map must not be empty.
  DWORD GetRootKey() const { return m_tree.GetRootKey(); }

 private:
  VmSplayTree<VmSplayKeyTraits> m_tree;
};

// What VmTypedSplayMap does with each value as it empties itself.
template <class T>
struct VmSplayKeepValue {
  void operator()(T*) const {}
};

// A VmSplayMap of T* values. Its destructor empties the map one entry at a
// time (the root's entry each time), handing each value to Release first, so
// that a map that owns its values can free them as it goes.
template <class T, class Release = VmSplayKeepValue<T>>
class VmTypedSplayMap : public VmSplayMap {
 public:
  ~VmTypedSplayMap() override {
    while (!IsEmpty()) {
      DWORD key = GetRootKey();
      Release()(Lookup(key));
      Remove(key);
    }
  }

  // The value stored for key, or null.
  T* Lookup(DWORD key) {
    DWORD_PTR* value = VmSplayMap::Lookup(key);
    return value ? reinterpret_cast<T*>(*value) : nullptr;
  }
  void Insert(DWORD key, T* value) { VmSplayMap::Insert(key, reinterpret_cast<DWORD_PTR>(value)); }
};
