// CFile over the kernel's file handles.
#include "afx.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// Only the five codes listed have a cause of their own and the rest become generic. Callers pass
// the raw code along beside the cause, so the detail is kept.
int CauseOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return CFileException::badPath;
    case ERROR_ACCESS_DENIED:
      return CFileException::accessDenied;
    case ERROR_SHARING_VIOLATION:
      return CFileException::sharingViolation;
    case ERROR_DISK_FULL:
      return CFileException::diskFull;
    default:
      return CFileException::generic;
  }
}

// Must be called straight after the failing system call, since any call in between may replace the
// last error.
[[noreturn]] void ThrowLastError() {
  DWORD error = GetLastError();
  throw CFileException(CauseOf(error), (LONG)error);
}

}  // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE) {}

// Open reports through e instead of throwing, and the constructor turns that into the exception.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) throw e;
}

CFile::~CFile() {
  // Calls CloseHandle directly because Close can throw, and an exception leaving a destructor
  // would end the program.
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // A file already open is given up first, so when the new open fails the object is left closed,
  // not on its old file.
  if (m_hFile != INVALID_HANDLE_VALUE) Close();
  DWORD access = GENERIC_READ;
  // The low two bits select the access. A value other than the two cases keeps GENERIC_READ.
  switch (nOpenFlags & 3) {
    case modeWrite:
      access = GENERIC_WRITE;
      break;
    case modeReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (nOpenFlags & 0x70) {
    case shareExclusive:
      share = 0;
      break;
    case shareDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case shareDenyRead:
      share = FILE_SHARE_WRITE;
      break;
  }
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate counts only together with modeCreate: both open an existing file with its
  // contents kept, while modeCreate alone empties it.
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(lpszFileName, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    if (pError) {
      DWORD error = GetLastError();
      *pError = CFileException(CauseOf(error), (LONG)error);
    }
    return FALSE;
  }
  m_hFile = h;
  m_strFileName = lpszFileName;
  return TRUE;
}

void CFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    // The member is cleared before CloseHandle, so that if the close fails and throws, the
    // destructor does not close the same handle again.
    HANDLE h = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
    if (!CloseHandle(h)) ThrowLastError();
  }
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, NULL)) ThrowLastError();
  // May be less than nCount, and is 0 at the end of the file; neither is an error here.
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, NULL)) ThrowLastError();
  // A write that succeeds but stores fewer bytes than asked is reported as a full disk, without a
  // system error code.
  if (written != nCount) throw CFileException(CFileException::diskFull);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  // An nFrom other than current or end counts from the beginning.
  DWORD method = nFrom == current ? FILE_CURRENT : nFrom == end ? FILE_END : FILE_BEGIN;
  // A position of 0xFFFFFFFF is a failure only when the error says so.
  SetLastError(NO_ERROR);
  DWORD pos = SetFilePointer(m_hFile, lOff, NULL, method);
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError();
  return (LONG)pos;
}

DWORD CFile::GetPosition() const {
  SetLastError(NO_ERROR);
  // Moving by zero bytes from the current position reads it without changing it.
  DWORD pos = SetFilePointer(m_hFile, 0, NULL, FILE_CURRENT);
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError();
  return pos;
}

DWORD CFile::GetLength() const {
  // Cleared for the same reason as in Seek: the failure value can also be a real result.
  SetLastError(NO_ERROR);
  DWORD size = GetFileSize(m_hFile, NULL);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) ThrowLastError();
  return size;
}

void CFile::Flush() {
  if (m_hFile != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_hFile)) ThrowLastError();
}

void PASCAL CFile::Remove(LPCSTR lpszFileName) {
  if (!DeleteFileA(lpszFileName)) ThrowLastError();
}
