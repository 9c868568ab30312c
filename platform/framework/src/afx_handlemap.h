// Maps from window-system handles to framework objects.
//
// Permanent objects (created by the program and attached to a handle) are
// shared by every thread. Temporary objects, made by FromHandle for a
// handle without one, belong to the thread that asked and live until its
// next idle time (CWinApp::OnIdle) or the end of the thread.
#pragma once

#include "afxwin.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

template <typename H, typename T>
class AfxHandleMap {
 public:
  T* Lookup(H h) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_map.find(h);
    return it == m_map.end() ? nullptr : it->second;
  }
  // False when the handle has an object already.
  bool Insert(H h, T* object) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.emplace(h, object).second;
  }
  void Remove(H h, T* object) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_map.find(h);
    if (it != m_map.end() && it->second == object) m_map.erase(it);
  }

 private:
  std::mutex m_lock;
  std::unordered_map<H, T*> m_map;
};

// Temporary objects do not own their handles: forgetting the handle keeps
// their destructors from destroying or releasing it.
inline void AfxForgetHandle(CWnd& w) { w.m_hWnd = NULL; }
inline void AfxForgetHandle(CDC& dc) { dc.m_hDC = dc.m_hAttribDC = NULL; }
inline void AfxForgetHandle(CGdiObject& o) { o.m_hObject = NULL; }

// Called by the module's shut-down after the application's ExitInstance:
// frees the temporary objects of every thread.
void AfxDeleteAllTempMaps();
// Registers a function that frees all of one kind of temporary object.
void AfxRegisterTempMap(void (*deleteAll)());

// The temporary objects of one class, per thread. No thread_local object
// with a destructor is used: glibc would then keep the module loaded after
// dlclose until the thread ends, and the module's static objects would not
// be destroyed at unload. The maps are made on first use and freed by
// AfxDeleteAllTempMaps, never by a static destructor, so they outlive
// every static object that might still ask for one.
template <typename T>
class AfxTempMap {
 public:
  static AfxTempMap& Get() {
    AfxTempMap* map = s_map.load();
    if (map) return *map;
    auto* made = new AfxTempMap;
    if (s_map.compare_exchange_strong(map, made)) {
      AfxRegisterTempMap(&DeleteAll);
      return *made;
    }
    delete made;  // another thread was first
    return *map;
  }

  template <typename H, typename Init>
  T* Lookup(H h, Init init) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto& mine = m_maps[std::this_thread::get_id()];
    auto it = mine.find((const void*)h);
    if (it != mine.end()) return it->second.get();
    auto object = std::make_unique<T>();
    init(object.get(), h);
    T* raw = object.get();
    mine.emplace((const void*)h, std::move(object));
    return raw;
  }

  void DeleteForThisThread() {
    std::unordered_map<const void*, std::unique_ptr<T>> mine;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      auto it = m_maps.find(std::this_thread::get_id());
      if (it == m_maps.end()) return;
      mine.swap(it->second);
      m_maps.erase(it);
    }
    for (auto& kv : mine) AfxForgetHandle(*kv.second);
  }

 private:
  static void DeleteAll() {
    AfxTempMap* self = s_map.exchange(nullptr);
    if (!self) return;
    for (auto& thread : self->m_maps)
      for (auto& kv : thread.second) AfxForgetHandle(*kv.second);
    delete self;
  }

  static inline std::atomic<AfxTempMap*> s_map{nullptr};

  std::mutex m_lock;
  std::unordered_map<std::thread::id, std::unordered_map<const void*, std::unique_ptr<T>>> m_maps;
};

// The calling thread's temporary object for `h`, made by `init` on first use.
template <typename T, typename H, typename Init>
T* AfxTempObject(H h, Init init) {
  return AfxTempMap<T>::Get().Lookup(h, init);
}

template <typename T>
void AfxDeleteTempObjects() {
  AfxTempMap<T>::Get().DeleteForThisThread();
}
