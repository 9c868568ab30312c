// The framework's open and save dialogs. There is no desktop to ask: the
// dialog answers what the scripted stand-in for the user says (see
// AfxScriptFileDialog) and Cancel when nothing is scripted.
#pragma once

#ifndef OFN_READONLY
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#endif

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#endif

// What the dialog was asked, as the framework keeps it.
struct AFX_OPENFILENAME {
  DWORD Flags;
  LPCSTR lpstrFilter;
  LPCSTR lpstrDefExt;
  LPCSTR lpstrTitle;
  LPCSTR lpstrInitialDir;
};

class CFileDialog : public CCmdTarget {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = NULL, LPCSTR lpszFileName = NULL,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = NULL,
              CWnd* pParentWnd = NULL);

  // IDOK with a chosen file, else IDCANCEL.
  virtual int DoModal();

  CString GetPathName() const { return m_strPath; }
  CString GetFileName() const;   // the name without folder
  CString GetFileExt() const;    // the extension without "."
  CString GetFileTitle() const;  // the name without folder and extension

  AFX_OPENFILENAME m_ofn;
  BOOL m_bOpenFileDialog;

 protected:
  CString m_strPath;
  CString m_strFilter;
  CString m_strDefExt;
  CWnd* m_pParentWnd;
};

// Scripts the answer of the next file dialog (first scripted, first used):
// IDOK with `lpszPath`, or IDCANCEL. An open dialog with OFN_FILEMUSTEXIST
// answers IDCANCEL when the scripted file does not exist. Every dialog shown
// is counted.
void AfxScriptFileDialog(int nResult, LPCSTR lpszPath);
int AfxGetFileDialogCount();
void AfxResetFileDialogScript();
