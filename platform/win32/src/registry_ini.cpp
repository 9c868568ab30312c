// INI files: "[section]" lines followed by "key=value" lines. Names are
// compared without regard to case; lines the reader does not understand
// (comments, blanks) are kept as they are when the file is rewritten.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_path.h"
#include "registry_file.h"

namespace palix::registry {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl + 1;
  }
  return lines;
}

// The section a line opens, or false.
bool SectionOf(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line, or false.
bool EntryOf(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

// Finds section and key: the index of the section's header (or -1), the
// index of the key's line (or -1), and the index after the section's last
// entry or non-blank line (where a new key goes).
struct Place {
  int header = -1;
  int entry = -1;
  int end = -1;
};

Place Locate(const std::vector<std::string>& lines, const std::string& section, const std::string* key,
             std::string* value) {
  Place place;
  bool inside = false;
  for (int i = 0; i < int(lines.size()); ++i) {
    std::string name, k, v;
    if (SectionOf(lines[i], name)) {
      if (inside) break;  // a section ends where the next begins
      if (SameName(name, section) && place.header < 0) {
        inside = true;
        place.header = i;
        place.end = i + 1;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(lines[i]).empty()) place.end = i + 1;
    if (key && place.entry < 0 && EntryOf(lines[i], k, v) && SameName(k, *key)) {
      place.entry = i;
      if (value) *value = v;
    }
  }
  return place;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  bool exists;
  if (!ReadWholeFile(path, text, exists)) return false;
  lines = SplitLines(text);
  return true;
}

// Looks a value up; false when the file, the section or the key is missing.
bool Lookup(LPCSTR section, LPCSTR key, LPCSTR file, std::string& value) {
  if (!section || !key || !file) return false;
  std::vector<std::string> lines;
  if (!ReadLines(kernel::HostPath(file), lines)) return false;
  std::string k = key;
  Place place = Locate(lines, section, &k, &value);
  if (place.entry < 0) return false;
  // A value written in matching quotes stands without them.
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return true;
}

bool HasLineBreak(const char* s) { return s && strpbrk(s, "\r\n") != nullptr; }

std::mutex& IniMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

}  // namespace
}  // namespace palix::registry

using namespace palix::registry;

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  std::string value;
  if (!Lookup(lpAppName, lpKeyName, lpFileName, value)) return UINT(nDefault);
  // The leading decimal number, sign included; text without one reads as 0.
  long long n = strtoll(value.c_str(), nullptr, 10);
  if (n > INT_MAX || n < INT_MIN) n = n > 0 ? INT_MAX : INT_MIN;
  return UINT(INT(n));
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  std::string value;
  if (!Lookup(lpAppName, lpKeyName, lpFileName, value)) {
    value = lpDefault ? lpDefault : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  size_t n = std::min<size_t>(value.size(), nSize - 1);
  memcpy(lpReturnedString, value.data(), n);
  lpReturnedString[n] = 0;
  return DWORD(n);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || !lpFileName || HasLineBreak(lpAppName) || HasLineBreak(lpKeyName) || HasLineBreak(lpString) ||
      strchr(lpAppName, ']') || (lpKeyName && (strchr(lpKeyName, '=') || !lpKeyName[0]))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = palix::kernel::HostPath(lpFileName);
  std::lock_guard<std::mutex> guard(IniMutex());
  FileLock lock(path);
  if (!lock.held()) {
    // Another process keeps the file locked: the write is not made.
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string key = lpKeyName ? Trim(lpKeyName) : "";
  Place place = Locate(lines, lpAppName, lpKeyName ? &key : nullptr, nullptr);
  if (!lpKeyName) {
    if (place.header < 0) return TRUE;
    // The section runs to the next header (or the end).
    int next = place.header + 1;
    std::string name;
    while (next < int(lines.size()) && !SectionOf(lines[next], name)) ++next;
    lines.erase(lines.begin() + place.header, lines.begin() + next);
  } else if (!lpString) {
    if (place.entry < 0) return TRUE;
    lines.erase(lines.begin() + place.entry);
  } else {
    std::string entry = key + "=" + lpString;
    if (place.entry >= 0) {
      lines[place.entry] = entry;
    } else if (place.header >= 0) {
      lines.insert(lines.begin() + place.end, entry);
    } else {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
      lines.push_back(std::string("[") + lpAppName + "]");
      lines.push_back(entry);
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  DWORD err = WriteFileAtomically(path, text);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}
