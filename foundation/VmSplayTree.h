// The top-down splay tree shared by VmSplayMap and VmStringSplayMap.
//
// Traits supply the key: Key (what is stored), Arg (what callers pass),
// Less(a, b), Equal(a, b), Make(arg) and Free(key). Values are pointer-sized,
// so they can hold pointers on this 64-bit platform. The tree owns its nodes;
// it never interprets or frees the values.
#pragma once

#include <windows.h>

template <class Traits>
class VmSplayTree {
 public:
  using Key = typename Traits::Key;
  using Arg = typename Traits::Arg;

  VmSplayTree() = default;
  VmSplayTree(const VmSplayTree&) = delete;
  VmSplayTree& operator=(const VmSplayTree&) = delete;
  ~VmSplayTree() { RemoveAll(); }

  // Splays key; the value of its entry, or null. The pointer stays valid until
  // the entry is removed.
  DWORD_PTR* Lookup(Arg key) {
    if (!m_pRoot) return nullptr;
    m_pRoot = Splay(m_pRoot, key);
    return Traits::Equal(m_pRoot->key, key) ? &m_pRoot->value : nullptr;
  }

  // Adds an entry without looking for one with the same key.
  void Insert(Arg key, DWORD_PTR value) {
    Node* node = new Node{Traits::Make(key), value, nullptr, nullptr};
    if (m_pRoot) {
      Node* root = Splay(m_pRoot, key);
      if (Traits::Less(key, root->key)) {
        node->left = root->left;
        node->right = root;
        root->left = nullptr;
      } else {
        node->left = root;
        node->right = root->right;
        root->right = nullptr;
      }
    }
    m_pRoot = node;
  }

  void Remove(Arg key) {
    if (!m_pRoot) return;
    Node* root = Splay(m_pRoot, key);
    m_pRoot = root;
    if (!Traits::Equal(root->key, key)) return;
    Node* rest;
    if (root->left) {
      // Splaying the left subtree by a key above all of its keys brings its
      // largest key to the top, leaving that node no right child.
      rest = Splay(root->left, key);
      rest->right = root->right;
    } else {
      rest = root->right;
    }
    FreeNode(root);
    m_pRoot = rest;
  }

  // Frees every node without recursion: rotating each left child up turns the
  // tree into a right-leaning chain, which is freed as it is walked, so an
  // insert order that made the tree as deep as it is long costs no stack.
  void RemoveAll() {
    Node* t = m_pRoot;
    while (t) {
      if (t->left) {
        Node* l = t->left;
        t->left = l->right;
        l->right = t;
        t = l;
      } else {
        Node* next = t->right;
        FreeNode(t);
        t = next;
      }
    }
    m_pRoot = nullptr;
  }

  bool IsEmpty() const { return m_pRoot == nullptr; }
  // The key at the root; the map must not be empty.
  const Key& GetRootKey() const { return m_pRoot->key; }

 private:
  struct Node {
    Key key;
    DWORD_PTR value;
    Node* left;   // smaller keys
    Node* right;  // larger keys
  };

  static void FreeNode(Node* node) {
    Traits::Free(node->key);
    delete node;
  }

  // Top-down splay: nodes passed on the way down hang in a left tree (keys
  // below key) and a right tree (keys above); at the end they become the
  // subtrees of the node where the search stopped, which is the new root.
  static Node* Splay(Node* t, Arg key) {
    Node header{};
    Node* l = &header;  // rightmost node of the left tree
    Node* r = &header;  // leftmost node of the right tree
    for (;;) {
      if (Traits::Less(key, t->key)) {
        if (!t->left) break;
        if (Traits::Less(key, t->left->key)) {
          Node* y = t->left;  // rotate right
          t->left = y->right;
          y->right = t;
          t = y;
          if (!t->left) break;
        }
        r->left = t;  // link right
        r = t;
        t = t->left;
      } else if (Traits::Less(t->key, key)) {
        if (!t->right) break;
        if (Traits::Less(t->right->key, key)) {
          Node* y = t->right;  // rotate left
          t->right = y->left;
          y->left = t;
          t = y;
          if (!t->right) break;
        }
        l->right = t;  // link left
        l = t;
        t = t->right;
      } else {
        break;
      }
    }
    l->right = t->left;
    r->left = t->right;
    t->left = header.right;
    t->right = header.left;
    return t;
  }

  Node* m_pRoot = nullptr;
};
