// CString: a thin layer over std::string with the framework's operations.
#include "afx.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Forces a caller's count into 0..limit, so Mid, Left and Right accept arguments outside the
// string instead of failing: with limit 5, -3 gives 0 and 9 gives 5.
int ClampCount(int n, int limit) { return n < 0 ? 0 : (n > limit ? limit : n); }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

CString& CString::operator=(LPCSTR psz) {
  m_str = psz ? psz : "";
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}

CString& CString::operator+=(LPCSTR psz) {
  if (psz) m_str += psz;
  return *this;
}

CString& CString::operator+=(char ch) {
  m_str += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, LPCSTR b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(LPCSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

// A null argument compares as an empty string. strcmp stops at the first zero byte, so text after
// an embedded zero plays no part, though Find and the concatenations do see it.
int CString::Compare(LPCSTR psz) const { return Sign(std::strcmp(m_str.c_str(), psz ? psz : "")); }

int CString::CompareNoCase(LPCSTR psz) const {
  // tolower needs values in the unsigned char range; a plain char above 127 could arrive negative.
  const unsigned char* a = (const unsigned char*)m_str.c_str();
  const unsigned char* b = (const unsigned char*)(psz ? psz : "");
  for (;; ++a, ++b) {
    int ca = std::tolower(*a), cb = std::tolower(*b);
    // The zero test ends the loop when both strings end together. If one ends first, its zero
    // differs from the other's character: "ab" against "ABC" gives 0 - 'c' at the third step,
    // hence -1.
    if (ca != cb || ca == 0) return Sign(ca - cb);
  }
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  // The start is clamped first, because the room left for the count depends on it. For "hello",
  // Mid(3, 10) gives first 3, count 2 and "lo"; Mid(-2, 3) starts at 0 and still takes three
  // characters, "hel".
  int first = ClampCount(nFirst, GetLength());
  int count = ClampCount(nCount, GetLength() - first);
  return CString(m_str.c_str() + first, count);
}

CString CString::Left(int nCount) const { return CString(m_str.c_str(), ClampCount(nCount, GetLength())); }

CString CString::Right(int nCount) const {
  int count = ClampCount(nCount, GetLength());
  return CString(m_str.c_str() + GetLength() - count, count);
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const {
  return Left((int)std::strspn(m_str.c_str(), pszCharSet));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const {
  // The length of the leading run without a listed character becomes the count: "key=value" with
  // "=" gives 3, so "key". If no listed character occurs, the whole string comes back.
  return Left((int)std::strcspn(m_str.c_str(), pszCharSet));
}

void CString::MakeUpper() {
  for (char& c : m_str) c = (char)std::toupper((unsigned char)c);
}

void CString::MakeLower() {
  for (char& c : m_str) c = (char)std::tolower((unsigned char)c);
}

void CString::MakeReverse() { std::reverse(m_str.begin(), m_str.end()); }

void CString::TrimLeft() {
  size_t n = 0;
  while (n < m_str.size() && std::isspace((unsigned char)m_str[n])) ++n;
  m_str.erase(0, n);
}

void CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && std::isspace((unsigned char)m_str[n - 1])) --n;
  m_str.resize(n);
}

int CString::Find(char ch) const {
  size_t p = m_str.find(ch);
  return p == std::string::npos ? -1 : (int)p;
}

int CString::Find(LPCSTR pszSub) const {
  // A null or empty substring is found at position 0.
  size_t p = m_str.find(pszSub ? pszSub : "");
  return p == std::string::npos ? -1 : (int)p;
}

int CString::ReverseFind(char ch) const {
  size_t p = m_str.rfind(ch);
  return p == std::string::npos ? -1 : (int)p;
}

int CString::FindOneOf(LPCSTR pszCharSet) const {
  // A null or empty set matches nothing, so the result is -1.
  size_t p = m_str.find_first_of(pszCharSet ? pszCharSet : "");
  return p == std::string::npos ? -1 : (int)p;
}

void CString::Format(LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args) {
  va_list copy;
  // The measuring pass uses up its argument list, so it runs on a copy and leaves args intact for
  // the writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
  va_end(copy);
  if (n < 0) {
    m_str.clear();
    return;
  }
  // For "%d" with 42, n is 2: the string holds two characters, and the n + 1 below lets vsnprintf
  // put its terminator where std::string keeps its own.
  m_str.resize((size_t)n);
  std::vsnprintf(m_str.data(), (size_t)n + 1, pszFormat, args);
}

LPSTR CString::GetBuffer(int nMinBufLength) {
  // The buffer only grows here, filled with zero bytes, and the length grows with it;
  // ReleaseBuffer must then cut the string back to the text written.
  if (nMinBufLength > GetLength()) m_str.resize((size_t)nMinBufLength);
  return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  // A negative length means the text ends at its first zero byte. After GetBuffer(10) and writing
  // "abc", the length becomes 3.
  if (nNewLength < 0) nNewLength = (int)std::strlen(m_str.c_str());
  m_str.resize((size_t)std::min(nNewLength, GetLength()));
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
  m_str.resize((size_t)(nNewLength < 0 ? 0 : nNewLength));
  return m_str.data();
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
