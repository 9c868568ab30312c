// VmStringSplayMap: the splay map of VmSplayMap with text keys, compared as
// byte strings (unsigned bytes, as strcmp does). The map keeps its own copy of
// each key; values are pointer-sized and not owned.
#pragma once

#include <cstring>

#include "foundation/VmSplayTree.h"

struct VmSplayTextTraits {
  using Key = char*;
  using Arg = const char*;
  static bool Less(const char* a, const char* b) { return strcmp(a, b) < 0; }
  static bool Equal(const char* a, const char* b) { return strcmp(a, b) == 0; }
  static char* Make(const char* key) {
    size_t n = strlen(key) + 1;
    return static_cast<char*>(memcpy(new char[n], key, n));
  }
  static void Free(char* key) { delete[] key; }
};

class VmStringSplayMap {
 public:
  VmStringSplayMap() = default;
  virtual ~VmStringSplayMap() = default;

  DWORD_PTR* Lookup(LPCSTR key) { return m_tree.Lookup(key); }
  void Insert(LPCSTR key, DWORD_PTR value) { m_tree.Insert(key, value); }
  void Remove(LPCSTR key) { m_tree.Remove(key); }
  void RemoveAll() { m_tree.RemoveAll(); }
  bool IsEmpty() const { return m_tree.IsEmpty(); }
  // The map must not be empty; the text lives until its entry is removed.
  LPCSTR GetRootKey() const { return m_tree.GetRootKey(); }

 private:
  VmSplayTree<VmSplayTextTraits> m_tree;
};
