// CFileDialog answering from a script.
#include "afxwin.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

// Answers are used first in, first out; each pairs a dialog result with a path. The lock covers
// the queue and the counter.
struct FileDialogScript {
  std::mutex lock;
  std::deque<std::pair<int, CString>> answers;
  int shown = 0;
};

FileDialogScript& Script() {
  // Built on the first call, so scripting works even from another file's static initialisation.
  static FileDialogScript script;
  return script;
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileDialog, CCmdTarget)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_strPath(lpszFileName), m_strFilter(lpszFilter),
      m_strDefExt(lpszDefExt), m_pParentWnd(pParentWnd) {
  m_ofn.Flags = dwFlags;
  // The structure points into the member strings, so these pointers hold only while the strings
  // stay alive and unchanged.
  m_ofn.lpstrFilter = m_strFilter;
  m_ofn.lpstrDefExt = m_strDefExt;
}

int CFileDialog::DoModal() {
  FileDialogScript& s = Script();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.shown;
  // With nothing queued the dialog counts as shown and cancelled; it does not wait for an answer.
  if (s.answers.empty()) return IDCANCEL;
  auto [result, path] = s.answers.front();
  // Taken off the queue before the checks below, so a refused answer is used up too and the next
  // dialog gets the next one.
  s.answers.pop_front();
  if (result != IDOK) return IDCANCEL;
  if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
    return IDCANCEL;
  m_strPath = path;
  return IDOK;
}

// Searches backwards for either kind of slash: "dir\sub/a.txt" gives "a.txt", a path without a
// slash is returned whole, and one ending in a slash gives an empty name.
CString CFileDialog::GetFileName() const {
  CString name = m_strPath;
  for (int i = m_strPath.GetLength() - 1; i >= 0; --i) {
    if (m_strPath[i] == '/' || m_strPath[i] == '\\') {
      name = m_strPath.Mid(i + 1);
      break;
    }
  }
  return name;
}

// Only the last dot counts: "a.tar.gz" gives "gz", and a name without a dot gives an empty string.
CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

// The counterpart of GetFileExt: "a.tar.gz" gives "a.tar", while ".cfg" gives an empty title
// because its dot comes first.
CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

void AfxScriptFileDialog(int nResult, LPCSTR lpszPath) {
  FileDialogScript& s = Script();
  std::lock_guard<std::mutex> guard(s.lock);
  s.answers.emplace_back(nResult, CString(lpszPath));
}

int AfxGetFileDialogCount() {
  FileDialogScript& s = Script();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.shown;
}

// Drops unused answers along with the count, so one scenario's leftovers do not answer the next
// one's dialogs.
void AfxResetFileDialogScript() {
  FileDialogScript& s = Script();
  std::lock_guard<std::mutex> guard(s.lock);
  s.answers.clear();
  s.shown = 0;
}
