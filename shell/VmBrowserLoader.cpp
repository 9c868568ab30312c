#include "shell/VmBrowserLoader.h"

#include "scene/VmUrlRequest.h"
#include "shell/VmCommands.h"
#include "shell/VmPlugIn.h"
#include "shell/VmURL.h"

#include <algorithm>
#include <cctype>

namespace {

// Textures and inline worlds may come only from where files come from: a
// world must not make the browser open a mail, news or telnet handler.
bool IsFileScheme(int scheme) {
  return scheme == kVmSchemeHttp || scheme == kVmSchemeFile || scheme == kVmSchemeFtp || scheme == kVmSchemeGopher;
}

void Lower(std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.size(); ++i) s[i] = (char)std::tolower((unsigned char)s[i]);
}

// URLs match as they are spelled, except for the scheme and the host, which
// name the same thing in any case ("FILE://LocalHost/w.wrl" is
// "file://localhost/w.wrl"). The path is the file system's to tell, and
// this one tells "a.wrl" from "A.wrl".
std::string FoldedUrl(LPCSTR url) {
  std::string key = url ? url : "";
  const size_t colon = key.find(':');
  if (colon == std::string::npos || colon == 0 || key.find_first_of("/?#") < colon) return key;
  Lower(key, 0, colon);
  if (key.compare(colon + 1, 2, "//") != 0) return key;
  const size_t host = colon + 3;
  const size_t end = std::min(key.find_first_of("/?#", host), key.size());
  // A user name before the host keeps its case.
  const size_t at = key.rfind('@', end - 1);
  Lower(key, at != std::string::npos && at >= host ? at + 1 : host, end);
  return key;
}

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
  Link(e);
  NPN_GetURL(m_instance, e->url, replacesPage ? "_current" : NULL);
  return 1;
}

void VmBrowserLoader::Link(Entry* e) {
  e->position = m_entries.AddTail(e);
  e->sameUrl = &m_byUrl[FoldedUrl(e->url)];
  e->place = e->sameUrl->insert(e->sameUrl->end(), e);
}

void VmBrowserLoader::Unlink(Entry* e) {
  m_entries.RemoveAt(e->position);
  e->sameUrl->erase(e->place);
  if (e->sameUrl->empty()) m_byUrl.erase(FoldedUrl(e->url));
}

VmBrowserLoader::Entry* VmBrowserLoader::FindEntry(LPCSTR url, bool (*accept)(const Entry&)) const {
  auto found = m_byUrl.find(FoldedUrl(url));
  if (found == m_byUrl.end()) return nullptr;
  // Streams arrive mostly in the order of their requests, each one over
  // before the next begins, so the entry sought is nearly always the first.
  for (Entry* e : found->second)
    if (accept(*e)) return e;
  return nullptr;
}

void VmBrowserLoader::SetStreamMimeType(LPCSTR url, LPCSTR mimeType) {
  Entry* e = FindEntry(url, [](const Entry& x) { return x.mimeType.IsEmpty() != 0; });
  if (!e) {
    e = new Entry;
    e->url = url ? url : "";
    Link(e);
  }
  e->mimeType = mimeType ? mimeType : "";
  // The stream's spelling, which differs from the request's at most in the
  // case of its scheme and host.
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
  Entry* e = FindEntry(url, [](const Entry& x) { return x.delivered != 0; });
  BOOL wasDelivered = e != nullptr;
  if (!e) e = FindEntry(url, [](const Entry&) { return true; });
  if (!e) return FALSE;
  Unlink(e);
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
