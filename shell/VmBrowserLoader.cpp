#include "shell/VmBrowserLoader.h"

#include "scene/VmUrlRequest.h"
#include "shell/VmCommands.h"
#include "shell/VmPlugIn.h"
#include "shell/VmURL.h"

namespace {

// Textures and inline worlds may come only from where files come from: a
// world must not make the browser open a mail, news or telnet handler.
bool IsFileScheme(int scheme) {
  return scheme == kVmSchemeHttp || scheme == kVmSchemeFile || scheme == kVmSchemeFtp || scheme == kVmSchemeGopher;
}

bool SameUrl(const CString& a, LPCSTR b) { return a.CompareNoCase(b ? b : "") == 0; }

}  // namespace

VmBrowserLoader::~VmBrowserLoader() {
  while (!m_entries.IsEmpty()) {
    Entry* e = static_cast<Entry*>(m_entries.RemoveHead());
    // A request whose file never came is referred to by nothing else.
    if (!e->delivered) delete e->requester;
    delete e;
  }
}

int VmBrowserLoader::RequestURL(const CString& url, VmUrlRequest* requester, LPCSTR base, int) {
  VmURL resolved;
  if (!resolved.Resolve(url, base) || resolved.GetResult().IsEmpty()) {
    delete requester;
    return 1;
  }
  const bool replacesPage = !requester || requester->m_kind == kVmKindWorld;
  if (!replacesPage && !IsFileScheme(resolved.GetScheme())) {
    delete requester;
    return 1;
  }
  Entry* e = new Entry;
  e->url = resolved.GetResult();
  e->requester = requester;
  // The entry exists before the browser is asked, so a stream it opens at
  // once finds it.
  m_entries.AddTail(e);
  NPN_GetURL(m_instance, e->url, replacesPage ? "_current" : NULL);
  return 1;
}

VmBrowserLoader::Entry* VmBrowserLoader::FindEntry(LPCSTR url, bool (*accept)(const Entry&),
                                                   POSITION* where) const {
  POSITION pos = m_entries.GetHeadPosition();
  while (pos) {
    POSITION at = pos;
    Entry* e = static_cast<Entry*>(m_entries.GetNext(pos));
    if (SameUrl(e->url, url) && accept(*e)) {
      if (where) *where = at;
      return e;
    }
  }
  return nullptr;
}

void VmBrowserLoader::SetStreamMimeType(LPCSTR url, LPCSTR mimeType) {
  Entry* e = FindEntry(url, [](const Entry& x) { return x.mimeType.IsEmpty() != 0; });
  if (!e) {
    e = new Entry;
    m_entries.AddTail(e);
  }
  e->mimeType = mimeType ? mimeType : "";
  e->url = url ? url : "";
}

BOOL VmBrowserLoader::TakeStreamRequest(LPCSTR url, CString& mimeType, VmUrlRequest*& requester, BOOL* dropped) {
  mimeType.Empty();
  requester = nullptr;
  if (dropped) *dropped = FALSE;
  Entry* e = FindEntry(url, [](const Entry& x) { return !x.delivered; });
  if (!e) return FALSE;
  e->delivered = TRUE;
  mimeType = e->mimeType;
  requester = e->requester;
  // From here on the dispatch owns the request.
  e->requester = nullptr;
  if (dropped) *dropped = e->dropped;
  return TRUE;
}

BOOL VmBrowserLoader::RemoveURL(LPCSTR url) {
  POSITION at = nullptr;
  Entry* e = FindEntry(url, [](const Entry& x) { return x.delivered != 0; }, &at);
  BOOL wasDelivered = e != nullptr;
  if (!e) e = FindEntry(url, [](const Entry&) { return true; }, &at);
  if (!e) return FALSE;
  m_entries.RemoveAt(at);
  // A request whose stream ended without its file: nothing else holds it.
  if (!e->delivered) delete e->requester;
  delete e;
  return wasDelivered;
}

void VmBrowserLoader::DropRequests() {
  POSITION pos = m_entries.GetHeadPosition();
  while (pos) {
    Entry* e = static_cast<Entry*>(m_entries.GetNext(pos));
    if (e->delivered || !e->requester) continue;
    delete e->requester;
    e->requester = nullptr;
    e->dropped = TRUE;
  }
}

int VmBrowserLoader::GetWaitingCount() const {
  int n = 0;
  POSITION pos = m_entries.GetHeadPosition();
  while (pos) {
    const Entry* e = static_cast<const Entry*>(m_entries.GetNext(pos));
    if (!e->delivered && (e->requester || e->dropped)) ++n;
  }
  return n;
}
