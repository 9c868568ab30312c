// The plug-in's only way to the network: every file it needs beyond the
// page's own world (textures, inline worlds) and every page it wants shown
// (an anchor's target, the maker's page) is asked of the browser. One loader
// per plug-in instance keeps the list of what was asked for, matches the
// streams the browser opens to it by URL (the scheme and host in any case,
// the rest as spelled), and hands out the request when its file arrives.
#pragma once

#include <afx.h>
#include <npapi.h>

#include <list>
#include <string>
#include <unordered_map>

#include "foundation/VmPtrList.h"

class VmUrlRequest;

// The abstract loader. Only the destructor and RequestURL are called; the
// remaining operations keep the interface's slots and do nothing.
class VmURLLoader {
 public:
  virtual ~VmURLLoader() = default;
  virtual int GetConstructionValue() const { return 0; }
  virtual int GetLoaderKind() const { return 3; }
  // Asks for `url` (resolved against `base`) on behalf of `requester`, or,
  // without a requester or for a world, to replace the page. Always 1.
  virtual int RequestURL(const CString& url, VmUrlRequest* requester, LPCSTR base, int unused) = 0;
};

class VmBrowserLoader : public VmURLLoader {
 public:
  VmBrowserLoader() = default;
  // Deletes every entry, and the requests whose files never came.
  ~VmBrowserLoader() override;
  VmBrowserLoader(const VmBrowserLoader&) = delete;
  VmBrowserLoader& operator=(const VmBrowserLoader&) = delete;

  void SetInstance(NPP instance) { m_instance = instance; }
  NPP GetInstance() const { return m_instance; }

  int RequestURL(const CString& url, VmUrlRequest* requester, LPCSTR base, int unused) override;

  // New-stream: the first entry of that URL still without a type takes the
  // stream's type; a stream nobody asked for gets an entry of its own.
  void SetStreamMimeType(LPCSTR url, LPCSTR mimeType);
  // Stream-as-file: marks the first undelivered entry of that URL delivered
  // and hands out its type and request (which the caller then owns). 1 when
  // an entry matched. `dropped` says the entry's request was dropped with
  // the window that made it: the file must not be handled.
  BOOL TakeStreamRequest(LPCSTR url, CString& mimeType, VmUrlRequest*& requester, BOOL* dropped = NULL);
  // Destroy-stream: removes one entry of that URL, a delivered one first.
  // 1 when the removed entry had been delivered.
  BOOL RemoveURL(LPCSTR url);

  // The window whose view made the requests is going: every request not
  // yet delivered is deleted now, and its entry kept, marked dropped, so
  // that its stream is recognised and ignored when it comes.
  void DropRequests();

  // For tests and the host's idle query.
  int GetEntryCount() const { return m_entries.GetCount(); }
  // Entries that wait for a file to be streamed back to this instance.
  int GetWaitingCount() const;

 private:
  struct Entry;
  using SameUrl = std::list<Entry*>;
  struct Entry {
    CString url;
    CString mimeType;
    VmUrlRequest* requester = nullptr;
    BOOL delivered = FALSE;
    BOOL dropped = FALSE;
    POSITION position = nullptr;  // in m_entries
    SameUrl* sameUrl = nullptr;   // the entries of its URL, in m_byUrl
    SameUrl::iterator place;      // its place there
  };
  // The first entry of the URL, oldest first, that accept takes.
  Entry* FindEntry(LPCSTR url, bool (*accept)(const Entry&)) const;
  // Puts a new entry, its URL set, at the end of both lists; takes it out.
  void Link(Entry* e);
  void Unlink(Entry* e);

  VmPtrList m_entries;  // of Entry*, oldest first; owned
  // The entries of each URL, oldest first, keyed by the URL in lower case:
  // a world may ask for tens of thousands of files, and every stream is
  // matched to its entry here rather than by a walk over all of them.
  std::unordered_map<std::string, SameUrl> m_byUrl;
  NPP m_instance = nullptr;
};
