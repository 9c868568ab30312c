#include "foundation/VmRegistry.h"

#include <cstdio>
#include <cstring>

#include "foundation/VmPlatform.h"

namespace {

// Module-wide: the INI file's path (empty in registry mode) and the texts of
// boolean values.
CString g_strIniPath;
const char kTrue[] = "true";
const char kFalse[] = "false";

constexpr DWORD kMaxText = MAX_PATH;

// Reads a REG_SZ value whole. Its text ends at its stored size even when the
// writer left out the terminator, and at an earlier terminator when there is one.
LONG QueryText(HKEY key, LPCSTR name, DWORD maxSize, CString& text) {
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ) return ERROR_INVALID_DATA;
  if (size > maxSize) return ERROR_MORE_DATA;
  char* buffer = new char[size + 2];
  status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status == ERROR_SUCCESS && type != REG_SZ) status = ERROR_INVALID_DATA;
  if (status == ERROR_SUCCESS) text = CString(buffer, int(strnlen(buffer, size)));
  delete[] buffer;
  return status;
}

}  // namespace

VmRegistry::VmRegistry(LPCSTR company, LPCSTR product, LPCSTR section, LPCSTR version)
    : m_strCompany(company), m_strProduct(product), m_strSection(section), m_strVersion(version) {
  if (VmGetWindowsFlavour() == VM_WIN32S) {
    m_strIniSection = m_strCompany + "//" + m_strProduct + "//" + m_strSection;
    if (g_strIniPath.IsEmpty()) {
      char folder[MAX_PATH];
      UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
      if (n == 0 || n >= MAX_PATH) folder[0] = 0;
      g_strIniPath = VmFileInFolder(folder, "Tarnis.ini");
    }
    return;
  }
  g_strIniPath.Empty();
  CString path = "Software\\" + m_strCompany + "\\" + m_strProduct + "\\" + m_strSection;
  if (RegCreateKeyA(HKEY_CURRENT_USER, path, &m_hKey) != ERROR_SUCCESS) m_hKey = nullptr;
}

VmRegistry::~VmRegistry() {
  if (m_hKey) RegCloseKey(m_hKey);
}

bool VmRegistry::IniMode() const { return !g_strIniPath.IsEmpty(); }

BOOL VmRegistry::ReadLong(LPCSTR name, LONG& value, LONG defaultValue) {
  if (IniMode()) {
    value = LONG(GetPrivateProfileIntA(m_strIniSection, name, defaultValue, g_strIniPath));
    return TRUE;
  }
  // Only a 4-byte REG_DWORD is a stored integer; anything else, including a
  // value of another type, gives the default and reports no stored value.
  DWORD type = 0, data = 0, size = sizeof data;
  if (!m_hKey ||
      RegQueryValueExA(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data) {
    value = defaultValue;
    return FALSE;
  }
  value = LONG(data);
  return TRUE;
}

BOOL VmRegistry::ReadShort(LPCSTR name, SHORT& value, SHORT defaultValue) {
  LONG wide = 0;
  BOOL found = ReadLong(name, wide, defaultValue);
  value = SHORT(wide & 0xFFFF);
  return found;
}

BOOL VmRegistry::ReadString(LPCSTR name, CString& value, LPCSTR defaultValue) {
  if (IniMode()) {
    char buffer[kMaxText + 1];
    GetPrivateProfileStringA(m_strIniSection, name, defaultValue, buffer, kMaxText, g_strIniPath);
    value = buffer[0] ? buffer : defaultValue;
    return TRUE;
  }
  CString text;
  if (!m_hKey || QueryText(m_hKey, name, 0xFFFFFFF0u, text) != ERROR_SUCCESS) {
    value = defaultValue;
    return FALSE;
  }
  value = text;
  return TRUE;
}

BOOL VmRegistry::ReadBool(LPCSTR name, BOOL& flag, BOOL defaultValue) {
  CString text;
  if (ReadString(name, text, defaultValue ? kTrue : kFalse)) {
    // Exactly "true" or "false": other spellings ("TRUE", "1") are not booleans.
    if (text.Compare(kTrue) == 0) {
      flag = TRUE;
      return TRUE;
    }
    if (text.Compare(kFalse) == 0) {
      flag = FALSE;
      return TRUE;
    }
  }
  flag = defaultValue;
  return FALSE;
}

BOOL VmRegistry::WriteLong(LPCSTR name, LONG value) {
  if (IniMode()) {
    char text[16];
    snprintf(text, sizeof text, "%ld", long(value));
    WritePrivateProfileStringA(m_strIniSection, name, text, g_strIniPath);
    return TRUE;
  }
  DWORD data = DWORD(value);
  return m_hKey &&
         RegSetValueExA(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
             ERROR_SUCCESS;
}

BOOL VmRegistry::WriteString(LPCSTR name, LPCSTR value) {
  if (IniMode()) {
    WritePrivateProfileStringA(m_strIniSection, name, value, g_strIniPath);
    return TRUE;
  }
  return m_hKey && RegSetValueExA(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                  DWORD(strlen(value) + 1)) == ERROR_SUCCESS;
}

BOOL VmRegistry::WriteBool(LPCSTR name, BOOL flag) { return WriteString(name, flag ? kTrue : kFalse); }

BOOL VmRegistry::GetHelpFilesPath(CString& folder) {
  if (VmGetWindowsFlavour() == VM_WIN32S) return FALSE;
  g_strIniPath.Empty();
  CString path = "Software\\" + m_strCompany + "\\" + m_strProduct + "\\" + m_strVersion + "\\path";
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return FALSE;
  CString text;
  LONG status = QueryText(key, "HelpFiles", kMaxText, text);
  RegCloseKey(key);
  if (status == ERROR_SUCCESS) {
    folder = text;
    return TRUE;
  }
  // A value of another type is a setting, just not a folder; a missing or
  // unreadable one is worth the user's attention.
  if (status != ERROR_INVALID_DATA) MessageBeep(0);
  return FALSE;
}
