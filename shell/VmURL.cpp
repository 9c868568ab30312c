/*
 * Turns a reference into an absolute URL by cutting it into pieces and joining the chosen pieces
 * again. Resolve takes the scheme off first, then the fragment, then tells host, path and file
 * apart by the leading slashes; it reads the base only when the reference brings no host. A scheme
 * code is an index into the one table here, so the table and the kVmScheme codes must keep the
 * same order. After a FALSE the getters give an empty result, kVmSchemeUrl and port 80.
 */
#include "shell/VmURL.h"

#include <cstdlib>

namespace {

// Scheme names by code.
const char* const kSchemes[] = {"http", "file", "ftp", "gopher", "mailto", "news",
                                "nntp", "telnet", "wais", "prospero", "url"};

}  // namespace

int VmURL::GetSchemeCode(const CString& name) {
  CString lower = name;
  lower.MakeLower();
  for (int i = 0; i < (int)(sizeof kSchemes / sizeof kSchemes[0]); ++i) {
    if (lower == kSchemes[i]) return i;
  }
  return kVmSchemeUrl;
}

int VmURL::SchemeOf(LPCSTR url) {
  Pieces p;
  bool mailto = false;
  ScanScheme(CString(url), p, mailto, true);
  return mailto ? kVmSchemeMailto : p.scheme;
}

// A scheme is the text before a colon met before any "/" or "#". A name the
// table does not know (or "url") is dropped and the scan goes on after its
// colon, so "url:http://h/x" and "x:y" both lose their prefix.
void VmURL::ScanScheme(const CString& text, Pieces& p, bool& isMailto, bool mailtoRule) {
  isMailto = false;
  int start = 0;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    // Stopping here keeps a later colon from passing for a scheme's: "//h:8080/x" ends the scan at
    // its first character.
    if (c == '/' || c == '#') break;
    if (c != ':') continue;
    CString name = text.Mid(start, i - start);
    int code = GetSchemeCode(name);
    if (code == kVmSchemeMailto && mailtoRule) {
      // The early return leaves rest and schemeName empty, so a caller that passes mailtoRule has
      // to test isMailto before using them.
      isMailto = true;
      p.hasScheme = true;
      p.scheme = code;
      return;
    }
    if (code == kVmSchemeUrl) {
      p.hasScheme = false;
      p.scheme = kVmSchemeUrl;
      start = i + 1;
      continue;
    }
    p.hasScheme = true;
    p.scheme = code;
    p.schemeName = name;
    p.schemeName.MakeLower();
    start = i + 1;
    break;
  }
  p.rest = text.Mid(start);
}

// "h:8080" gives host "h" and port 8080; without a colon the port keeps the 80 it starts with.
void VmURL::SplitHost(const CString& hostAndPort, Pieces& p) {
  p.hasHost = true;
  int colon = hostAndPort.Find(':');
  if (colon < 0) {
    p.host = hostAndPort;
    return;
  }
  p.host = hostAndPort.Left(colon);
  p.port = std::atoi(LPCSTR(hostAndPort) + colon + 1);
}

BOOL VmURL::Resolve(LPCSTR reference, LPCSTR base) {
  m_result.Empty();
  m_scheme = kVmSchemeUrl;
  m_port = 80;
  CString ref = reference ? reference : "";

  Pieces r;
  bool mailto = false;
  ScanScheme(ref, r, mailto, true);
  if (mailto) {
    m_scheme = kVmSchemeMailto;
    m_result = ref;
    return TRUE;
  }

  // The fragment runs from the first "#" to the next one.
  CString rest = r.rest;
  int hash = rest.Find('#');
  if (hash >= 0) {
    CString after = rest.Mid(hash + 1);
    int second = after.Find('#');
    r.fragment = second >= 0 ? after.Left(second) : after;
    r.hasFragment = true;
    // The fragment goes before the slashes are looked at, so in "//h#a/b" the host is "h" and
    // there is no path.
    rest = rest.Left(hash);
  }

  // Paths are kept without their leading slash, which is put back after the host when the result
  // is joined. "//h/" leaves an empty path and so counts as having none.
  if (rest.Left(2) == "//") {
    CString hostPart = rest.Mid(2);
    int slash = hostPart.Find('/');
    if (slash >= 0) {
      r.path = hostPart.Mid(slash + 1);
      r.hasPath = !r.path.IsEmpty();
      hostPart = hostPart.Left(slash);
    }
    SplitHost(hostPart, r);
  } else if (rest.Left(1) == "/") {
    r.path = rest.Mid(1);
    r.hasPath = !r.path.IsEmpty();
  } else if (!rest.IsEmpty()) {
    r.file = rest;
    r.hasFile = true;
  }

  if (!r.hasHost) {
    if (!base) return FALSE;
    Pieces b;
    bool unused = false;
    CString baseText = base;
    // A fragment of the base plays no part in its folder.
    int baseHash = baseText.Find('#');
    if (baseHash >= 0) baseText = baseText.Left(baseHash);
    ScanScheme(baseText, b, unused, false);
    if (baseText.Find(':') >= 0 && baseText.FindOneOf(":/#") == baseText.Find(':')) {
      // The base named a scheme (known or not): it decides the result's.
      r.hasScheme = b.hasScheme;
      r.scheme = b.scheme;
      r.schemeName = b.schemeName;
    }
    if (b.rest.Left(2) != "//") return FALSE;
    CString hostPart = b.rest.Mid(2);
    CString afterHost;
    bool hasAfter = false;
    int slash = hostPart.Find('/');
    if (slash >= 0) {
      afterHost = hostPart.Mid(slash + 1);
      hasAfter = !afterHost.IsEmpty();
      hostPart = hostPart.Left(slash);
    }
    SplitHost(hostPart, r);
    if (r.hasPath) {
      // An absolute path on the base's host.
    } else if (!r.hasFile) {
      return FALSE;
    } else if (hasAfter && afterHost.Find('/') >= 0) {
      // The base's folder keeps its last slash: "a/b/w.wrl" gives "a/b/", and the file "t.gif"
      // then follows as "a/b/t.gif".
      r.path = afterHost.Left(afterHost.ReverseFind('/') + 1);
      r.hasPath = true;
    } else {
      // The base's world lies directly under its host, so the file alone is the whole path.
      r.path = r.file;
      r.hasPath = true;
      r.file.Empty();
      r.hasFile = false;
    }
  }

  CString out;
  if (r.hasScheme) out += r.schemeName + "://";
  if (r.hasHost) {
    out += r.host;
    // Only an http result spells out its port, and only when it is not 80; otherwise the port is
    // found in m_port alone.
    if (r.port != 80 && r.scheme == kVmSchemeHttp) {
      CString port;
      port.Format(":%d", r.port);
      out += port;
    }
    out += "/";
  }
  if (r.hasPath) out += r.path;
  if (r.hasFile) {
    if (out.GetLength() > 0 && out[out.GetLength() - 1] != '/') out += "/";
    out += r.file;
  }
  if (r.hasFragment) out += "#" + r.fragment;
  m_result = out;
  m_scheme = r.hasScheme ? r.scheme : kVmSchemeUrl;
  m_port = r.port;
  return TRUE;
}
