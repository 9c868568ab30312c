// CMenu and the message-map crackers of menu and owner-draw messages.
#include <atomic>
#include <bit>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "afx_handlemap.h"
#include "afxctrls.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// Permanent objects (attached by the program) and the temporary ones
// FromHandle makes for other handles.
struct MenuMaps {
  std::mutex mutex;
  std::map<HMENU, CMenu*> permanent;
  std::map<HMENU, std::unique_ptr<CMenu>> temporary;
};

// Made on first use and freed with the temporary maps when the module
// unloads (never by a static destructor, so that a menu object destroyed
// during unloading still finds them); one made after that is made anew.
std::atomic<MenuMaps*> g_maps{nullptr};

void DeleteMaps() {
  MenuMaps* maps = g_maps.exchange(nullptr);
  if (!maps) return;
  // Temporary objects do not own their menus.
  for (auto& t : maps->temporary)
    if (t.second) t.second->m_hMenu = NULL;
  delete maps;
}

MenuMaps& Maps() {
  MenuMaps* maps = g_maps.load();
  if (maps) return *maps;
  auto* made = new MenuMaps();
  if (g_maps.compare_exchange_strong(maps, made)) {
    AfxRegisterTempMap(&DeleteMaps);
    return *made;
  }
  delete made;  // another thread was first
  return *maps;
}

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return NULL;
  MenuMaps& m = Maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto p = m.permanent.find(hMenu);
  if (p != m.permanent.end()) return p->second;
  auto& t = m.temporary[hMenu];
  if (!t) {
    t.reset(new CMenu);
    t->m_hMenu = hMenu;  // not in the permanent map: it never destroys the menu
  }
  return t.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (m_hMenu || !hMenu) return FALSE;
  m_hMenu = hMenu;
  MenuMaps& m = Maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.permanent[hMenu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (!h) return NULL;
  m_hMenu = NULL;
  MenuMaps& m = Maps();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto p = m.permanent.find(h);
  if (p != m.permanent.end() && p->second == this) m.permanent.erase(p);
  return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }
BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) { return Attach(::LoadMenuA(AfxGetResourceHandle(), lpszResourceName)); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Temporary objects of the popups go with their menus.
  HMENU h = Detach();
  // They are taken out under the lock and deleted after it, handle-less:
  // a temporary object destroys no menu, and its destructor takes the lock.
  std::vector<std::unique_ptr<CMenu>> gone;
  {
    MenuMaps& m = Maps();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto take = [&](HMENU menu) {
      auto t = m.temporary.find(menu);
      if (t == m.temporary.end()) return;
      if (t->second) t->second->m_hMenu = NULL;
      gone.push_back(std::move(t->second));
      m.temporary.erase(t);
    };
    for (int i = 0, n = ::GetMenuItemCount(h); i < n; ++i)
      if (HMENU sub = ::GetSubMenu(h, i)) take(sub);
    take(h);
  }
  return ::DestroyMenu(h);
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
UINT CMenu::GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  int n = ::GetMenuStringA(m_hMenu, nIDItem, NULL, 0, nFlags);
  char* buf = rString.GetBuffer(n + 1);
  n = ::GetMenuStringA(m_hMenu, nIDItem, buf, n + 1, nFlags);
  rString.ReleaseBuffer(n);
  return n;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return UINT(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : NULL, lpRect);
}

// The map stores CWnd handlers as AFX_PMSG; the crackers turn them back.
LRESULT AfxSig_vMwb(CCmdTarget* target, AFX_PMSG pfn, WPARAM wParam, LPARAM lParam) {
  auto fn = std::bit_cast<void (CWnd::*)(CMenu*, UINT, BOOL)>(pfn);
  (static_cast<CWnd*>(target)->*fn)(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam),
                                    BOOL(HIWORD(lParam)));
  return 0;
}

LRESULT AfxSig_vOWNER(CCmdTarget* target, AFX_PMSG pfn, WPARAM wParam, LPARAM lParam) {
  auto fn = std::bit_cast<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(pfn);
  (static_cast<CWnd*>(target)->*fn)(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
