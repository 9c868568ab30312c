// VmURL: turns a reference met in a world (a texture or inline file name,
// an anchor's URL) into the absolute URL the browser is asked for, against
// the URL of the world that names it.
//
// Resolution is deliberately simple: the reference's scheme, host, path,
// file and fragment are picked out, a relative reference takes the base's
// scheme, host and folder, and nothing else is normalised (".." and "."
// segments stay as written).
#pragma once

#include <afx.h>

// Scheme codes, by position in the scheme table.
enum : int {
  kVmSchemeHttp = 0,
  kVmSchemeFile = 1,
  kVmSchemeFtp = 2,
  kVmSchemeGopher = 3,
  kVmSchemeMailto = 4,
  kVmSchemeNews = 5,
  kVmSchemeNntp = 6,
  kVmSchemeTelnet = 7,
  kVmSchemeWais = 8,
  kVmSchemeProspero = 9,
  kVmSchemeUrl = 10,  // "url", and every name not in the table
};

class VmURL {
 public:
  VmURL() = default;

  // Resolves `reference` against `base` (may be NULL). 1 with the result in
  // GetResult(), 0 when the reference cannot be made absolute (relative
  // without a usable base, empty, only a fragment).
  BOOL Resolve(LPCSTR reference, LPCSTR base);

  const CString& GetResult() const { return m_result; }
  // Scheme code of the result (kVmSchemeUrl when it has no scheme).
  int GetScheme() const { return m_scheme; }
  int GetPort() const { return m_port; }

  // The code of a scheme name, compared in lower case.
  static int GetSchemeCode(const CString& name);
  // The scheme code of an absolute URL's leading "name:" (kVmSchemeUrl for
  // none); used to keep a world from requesting anything but files.
  static int SchemeOf(LPCSTR url);

 private:
  // One URL picked apart: each piece may be absent.
  struct Pieces {
    bool hasScheme = false, hasHost = false, hasPath = false, hasFile = false, hasFragment = false;
    int scheme = kVmSchemeUrl;
    CString schemeName, host, path, file, fragment;
    int port = 80;
    CString rest;  // what follows the scheme
  };
  // Finds the scheme at the start of text; `mailto` tells whether a mailto
  // scheme ends the scan (it does for references, not for bases).
  static void ScanScheme(const CString& text, Pieces& p, bool& isMailto, bool mailtoRule);
  static void SplitHost(const CString& hostAndPort, Pieces& p);

  int m_scheme = kVmSchemeUrl;
  int m_port = 80;
  CString m_result;
};
