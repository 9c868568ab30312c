// VmRegistry: named settings of one company, product and section, per user.
//
// On Windows 95 and NT they live in the registry under
// HKEY_CURRENT_USER\Software\<company>\<product>\<section>; on Win32s, which
// has no per-user registry values, in the INI section
// "<company>//<product>//<section>" of Tarnis.ini in the Windows directory.
// Make one for a group of reads or writes and let it go. Every read stores a
// value, the stored one or the default, and tells whether a stored value was
// found.
#pragma once

#include <afx.h>
#include <windows.h>

class VmRegistry {
 public:
  VmRegistry(LPCSTR company, LPCSTR product, LPCSTR section, LPCSTR version);
  ~VmRegistry();
  VmRegistry(const VmRegistry&) = delete;
  VmRegistry& operator=(const VmRegistry&) = delete;

  BOOL ReadLong(LPCSTR name, LONG& value, LONG defaultValue);
  BOOL ReadShort(LPCSTR name, SHORT& value, SHORT defaultValue);
  BOOL ReadString(LPCSTR name, CString& value, LPCSTR defaultValue);
  BOOL ReadBool(LPCSTR name, BOOL& flag, BOOL defaultValue);

  BOOL WriteLong(LPCSTR name, LONG value);
  BOOL WriteString(LPCSTR name, LPCSTR value);
  BOOL WriteBool(LPCSTR name, BOOL flag);

  // The folder of the help files, from the machine's settings of this
  // product and version; FALSE on Win32s or when none is set.
  BOOL GetHelpFilesPath(CString& folder);

 private:
  bool IniMode() const;

  CString m_strCompany;
  CString m_strProduct;
  CString m_strSection;
  CString m_strVersion;
  CString m_strIniSection;
  HKEY m_hKey = nullptr;
};
