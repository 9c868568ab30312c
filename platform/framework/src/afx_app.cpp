// The application object, the module's start-up and shut-down, and the
// framework's message boxes.
#include "afxwin.h"

#include "afx_handlemap.h"

#include <dlfcn.h>

#include <atomic>

namespace {

CWinApp* g_app = nullptr;

// The module this copy of the framework is linked into, by the address at
// which it is loaded.
HINSTANCE ThisModule() {
  Dl_info info{};
  if (dladdr((void*)&ThisModule, &info) && info.dli_fbase) return (HINSTANCE)info.dli_fbase;
  return NULL;
}

// The module's file name, with its folder.
CString ModulePath() {
  Dl_info info{};
  if (!dladdr((void*)&ThisModule, &info) || !info.dli_fname) return CString();
  return CString(info.dli_fname);
}

// The module's file name without folder and extension.
CString ModuleBaseName() {
  CString name = ModulePath();
  name = name.Mid(name.ReverseFind('/') + 1);
  int dot = name.ReverseFind('.');
  return dot > 0 ? name.Left(dot) : name;
}

// The module's help file: its own file name with the extension ".hlp".
CString ModuleHelpPath() {
  CString path = ModulePath();
  if (path.IsEmpty()) return path;
  int dot = path.ReverseFind('.');
  if (dot <= path.ReverseFind('/')) dot = path.GetLength();
  return path.Left(dot) + ".hlp";
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(lpszAppName),
      m_pszExeName(NULL),
      m_pszHelpFilePath(NULL),
      m_hInstance(ThisModule()),
      m_pMainWnd(NULL) {
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
  }
  return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  // The innermost framework window first, then its parents.
  for (HWND h = pMsg->hwnd; h; h = GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(pMsg)) return TRUE;
  }
  return FALSE;
}

int CWinApp::Run() {
  MSG msg;
  for (;;) {
    LONG idle = 0;
    while (!PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE) && OnIdle(idle++)) {
    }
    if (!GetMessageA(&msg, NULL, 0, 0)) break;
    if (!PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  ExitInstance();
  return (int)msg.wParam;
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : GetActiveWindow();
  ::WinHelpA(owner, m_pszHelpFilePath, nCmd, dwData);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(NULL, lpszCursorName); }

CWinApp* AfxGetApp() { return g_app; }

LPCSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : ThisModule(); }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : NULL; }

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->m_hWnd : GetActiveWindow();
  return ::MessageBoxA(owner, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  return AfxMessageBox(text, nType, nIDHelp);
}

BOOL CString::LoadString(UINT nID) {
  char buf[1024];
  int n = ::LoadStringA(AfxGetResourceHandle(), nID, buf, (int)sizeof buf);
  if (n <= 0) {
    Empty();
    return FALSE;
  }
  *this = CString(buf, n);
  return TRUE;
}

namespace {

// Fixed storage, constant-initialised: usable during any static
// construction or destruction.
constexpr int kMaxTempMaps = 32;
void (*g_tempMaps[kMaxTempMaps])() = {};
std::atomic<int> g_tempMapCount{0};

}  // namespace

void AfxRegisterTempMap(void (*deleteAll)()) {
  int slot = g_tempMapCount.fetch_add(1);
  if (slot < kMaxTempMaps) g_tempMaps[slot] = deleteAll;
}

void AfxDeleteAllTempMaps() {
  int n = g_tempMapCount.exchange(0);
  for (int i = 0; i < n && i < kMaxTempMaps; ++i) g_tempMaps[i]();
}

// Module start-up: runs once the module's static objects, the application
// object among them, are constructed. This object is defined in the
// framework, which is linked after the program's own code, so it is
// constructed after them and destroyed before them: the application's
// ExitInstance runs while everything it may clean up still exists.
void AfxModuleStartup() {
  CWinApp* app = g_app;
  if (!app) return;
  if (!app->m_pszAppName) {
    if (!app->m_strTitle.LoadString(AFX_IDS_APP_TITLE)) app->m_strTitle = ModuleBaseName();
    app->m_pszAppName = app->m_strTitle;
  }
  if (!app->m_pszHelpFilePath) {
    app->m_strHelpFilePath = ModuleHelpPath();
    if (!app->m_strHelpFilePath.IsEmpty()) app->m_pszHelpFilePath = app->m_strHelpFilePath;
  }
  if (!app->InitApplication() || !app->InitInstance()) app->ExitInstance();
}

namespace {

struct AfxModuleLifetime {
  AfxModuleLifetime() { AfxModuleStartup(); }
  ~AfxModuleLifetime() {
    if (g_app) g_app->ExitInstance();
    AfxDeleteAllTempMaps();
  }
} g_moduleLifetime;

}  // namespace
